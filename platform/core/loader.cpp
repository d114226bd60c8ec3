// Applications and their registrations: loading with dlopen (each application keeps its own
// symbols), hst_app_init / hst_app_exit, the table of registered names (typed commands "C:WORD"
// and LISP functions, in registration order, bound to an application and an export name), and
// calls by export name, looked up with dlsym when called. The frames of running LISP calls hold
// their argument chain and the result that hst_ret* set.
#include <dlfcn.h>
#include <strings.h>

#include <algorithm>
#include <cctype>

#include "core_host.h"

namespace hxcore {
namespace {

struct Application {
    int id;
    std::string path;
    void* handle;
};

// An inactive binding stays in the table, so that ActivateCommand can bring it back with its place
// and export name unchanged.
struct Binding {
    std::string hostName, exportName;
    int app;
    bool active;
};

// Owns both chains while the call runs. On return the arguments are released and the result passes
// to the caller or is released.
struct Frame {
    hst_resbuf* args;
    hst_resbuf* result;
    bool isList;
};

struct LoaderState {
    std::vector<Application> apps;
    std::vector<Binding> bindings;
    std::vector<Frame> frames;
    // Ids start at 1 because 0 in currentApp means that no application is running.
    int nextApp = 1;
    int currentApp = 0;  // 0: none
    bool exitActive = true;  // the built-in EXIT
    bool unloading = false;  // UnloadApplications running
};

LoaderState& State() {
    static LoaderState state;
    return state;
}

struct Registrar {
    Registrar() {
        OnReset([] {
            // Runs before the state is replaced, since the exit functions and the closing of
            // handles need the list of applications.
            UnloadApplications();
            State() = LoaderState();
        });
    }
} registrar;

// Ignores case. The pointer goes into the vector, so a later registration or removal can
// invalidate it.
Binding* FindBinding(const std::string& name) {
    for (Binding& b : State().bindings)
        if (strcasecmp(b.hostName.c_str(), name.c_str()) == 0) return &b;
    return nullptr;
}

Application* FindApp(int id) {
    for (Application& a : State().apps)
        if (a.id == id) return &a;
    return nullptr;
}

// The command word of a name ("C:EXIT" and "exit" both give "EXIT").
std::string Word(const char* name) {
    std::string s = name ? name : "";
    // The length test leaves a bare "C:" untouched instead of reducing it to an empty word.
    if (s.size() > 2 && (s[0] == 'C' || s[0] == 'c') && s[1] == ':') s.erase(0, 2);
    return Upper(s);
}

// Runs fn with app as the current application.
template <typename Fn>
auto WithApp(int app, Fn fn) {
    // Saved and restored rather than set to 0, because one application can call into another and
    // must be current again afterwards.
    int saved = State().currentApp;
    State().currentApp = app;
    auto r = fn();
    State().currentApp = saved;
    return r;
}

void DropBindings(int app) {
    auto& b = State().bindings;
    b.erase(std::remove_if(b.begin(), b.end(), [app](const Binding& x) { return x.app == app; }), b.end());
}

}  // namespace

int LoadApplication(const std::string& name) {
    std::string path;
    // The name is tried as given, then in library form: draw is looked up as libdraw.so.
    if (!FindFile(name, path) && !FindFile("lib" + name + ".so", path)) {
        Transcript("\n; application not found: " + name);
        return RTERROR;
    }
    // Compares the path that was found, so two spellings that lead to the same path count as one
    // application.
    for (const Application& a : State().apps)
        if (a.path == path) {
            Transcript("\n; application already loaded: " + path);
            return RTERROR;
        }
    // RTLD_LOCAL keeps equally named exports such as hst_app_init apart, and RTLD_NOW makes a
    // missing symbol fail here rather than in the middle of a later call.
    void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char* why = ::dlerror();
        Transcript("\n; cannot load " + path + ": " + (why ? why : "?"));
        return RTERROR;
    }
    auto init = reinterpret_cast<hst_export_fn>(::dlsym(handle, "hst_app_init"));
    if (!init) init = reinterpret_cast<hst_export_fn>(::dlsym(handle, "hst_app_init_999"));
    if (!init) {
        ::dlclose(handle);
        Transcript("\n; not an application: " + path);
        return RTERROR;
    }
    int id = State().nextApp++;
    // Entered before the initialisation runs, because Register refuses names unless the current
    // application is in this list.
    State().apps.push_back({id, path, handle});
    Record("load", path);
    // A return of 0 means failure. Everything the application registered is then withdrawn before
    // its library is closed, so no binding outlives it.
    if (WithApp(id, init) == 0) {
        Record("load", "initialisation failed: " + path);
        DropBindings(id);
        auto& apps = State().apps;
        // Searched by id, not taken from the end, as the initialisation may have changed the list.
        apps.erase(std::remove_if(apps.begin(), apps.end(), [id](const Application& a) { return a.id == id; }), apps.end());
        ::dlclose(handle);
        return RTERROR;
    }
    return RTNORM;
}

