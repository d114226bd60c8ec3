// The section configuration record and the seeding of its layer names at start-up.
#include <cstring>

#include "ormesa/messages.h"
#include "ormesa/sections.h"

SectionConfigRecord SectionConfig;

namespace {

// Message numbers of the default axes, grid, text and logs layer names.
constexpr int FirstLayerMessage = 1193;

// Copies at most 31 characters of `text` into `name` and cuts trailing blanks.
void SeedLayerName(char (&name)[SectionLayerSize], const char* text) {
    constexpr size_t keep = 31;
    std::strncpy(name, text, keep);
    name[keep] = '\0';
    for (size_t n = std::strlen(name); n > 0 && name[n - 1] == ' '; --n) name[n - 1] = '\0';
}

}  // namespace

void DefaultLayerNames() {
    char (*const names[])[SectionLayerSize] = {&SectionConfig.axes_layer, &SectionConfig.grid_layer,
                                               &SectionConfig.text_layer, &SectionConfig.logs_layer};
    for (int k = 0; k < 4; ++k) SeedLayerName(*names[k], GetMsg(FirstLayerMessage + k));
}
