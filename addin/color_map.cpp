// The colour map: the table itself, ".cls" files, and the commands that load and reset the
// map or give a host colour to LISP.
#include "ormesa/color_map.h"

#include <cctype>
#include <cstring>
#include <string>

#include "host/hst.h"
#include "host/hxpath.h"
#include "ormesa/args.h"
#include "ormesa/dialogs.h"
#include "ormesa/messages.h"
#include "ormesa/options.h"

namespace {

constexpr int MsgNoMapName = 279;
constexpr int MsgLoadingMap = 280;  // "%s" file name
constexpr int MsgCannotOpenMap = 281;  // "%s" file name
constexpr int MsgMapNotFound = 1305;   // "%s" file name
// A run of digits is cut after this many, and the next digit starts a new entry.
constexpr int MaxDigits = 28;
constexpr uint8_t ZeroAsColor = 250;
constexpr size_t MapNameArgSize = 9;  // a map name from LISP: at most 8 characters

struct IdentityTable {
    uint8_t v[ColorCount];
    constexpr IdentityTable() : v() {
        // Host colour c sits at index c - 1, so lookups subtract 1 and the value stored is the
        // colour to use in its place.
        for (int k = 0; k < ColorCount; ++k) v[k] = static_cast<uint8_t>(k + 1);
    }
};

}  // namespace

uint8_t ColorRemap[ColorCount] = {};
namespace {
// The map holds the identity from the moment the library is loaded.
[[maybe_unused]] const bool MapAtLoad = (IdentityColorMap(ColorRemap), true);
}  // namespace

void IdentityColorMap(uint8_t* map) { std::memcpy(map, IdentityTable().v, ColorCount); }

// Starts from the identity, so a file with fewer than ColorCount numbers leaves the remaining
// colours mapped to themselves. Any non-digit ends a number, so "-5" reads as 5.
void ReadColorNumbers(std::FILE* file, uint8_t* map, uint8_t zeroAs) {
    IdentityColorMap(map);
    int count = 0, digits = 0;
    unsigned value = 0;
    auto finish = [&] {
        // The zero test sees the value already reduced modulo 256, so 256 in the file also becomes
        // zeroAs.
        map[count++] = value == 0 ? zeroAs : static_cast<uint8_t>(value);
        digits = 0;
        value = 0;
    };
    // The count is tested before the read, so a full map stops the loop without writing past its
    // end.
    for (int c; count < ColorCount && (c = std::fgetc(file)) != EOF;) {
        if (std::isdigit(c)) {
            // Reducing at each digit keeps the value from overflowing however long the run: 300
            // goes 3, 30, 44.
            value = (value * 10 + static_cast<unsigned>(c - '0')) % 256;  // digit by digit
            if (++digits == MaxDigits) finish();
        } else if (digits) {
            finish();
        }
    }
    // A last number that runs up to the end of the file has no separator to finish it.
    if (digits && count < ColorCount) finish();
}

// Returns 1 with an empty result for a null or blank path, otherwise 0. Trailing spaces are
// dropped, and "maps/a.b.cls" gives "a.b".
int BaseFileName(const char* path, char* out, size_t size) {
    if (size) out[0] = '\0';
    if (!path) return 1;
    size_t end = std::strlen(path);
    while (end > 0 && path[end - 1] == ' ') --end;
    if (end == 0) return 1;
    size_t start = 0;
    for (size_t k = 0; k < end; ++k)
        if (path[k] == '\\' || path[k] == '/' || path[k] == ':') start = k + 1;
    size_t stop = end;
    for (size_t k = start; k < end; ++k)
        if (path[k] == '.') stop = k;
    std::snprintf(out, size, "%.*s", static_cast<int>(stop - start), path + start);
    return 0;
}

// Returns RTNORM even when no map could be opened; the failure is only reported, and ColorRemap
// keeps its contents.
OM_EXPORT int LoadColorMap(void) {
    if (!cmapfile[0]) {
        PrintMsg(MsgNoMapName);
        return RTNORM;
    }
    std::FILE* f = hxpath::Open(cmapfile, "r");
    if (!f) {
        char base[sizeof cmapfile];
        BaseFileName(cmapfile, base, sizeof base);
        // The second try drops the folder and extension: "maps/site.txt" is searched for as
        // "site.cls".
        const std::string searched = std::string(base) + ".cls";
        char found[260] = "";
        if (hst_findfile(searched.c_str(), found) != RTNORM) {
            PrintMsg(MsgMapNotFound, searched);
            return RTNORM;
        }
        if (!(f = hxpath::Open(found, "r"))) {
            PrintMsg(MsgCannotOpenMap, searched);
            return RTNORM;
        }
    }
    PrintMsg(MsgLoadingMap, cmapfile);
    ReadColorNumbers(f, ColorRemap, ZeroAsColor);
    std::fclose(f);
    return RTNORM;
}

OM_EXPORT int a_LoadColorMap(void) {
    hst_resbuf* args = hst_getargs();
    if (args) {
        char name[MapNameArgSize] = "";
        // A bad argument returns before cmapfile is touched, so the earlier name survives.
        const int status = ArgString(args, name, sizeof name);
        if (status != 0) return status;
        std::snprintf(cmapfile, sizeof cmapfile, "%s", name);
    }
    if (cmapfile[0]) LoadColorMap();
    hst_retvoid();
    return RTNORM;
}

OM_EXPORT int ResetColorMap(void) {
    // With dialogs on, ColorRemap changes only when the user confirms with OK.
    if (DialogsOn) return RemapColors();
    IdentityColorMap(ColorRemap);
    cmapfile[0] = '\0';
    return RTNORM;
}

OM_EXPORT int a_get_color(void) {
    // Set first, so a missing or out-of-range colour leaves nil as the result.
    hst_retnil();
    int16_t c = 0;
    if (ArgShort(hst_getargs(), &c) != 0) return RTNORM;
    if (c >= 1 && c <= ColorCount) hst_retint(ColorRemap[c - 1]);
    return RTNORM;
}
