// The DXF module's own state: its handle, found when the library is loaded, DialogMode, and the
// message resource compiled into the library byte for byte (Windows-1252 text with CR LF lines:
// two header lines, an empty line, then "[KEY]" sections of "<1>" German, "<2>" English and
// "<3>" Turkish texts), exported so that the host's text lookup finds it through the handle.
#include <dlfcn.h>

#include <cctype>
#include <cstdio>

#include "dxfport.h"
#include "hxlibs/hxutils.h"

// HX_DXF_MESSAGES: the resource file beside the module's sources (set by the build).
asm(".pushsection .rodata\n"
    ".globl hx_res_MSG_MESSAGE\n"
    ".type hx_res_MSG_MESSAGE, @object\n"
    "hx_res_MSG_MESSAGE:\n"
    ".incbin \"" HX_DXF_MESSAGES "\"\n"
    "hx_res_MSG_MESSAGE_end:\n"
    ".byte 0\n"
    ".balign 8\n"
    ".globl hx_res_MSG_MESSAGE_size\n"
    ".type hx_res_MSG_MESSAGE_size, @object\n"
    "hx_res_MSG_MESSAGE_size:\n"
    ".quad hx_res_MSG_MESSAGE_end - hx_res_MSG_MESSAGE\n"
    ".popsection\n");

namespace dxfport {

ModuleState& Module() {
    static ModuleState state;
    return state;
}

namespace {

// Library entry: the module's own handle (the program's when the module is linked into it).
__attribute__((constructor)) void Attach() {
    Dl_info info{};
    void* self = nullptr;
    if (dladdr(reinterpret_cast<void*>(&Attach), &info) && info.dli_fname)
        self = dlopen(info.dli_fname, RTLD_NOW | RTLD_NOLOAD);
    Module().instance = self ? self : dlopen(nullptr, RTLD_NOW);
}

}  // namespace

std::string Msg(const char* key) {
    char text[256];
    HXT_GetLangStr(Module().instance, "MESSAGE", key, text, sizeof text);
    return text;
}

std::string MsgWith(const char* key, const std::string& arg) {
    char text[512];
    std::snprintf(text, sizeof text, Msg(key).c_str(), arg.c_str());
    return text;
}

bool SameText(const char* a, const char* b) {
    for (; *a && *b; ++a, ++b)
        if (std::toupper(static_cast<unsigned char>(*a)) != std::toupper(static_cast<unsigned char>(*b))) return false;
    return *a == *b;
}

HostDrawing* CurrentDrawing(const HostContext* ctx) {
    return ctx && ctx->current >= 0 && ctx->current < 4 ? ctx->slots[ctx->current] : nullptr;
}

}  // namespace dxfport