// ScriptError asks this so that errors raised while unloading after the end of the script are not
// counted.
bool Unloading() { return State().unloading; }

// Unloads in load order. Each exit function runs with its application current and still listed
// with its bindings; the library is closed last because that code lives in it.
void UnloadApplications() {
    State().unloading = true;
    while (!State().apps.empty()) {
        // A copy, since the entry is erased before the path and handle are last needed.
        Application app = State().apps.front();
        if (auto exitFn = reinterpret_cast<hst_export_fn>(::dlsym(app.handle, "hst_app_exit"))) {
            CommandScope running;
            WithApp(app.id, exitFn);
        }
        Record("unload", app.path);
        DropBindings(app.id);
        State().apps.erase(State().apps.begin());
        ::dlclose(app.handle);
    }
    State().unloading = false;
}

// Works only while an application is current, that is, from code run through WithApp. Registering
// a known name again rebinds it in place: it keeps its position, becomes active and belongs to the
// current application.
int Register(const char* hostName, const char* exportName) {
    if (!hostName || !*hostName || !exportName || !*exportName || !FindApp(State().currentApp)) {
        Record("warning", std::string("registration refused: ") + (hostName ? hostName : "(null)"));
        return RTERROR;
    }
    if (Binding* b = FindBinding(hostName)) {
        *b = {hostName, exportName, State().currentApp, true};
    } else {
        State().bindings.push_back({hostName, exportName, State().currentApp, true});
    }
    Record("register", std::string(hostName) + " " + exportName);
    return RTNORM;
}

bool BuiltinActive(const std::string& word) { return Upper(word) == "EXIT" && State().exitActive; }

// Switches off one layer per call. With an application's C:EXIT active, the first call disables
// that and the second the built-in EXIT; a third returns RTERROR.
int DeleteCommand(const char* name) {
    std::string word = Word(name);
    if (Binding* b = FindBinding("C:" + word); b && b->active) {
        b->active = false;
    } else if (word == "EXIT" && State().exitActive) {
        State().exitActive = false;
    } else {
        return RTERROR;
    }
    Record("delcmd", word);
    return RTNORM;
}

// Unlike deletion, this restores both layers at once: EXIT brings back the built-in and, if there
// is one, the application's binding. Other words need a binding.
int ActivateCommand(const char* name) {
    std::string word = Word(name);
    Binding* b = FindBinding("C:" + word);
    if (word == "EXIT") State().exitActive = true;
    else if (!b) return RTERROR;
    if (b) b->active = true;
    Record("actcmd", word);
    return RTNORM;
}

bool HasTypedCommand(const std::string& word) {
    Binding* b = FindBinding("C:" + word);
    return b && b->active;
}

// Takes the full registered name, so LISP can also call a typed command as (c:word).
bool HasFunction(const std::string& name) {
    Binding* b = FindBinding(name);
    return b && b->active;
}

// When result is given, isList must be given too, and the caller takes over the result chain.
// isList is written only if the function was actually called.
int CallFunction(const std::string& name, const hst_resbuf* args, hst_resbuf** result, bool* isList) {
    // Set first, so that the error returns below leave the caller a null chain.
    if (result) *result = nullptr;
    Binding* b = FindBinding(name);
    Application* app = b && b->active ? FindApp(b->app) : nullptr;
    if (!app) return RTERROR;
    auto fn = reinterpret_cast<hst_export_fn>(::dlsym(app->handle, b->exportName.c_str()));
    if (!fn) {
        Transcript("\n; unknown function");
        Record("warning", "unknown function " + b->exportName + " for " + b->hostName);
        return RTERROR;
    }
    // The function gets a copy of the arguments, and its result starts as a nil node, which stands
    // if it sets nothing.
    State().frames.push_back({CopyChain(args), hst_newrb(RTNIL), false});
    int status = WithApp(b->app, fn);
    // Read again from the stack after the call: nested calls may have moved the vector's storage,
    // so a reference taken earlier could dangle.
    Frame frame = State().frames.back();
    State().frames.pop_back();
    hst_relrb(frame.args);
    if (result) {
        *result = frame.result;
        *isList = frame.isList;
    } else {
        hst_relrb(frame.result);
    }
    return status;
}

// Belongs to the innermost running call and is released when that call returns.
hst_resbuf* CurrentArgs() { return State().frames.empty() ? nullptr : State().frames.back().args; }

// Takes ownership of chain in every case: outside a call it is released at once. When a function
// sets several results, the last one wins.
void SetResult(hst_resbuf* chain, bool isList) {
    if (State().frames.empty()) {
        hst_relrb(chain);
        return;
    }
    Frame& f = State().frames.back();
    hst_relrb(f.result);
    f.result = chain;
    f.isList = isList;
}

std::vector<Registration> Registrations() {
    std::vector<Registration> list;
    for (const Binding& b : State().bindings) {
        Application* app = FindApp(b.app);
        list.push_back({b.hostName, b.exportName, app ? app->path : "", b.active});
    }
    return list;
}

}  // namespace hxcore
