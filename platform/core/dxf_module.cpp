// The host's DXF module: "@module NAME" loads it (libNAME.so along the host's search), and the
// built-in commands DXFOUT and DXFIN call its dxfout / dxfin with the host's context; their status
// is printed and recorded. The module is unloaded by a reset of the host.
#include <dlfcn.h>

#include <cstdint>

#include "core_host.h"
#include "db_store.h"

namespace hxcore {
namespace {

struct DxfModule {
    void* handle = nullptr;
};
DxfModule& Module() {
    static DxfModule module;
    return module;
}

void Unload() {
    if (Module().handle) ::dlclose(Module().handle);
    Module().handle = nullptr;
}

const bool kRegistered = [] {
    OnReset(Unload);
    return true;
}();

}  // namespace

int LoadModule(const std::string& name) {
    std::string path;
    if (!FindFile(name, path) && !FindFile("lib" + name + ".so", path)) return RTERROR;
    void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) return RTERROR;
    Unload();
    Module().handle = handle;
    Record("load", "module " + path);
    return RTNORM;
}

bool RunModuleCommand(const std::string& word) {
    const char* symbol = word == "DXFOUT" ? "dxfout" : word == "DXFIN" ? "dxfin" : nullptr;
    if (!symbol || !Module().handle) return false;
    using Command = int16_t (*)(hxdb::HostContext*);
    auto command = reinterpret_cast<Command>(::dlsym(Module().handle, symbol));
    if (!command) return false;
    hxdb::RefreshAllGlobals();
    int status = command(&hxdb::Context());
    Transcript("\n; " + word + " returned " + std::to_string(status));
    Record("status", word + " " + std::to_string(status));
    return true;
}

}  // namespace hxcore
