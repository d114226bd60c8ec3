// The options at start-up. Until the options files are read, start-up sets the defaults.
#include "ormesa/commands.h"
#include "ormesa/options.h"

void LoadStartupOptions() { ResetOptions(); }
