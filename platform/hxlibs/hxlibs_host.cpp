// Host libraries over the stand-in host: the drawing slots and handle counters of the database,
// the command line, message boxes, the module's message resource, and the text and name helpers.
#include <dlfcn.h>

#include <cctype>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <string>

#include "core_host.h"
#include "host/winui.h"
#include "hxlibs/hxutils.h"
#include "hxlibs/hxwin.h"
#include "hxlibs_view.h"

// The module's view and the database are one set of records: same fields at the same places.
#define SAME_FIELD(view, db, field) \
    static_assert(offsetof(view, field) == offsetof(db, field), #view "." #field)
// Pointers are cast between the two sets of types without conversion, so a size or offset that
// drifts must stop the build instead of corrupting data at run time.
static_assert(sizeof(ll_item) == sizeof(hxdb::DbItem) && sizeof(ll_list) == sizeof(hxdb::DbList));
SAME_FIELD(ll_item, hxdb::DbItem, data);
SAME_FIELD(ll_item, hxdb::DbItem, type);
SAME_FIELD(ll_list, hxdb::DbList, current);
SAME_FIELD(ll_list, hxdb::DbList, count);
// The size checks catch a field added at the end, which the offset checks alone would miss.
static_assert(sizeof(HostDrawing) == sizeof(hxdb::HostDrawing));
SAME_FIELD(HostDrawing, hxdb::HostDrawing, globals);
static_assert(sizeof(HxGlobalData) == sizeof(hxdb::GlobalData));
SAME_FIELD(HxGlobalData, hxdb::GlobalData, count);
SAME_FIELD(HxGlobalData, hxdb::GlobalData, layer);
SAME_FIELD(HxGlobalData, hxdb::GlobalData, ltype);
SAME_FIELD(HxGlobalData, hxdb::GlobalData, state);
SAME_FIELD(HostDrawing, hxdb::HostDrawing, tables);
SAME_FIELD(HostDrawing, hxdb::HostDrawing, blocks);
SAME_FIELD(HostDrawing, hxdb::HostDrawing, entities);
SAME_FIELD(HostDrawing, hxdb::HostDrawing, vports);
SAME_FIELD(HostDrawing, hxdb::HostDrawing, layers);
SAME_FIELD(HostDrawing, hxdb::HostDrawing, nextHandle);
static_assert(sizeof(HostContext) == sizeof(hxdb::HostContext));
SAME_FIELD(HostContext, hxdb::HostContext, current);
SAME_FIELD(HostContext, hxdb::HostContext, slots);
SAME_FIELD(HostContext, hxdb::HostContext, names);
SAME_FIELD(HxRecArray, hxdb::RecArray, rec);
SAME_FIELD(HxRecHead, hxdb::HxRecHead, flags);
SAME_FIELD(HxLayerRec, hxdb::HxLayerRec, ltype);
SAME_FIELD(HxStyleRec, hxdb::HxStyleRec, font);
SAME_FIELD(HxVportRec, hxdb::HxVportRec, ur);
SAME_FIELD(HxVportRec, hxdb::HxVportRec, active);
// Table numbers pass between both sides as plain integers; the check covers the two named ends of
// the enumeration.
static_assert(int{hxdb::kVport} == int{HX_TBL_VPORT} && int{hxdb::kDimstyle} == int{HX_TBL_DIMSTYLE});
#undef SAME_FIELD

namespace hxlibs {
// Null stands both for an index outside 0 to 3 and for an empty slot, so callers have to test the
// result.
hxdb::HostDrawing* SlotDrawing(int16_t index) { return index >= 0 && index < 4 ? hxdb::Context().slots[index] : nullptr; }

uint64_t& VirtualCounter() {
    // The counter lives as long as the process and is handed out by reference, so a caller can set
    // it as well as read it.
    static uint64_t counter = 0;
    return counter;
}
}  // namespace hxlibs

// --- Drawings and handle counters ----------------------------------------------------------

HXLIBS_API HostContext* HXWI_GetGlobalData(void) {
    // The global data is refreshed before the pointer goes out. The caller gets the live context,
    // not a copy, so its writes land in the database.
    hxdb::RefreshAllGlobals();
    return reinterpret_cast<HostContext*>(&hxdb::Context());
}

HXLIBS_API HostDrawing* HXDB_GetDbaseArea(int16_t index) {
    hxdb::HostDrawing* d = hxlibs::SlotDrawing(index);
    if (d) hxdb::RefreshGlobals(*d);
    return hxlibs::View(d);
}

HXLIBS_API void HXMD_ReadIndex(int16_t index, uint64_t* counter) {
    hxdb::HostDrawing* d = hxlibs::SlotDrawing(index);
    // The handle is only read, so the drawing does not advance. HXMD_dlonginc then raises the
    // caller's copy alone.
    if (counter) *counter = d ? d->nextHandle : 0;
}

HXLIBS_API void HXMD_dlonginc(uint64_t* counter) {
    if (counter) ++*counter;
}

HXLIBS_API void HXMD_dlong2str(const uint64_t* counter, char* text) {
    // The text buffer needs 17 bytes: 16 hexadecimal digits for the largest value and the
    // terminator. There are no leading zeros, so 255 gives FF.
    std::snprintf(text, 17, "%llX", static_cast<unsigned long long>(counter ? *counter : 0));
}

HXLIBS_API void HXMD_ResetVirtIndexCounter(void) {
    hxdb::HostDrawing* d = hxdb::Current();
    // Virtual handles start again at the next free handle of the current drawing, or at 0 when
    // there is none.
    hxlibs::VirtualCounter() = d ? d->nextHandle : 0;
}

// --- Command line and message boxes ------------------------------------------------------------

HXLIBS_API int16_t HXIO_GetString(int16_t, const char* prompt, char* reply) {
    std::string text;
    // A return of 1 means that no answer came, and the reply buffer is then left as it was.
    if (!hxcore::Ask(prompt ? prompt : "", text)) return 1;
    // The reply buffer must hold 256 bytes; a longer answer is cut to 255.
    if (reply) std::snprintf(reply, 256, "%s", text.c_str());
    return 0;
}

HXLIBS_API void HXIO_Write(const char* text) { hxcore::Transcript(std::string("\n") + (text ? text : "")); }

HXLIBS_API void HXIO_CancelMess(void) { hxcore::Transcript("\n*Cancel*"); }

HXLIBS_API int HXCD_Message(void* window, const char* text, int16_t, unsigned style) {
    return MessageBoxA(window, text, "HXAD", style);
}

// --- Message resource ------------------------------------------------------------------------

namespace {

// The text of key in language lang from the resource bytes; false when the key is missing.
bool LangText(const char* res, size_t size, const std::string& key, int lang, std::string& out) {
    // The resource is made of lines: a key in square brackets, then one line for each language,
    // such as <2>Open, whose text follows the tag.
    std::string want = "[" + key + "]", tag = "<" + std::to_string(lang) + ">";
    bool inKey = false;
    for (size_t pos = 0; pos < size;) {
        const char* start = res + pos;
        // The search is bounded by the remaining size, so the resource needs no terminating zero.
        const void* lf = std::memchr(start, '\n', size - pos);
        size_t len = lf ? static_cast<const char*>(lf) - start : size - pos;
        // The step also covers the line feed. For a last line without one, the position ends up
        // past the size, which ends the loop.
        pos += len + 1;
        // The carriage return is dropped only after the position has moved on, so the shorter
        // length cannot upset the step to the next line.
        if (len && start[len - 1] == '\r') --len;
        std::string line(start, len);
        // A bracketed line both opens a key and closes the one before it. The whole line is
        // compared, so looking for [OK] does not stop at [OK2].
        if (!line.empty() && line[0] == '[') inKey = line == want;
        else if (inKey && line.compare(0, tag.size(), tag) == 0) {
            out = line.substr(tag.size());
            return true;
        }
    }
    // A key that is present but has no line in the wanted language ends here too.
    return false;
}

}  // namespace

HXLIBS_API int16_t HXT_GetLangStr(void* instance, const char* name, const char* key, char* buffer,
                                  size_t size) {
    if (!buffer || !size) return -1;
    // The buffer is emptied first, so after a failure the caller still has a valid, empty string.
    buffer[0] = 0;
    std::string symbol = std::string("hx_res_MSG_") + (name ? name : "");
    // The module exports each resource as a pair of symbols, the bytes and their size under the
    // same name with _size added. Both must be found before the size is read.
    const char* res = instance ? static_cast<const char*>(dlsym(instance, symbol.c_str())) : nullptr;
    const size_t* resSize = instance ? static_cast<const size_t*>(dlsym(instance, (symbol + "_size").c_str())) : nullptr;
    std::string lang = hxcore::Setting("HXLANG"), text;
    // Only the exact settings 1 and 3 are taken; anything else, including an empty setting, means
    // language 2.
    int language = lang == "1" || lang == "3" ? lang[0] - '0' : 2;
    if (!res || !resSize || !key || !LangText(res, *resSize, key, language, text)) return -1;
    std::snprintf(buffer, size, "%s", text.c_str());
    return 0;
}

// --- Texts and names -----------------------------------------------------------------------------

HXLIBS_API void HXU_struprum(char* text) {
    // The text is changed in place and only the letters a to z are touched, so the result does not
    // depend on the locale and bytes above 127 stay as they are.
    for (; text && *text; ++text)
        if (*text >= 'a' && *text <= 'z') *text = static_cast<char>(*text - 'a' + 'A');
}

HXLIBS_API int16_t HXUI_Valid_File_Name(const char* name) {
    if (!name || !*name || std::strlen(name) >= 260) return -1;
    // The bytes are read as unsigned, because as negative numbers those above 127 would fail the
    // test for control characters. Slashes and colons pass, so a whole path is accepted.
    for (const unsigned char* c = reinterpret_cast<const unsigned char*>(name); *c; ++c)
        if (*c < 32 || std::strchr("*?\"<>|", *c)) return -1;
    return 0;
}

HXLIBS_API void HXUI_GetLtypeName(const HostDrawing* drawing, const int16_t* index, char* buffer) {
    // This name stands for an index past the end of the table, and for a negative one that is not
    // a reserved value.
    const char* name = "CONTINUOUS";
    int16_t i = index ? *index : -3;
    if (i == HX_LTYPE_BYLAYER) name = "BYLAYER";
    else if (i == HX_LTYPE_BYBLOCK) name = "BYBLOCK";
    else if (drawing && i >= 0 && i < drawing->ltypes.count)
        name = static_cast<const HxRecHead*>(drawing->ltypes.rec[i])->name;
    // The caller's buffer must hold 256 bytes, and a longer name is cut.
    std::snprintf(buffer, 256, "%s", name);
}

HXLIBS_API int16_t HXUI_Glb_Err_Handler(const char* text, int16_t code) {
    hxcore::Transcript(std::string("\n") + (text ? text : "") + " (" + std::to_string(code) + ")");
    hxcore::Record("error", std::string(text ? text : "") + " " + std::to_string(code));
    // The result is -1 whatever the code was, so a caller can report an error and return failure
    // in one statement.
    return -1;
}
