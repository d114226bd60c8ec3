// The options at start-up: the defaults, then the site file, then the drawing's own file
// (an older ".cfg" of the drawing is converted into its ".ocf"), or else the system file
// beside the host's folder; the colour map named by the options follows.
#include <cstdio>
#include <cstring>
#include <string>

#include "host/hst.h"
#include "host/hxpath.h"
#include "ormesa/color_map.h"
#include "ormesa/commands.h"
#include "ormesa/options.h"
#include "ormesa/options_file.h"

namespace {

// The drawing's name (DWGNAME), or an empty text when the host has none.
std::string DrawingName() {
    hst_resbuf value{};
    if (hst_getvar("DWGNAME", &value) != RTNORM || value.restype != RTSTR || !value.resval.rstring)
        return "";
    std::string name = value.resval.rstring;
    hst_strfree(value.resval.rstring);
    return name;
}

// The system options file: HXADSYS cut after its last separator (one in the first
// character does not count), then "om\om.ocf". Empty when HXADSYS cannot be had.
std::string SystemOptionsName() {
    char folder[260] = "";
    if (hst_fgetenv("HXADSYS", folder) != RTNORM || folder[0] == '\0') return "";
    folder[sizeof folder - 1] = '\0';
    size_t cut = 0;
    for (size_t k = 1; folder[k]; ++k)
        if (folder[k] == '\\' || folder[k] == '/') cut = k + 1;
    return std::string(folder, cut) + "om\\om.ocf";
}

}  // namespace

void ReadSiteOptions() { ReadOptionsFile("rmx2d.ocf"); }

int ReadDrawingOptions() {
    const std::string drawing = DrawingName();
    if (drawing.empty()) return -1;
    const std::string ocf = drawing + ".ocf";
    if (ReadOptionsFile(ocf.c_str()) == 0) return 0;
    // An older file of the drawing: write the new one first, and only when that succeeded
    // remove exactly the file that was read.
    char cfgPath[260] = "";
    if (ReadOptionsFile((drawing + ".cfg").c_str(), cfgPath) != 0) return -1;
    if (WriteOptionsFile(ocf.c_str()) == 0) hxpath::Remove(cfgPath);
    return 0;
}

void LoadStartupOptions() {
    ResetOptions();
    ReadSiteOptions();
    if (ReadDrawingOptions() != 0) {
        const std::string system = SystemOptionsName();
        if (!system.empty()) ReadOptionsFile(system.c_str());
    }
    if (cmapfile[0]) LoadColorMap();
}
