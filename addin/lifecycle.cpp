// The add-on's life in the host: the entries the host calls at load and unload, the
// replacement of the host's EXIT, the start-up and shut-down sequences, and the version
// and command-list commands.
//
// Start-up loads the message file before anything is registered, so a failed start-up
// leaves nothing behind. The clean-up runs once per load, whichever exit comes first, and
// leaves the add-on safe to call afterwards (no messages, dialogs off, the working surface
// current).
#include <cstdio>
#include <cstring>
#include <string>

#include "host/hst.h"
#include "host/winui.h"
#include "ormesa/alignment.h"
#include "ormesa/boundary.h"
#include "ormesa/build_surface.h"
#include "ormesa/commands.h"
#include "ormesa/dialogs.h"
#include "ormesa/messages.h"
#include "ormesa/sections.h"
#include "ormesa/slope_settings.h"
#include "ormesa/surface.h"

namespace {

struct LifeCycleState {
    bool shutDownDone = false;  // ShutDownDone: the clean-up has run for this load
};

LifeCycleState LifeCycle;

// Sets a host symbol to a short value.
void PutShortSymbol(const char* name, int16_t value) {
    hst_resbuf node{};
    node.restype = RTSHORT;
    node.resval.rint = value;
    hst_putsym(name, &node);
}

// The surfaces of the list (the working surface included) modified since last written.
int CountModifiedSurfaces() {
    int count = (WorkingSurface.Flags & SURF_MODIFIED) != 0;
    for (SurfaceRecord* s = WorkingSurface.Next; s && s->Name; s = s->Next)
        count += (s->Flags & SURF_MODIFIED) != 0;
    return count;
}

// The "surfexit" offer: IDOK ends it with status 1.
void EndSurfaceExit(DlgPacket* packet) { Dlg_DialogDone(packet->dialog, 1); }
void InitSurfaceExit(DlgHandle dialog) {
    Dlg_TileMode(dialog, "IDOK", 2);
    Dlg_TileAction(dialog, "IDOK", EndSurfaceExit);
}

// Offers the surface manager when the dialog can be made; true when the user asked for it.
bool UserWantsManager() {
    DlgHandle dialog = 0;
    if (!DialogsOn || !DialogFileLoaded(1) ||
        Dlg_DialogNew("surfexit", MainDialogHandle, nullptr, &dialog) != RTNORM)
        return false;
    int status = 0;
    Dlg_DialogStart(dialog, &status, InitSurfaceExit);
    return status == 1;
}

// Runs the clean-up unless it ran already for this load.
void ShutDownOnce() {
    if (LifeCycle.shutDownDone) return;
    ShutDown();
    LifeCycle.shutDownDone = true;
}

// Reads FILEDIA into DialogsOn and loads the dialog files when it is on.
void StartDialogs() {
    hst_resbuf value{};
    DialogsOn = hst_getvar("FILEDIA", &value) == RTNORM && value.restype == RTSHORT &&
                value.resval.rint != 0;
    if (DialogsOn) LoadDialogFiles();
}

}  // namespace

bool HostKeepsExit() {
    hst_resbuf* value = nullptr;
    hst_getsym("kvcad", &value);
    return value && value->restype == RTSHORT && value->resval.rint == 1;
}

void RegisterCommands() {
    for (const CommandRow& row : CommandTable) {
        char hostName[40], exportName[40];
        std::snprintf(hostName, sizeof hostName, "%s", row.hostName);
        std::snprintf(exportName, sizeof exportName, "%s", row.exportName);
        if (hst_register(hostName, exportName) != RTNORM) {
            MessageBoxA(nullptr, "Error registering function.", nullptr, MB_ICONEXCLAMATION);
            return;
        }
    }
}

int StartUp() {
    LifeCycle = LifeCycleState();
    ResetDialogState();
    WorkingSurface = SurfaceRecord{};
    CurrentSurface = &WorkingSurface;
    // The message file is loaded before the commands are registered, on purpose: a start-up that
    // fails for want of its messages then leaves no command behind that the host could call into
    // an add-on that is not there.
    if (!LoadMessages()) {
        MessageBoxA(nullptr, "Error: Unable to locate message file.", nullptr, MB_ICONERROR);
        return 0;
    }
    RegisterCommands();
    DefaultLayerNames();
    StartDialogs();
    LoadStartupOptions();
    return 1;
}

void ShutDown() {
    CurrentSurface = &WorkingSurface;
    if (CountModifiedSurfaces() != 0 && UserWantsManager()) ManageSurfaces();
    FreeMessages();
    FreeAllSurfaces();
    ResetBuildSurface();
    ClearAlignment();
    ResetSlopeTools();
    ResetActiveBoundary();
    UnloadDialogFiles();
    DialogsOn = 0;
    CurrentSurface = &WorkingSurface;
}

OM_EXPORT int hst_app_init(void) {
    if (!StartUp()) return 0;
    if (!HostKeepsExit()) {
        hst_delcmd("EXIT");
        if (hst_register("C:EXIT", "om_shut_down") != RTNORM) hst_actcmd("EXIT");
    }
    PutShortSymbol("ormesa", 1);
    return 1;
}

OM_EXPORT int hst_app_init_999(void) { return hst_app_init(); }

OM_EXPORT int hst_app_exit(void) {
    ShutDownOnce();
    hst_actcmd("EXIT");
    PutShortSymbol("ormesa", 0);
    return 0;
}

OM_EXPORT int om_shut_down(void) {
    ShutDownOnce();
    // The host's EXIT is sent by the same rule that replaced it at start-up (unless kvcad holds
    // the short 1), not only when kvcad is missing: a kvcad that exists with another value has the
    // host's EXIT removed, and the user would otherwise be left with no way to leave the host.
    if (!HostKeepsExit()) hst_command(RTSTR, ".exit", 0);
    return RTNORM;
}

OM_EXPORT int DispVersion(void) {
    AboutBox(VersionText, nullptr);
    return RTNORM;
}

OM_EXPORT int a_omver(void) {
    hst_retstr(VersionText);
    return RTNORM;
}

OM_EXPORT int om(void) {
    hst_printf("\n                           %s Commands                                ",
               VersionText);
    hst_prompt((std::string(70, '-') + std::string(10, ' ') + "\n").c_str());
    for (int k = 0; k < CommandCount; ++k) {
        const char* name = CommandTable[k].hostName;
        if (std::strncmp(name, "C:", 2) == 0) name += 2;
        hst_printf("%20s      ", name);
        if (k % 3 == 2) hst_printf("\n");
        if (hst_usrbrk()) break;
    }
    return RTNORM;
}

double GetViewSize() {
    hst_resbuf value{};
    if (hst_getvar("VIEWSIZE", &value) != RTNORM || value.restype != RTREAL) return 0;
    return value.resval.rreal;
}

int ShowHelp(const char* key) {
    return WinHelpA(static_cast<HWND>(hst_gethandle()), "revav.HLP", HELP_KEY,
                    reinterpret_cast<unsigned long>(key));
}
