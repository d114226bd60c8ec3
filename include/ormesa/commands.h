// The add-on's binding to its host: the command table, the start-up and shut-down
// sequences and the small commands and services that belong to them.
//
// Every command and LISP function of the add-on is registered from CommandTable, in table
// order; the host finds each one by its export name when it is first called.
#pragma once

#include "ormesa/export.h"

// One registration: the name the host knows ("C:WORD" for a typed command, else the LISP
// function name) and the name of the exported function the host calls for it.
struct CommandRow {
    const char* hostName;
    const char* exportName;
};

constexpr int CommandCount = 138;
extern const CommandRow CommandTable[CommandCount];

// The version text of the add-on.
extern const char* const VersionText;

// Start-up: loads the messages (on failure: the system message box, result 0 and nothing
// registered), registers the commands, seeds the section layer names, loads the dialog
// files when FILEDIA is on and the start-up options. Returns 1 when ready.
int StartUp();
// Registers every row of CommandTable in order; stops at the first refused row (message box).
void RegisterCommands();
// The clean-up of both exits: offers the surface manager when surfaces are modified, frees
// the messages and all surfaces, unloads the loaded dialog files, and leaves dialogs off with
// the working surface current. Runs at most once per load.
void ShutDown();
// True when the host keeps its own EXIT: the host symbol `kvcad` exists and holds the short 1.
bool HostKeepsExit();

// Defaults, options files and colour map at start-up.
void LoadStartupOptions();

// The value of the host variable VIEWSIZE (0 when it cannot be read).
double GetViewSize();
// Opens the help file at the topic `key`; returns what the help call returns.
int ShowHelp(const char* key);

// Exports without a table row.
OM_EXPORT int hst_app_init(void);
OM_EXPORT int hst_app_init_999(void);
OM_EXPORT int hst_app_exit(void);
OM_EXPORT int om_shut_down(void);

// Commands of this unit.
OM_EXPORT int DispVersion(void);  // "C:OMVER": the about box with the version text
OM_EXPORT int a_omver(void);      // "OMI_OMVER": the version text to LISP
OM_EXPORT int om(void);           // "C:OM": lists the commands three per line
// "C:DSOP": the surface manager.
OM_EXPORT int ManageSurfaces(void);
