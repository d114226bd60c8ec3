// Options files: the value texts of the options, the checks of values from outside, the
// reader and the writer of ".ocf" files.
//
// The reader works on the whole file in memory. Outside a value it skips blanks, comments
// (";" to the line end) and any character that cannot start a key; a key runs over letters,
// digits and "_" (at most KeySize characters); value words end at a blank, ";" or the line
// end (multi-part values also at ","), at most WordSize characters each. A value is parsed
// into candidates, checked against the row's input bits and stored only when allowed.
#include "ormesa/options_file.h"

#include <strings.h>

#include <cctype>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "host/hst.h"
#include "host/hxpath.h"
#include "ormesa/commands.h"
#include "ormesa/messages.h"
#include "ormesa/numbers.h"
#include "ormesa/paint_mode.h"
#include "ormesa/surface.h"

namespace {

constexpr int MsgWriting = 276;     // "%s" file name
constexpr int MsgCannotWrite = 277; // "%s" file name
constexpr int MsgHeader = 278;      // written as it stands
constexpr int MsgYes = 394;
constexpr int MsgNo = 446;
constexpr int MsgRefused = 1741;    // "%s" key, "%s" value
// A longer key is not shortened and looked up; it is treated as unknown.
constexpr size_t KeySize = 80;
// Buffers for words and text values are declared with WordSize + 1 bytes, the extra one for the
// terminator.
constexpr size_t WordSize = 80;
// Width to which a value is padded before its comment, so the comments line up. "Auto" is followed
// by 18 blanks.
constexpr int ValueColumns = 22;
// Runs parallel to kXorNames: the same index gives a value and its word. ShortFromWord holds the
// same pairs in its own list, which must be kept in step for written files to read back.
constexpr int16_t kXorValues[] = {-1, 0, 256, 257};
const char* const kXorNames[] = {"XOR", "Inv", "Block", "Layer"};
// The index is the stored value, so the order must not change.
const char* const kCmethodNames[] = {"TIn", "Grid", "TGrd", "Auto"};

// Number of values a row takes in an options file, also used for the copy sizes of number arrays.
// A window counts 4, its two corners without the mode, which the file expresses through the word
// "Max".
int Components(const OptionEntry& row) {
    switch (row.type) {
    case OPT_SHORT2: case OPT_REAL2: return 2;
    case OPT_SHORT3: case OPT_REAL3: return 3;
    case OPT_WINDOW: return 4;
    default: return 1;
    }
}

// Recognised by address, because its words need their own treatment in both reading and writing.
bool IsCmethod(const OptionEntry& row) { return row.value == &cmethod; }

// A short as the file and the listing show it.
void ShortText(const OptionEntry& row, int16_t v, bool fileForm, char* out, size_t size) {
    // Out-of-range values become "Auto": 1 gives "Grid", 7 gives "Auto". Outside the file form the
    // plain number is shown.
    if (fileForm && IsCmethod(row)) {
        std::snprintf(out, size, "%s", kCmethodNames[v >= 0 && v <= 2 ? v : 3]);
        return;
    }
    if (HasAutoList(row) && v == 0) {
        std::snprintf(out, size, "Auto");
        return;
    }
    // Zero means "Inv" for these rows, not "Auto". The two lists cannot clash, since one requires
    // the keywords to be exactly "Auto" and the other requires them to begin with "Xor".
    if (HasXorList(row))
        for (int k = 0; k < 4; ++k)
            if (v == kXorValues[k]) {
                std::snprintf(out, size, "%s", kXorNames[k]);
                return;
            }
    std::snprintf(out, size, "%d", v);
}

// `count` reals at full precision separated by "," (by `middle` after the second when
// given).
void RealsText(const double* v, int count, const char* middle, char* out, size_t size) {
    std::string text;
    for (int k = 0; k < count; ++k) {
        char number[NumberTextSize];
        RealToTextMaxPrec(number, sizeof number, v[k]);
        // With " x " as `middle`, four values a, b, c, d become "a,b x c,d", the form ReadWords
        // takes apart again.
        if (k) text += (k == 2 && middle) ? middle : ",";
        text += number;
    }
    std::snprintf(out, size, "%s", text.c_str());
}

// ---- reading ----------------------------------------------------------------------------

struct Cursor {
    const char* p;
    const char* end;
    // Being at the end of the text counts as a line end, so callers may test this first and then
    // read *p without a further check. A carriage return ends a value as well, which keeps it out
    // of values in CR LF files.
    bool AtLineEnd() const { return p >= end || *p == '\n' || *p == '\r'; }
    void SkipLine() {
        while (p < end && *p != '\n') ++p;
    }
    void SkipBlanks() {
        while (p < end && (*p == ' ' || *p == '\t')) ++p;
    }
};

// One value word into `word` (at most WordSize characters; the rest of an overlong word is
// skipped). Returns false at ";" or the line end.
bool ReadWord(Cursor& c, bool multi, char* word) {
    // Leading commas are skipped along with blanks, so "1,,3" gives the words 1 and 3 and not an
    // empty word between them.
    if (multi)
        while (c.p < c.end && (*c.p == ' ' || *c.p == '\t' || *c.p == ',')) ++c.p;
    else
        c.SkipBlanks();
    if (c.AtLineEnd() || *c.p == ';') return false;
    size_t n = 0;
    while (!c.AtLineEnd() && *c.p != ' ' && *c.p != '\t' && *c.p != ';' && !(multi && *c.p == ',')) {
        // The cursor moves on even when the buffer is full, so the tail of a long word is not
        // taken for the next word.
        if (n < WordSize) word[n++] = *c.p;
        ++c.p;
    }
    word[n] = '\0';
    return true;
}

// The text value: up to ";" or the line end, at most WordSize characters, trailing blanks cut.
void ReadTextValue(Cursor& c, char* text) {
    // Blanks inside the text are kept: "a b  ; note" gives "a b". Nothing before ";" gives an
    // empty text.
    size_t n = 0;
    while (!c.AtLineEnd() && *c.p != ';') {
        if (n < WordSize) text[n++] = *c.p;
        ++c.p;
    }
    while (n > 0 && (text[n - 1] == ' ' || text[n - 1] == '\t')) --n;
    text[n] = '\0';
}

// With the limits of a short, "40000" becomes 32767, so the later narrowing cannot wrap. A word
// that is not a number gives 0.
long ClampedInteger(const char* word, long low, long high) {
    const long v = std::strtol(word, nullptr, 10);  // strtol saturates; no overflow
    return v < low ? low : v > high ? high : v;
}

int16_t ShortFromWord(const OptionEntry& row, const char* w) {
    if (IsCmethod(row)) {
        for (int k = 0; k < 4; ++k)
            if (strcasecmp(w, kCmethodNames[k]) == 0) return static_cast<int16_t>(k == 3 ? 3 : k);
        // Whatever is not one of the four names, digits included, becomes 3. This is why the file
        // form writes a name and not a number.
        return 3;
    }
    // Tried for all other short rows, whatever their own keyword list says, so "Grid" means 1 for
    // each of them. Words not listed here are read as numbers.
    static const struct { const char* word; int16_t value; } kWords[] = {
        {"Auto", 0}, {"Tin", 0}, {"Inv", 0}, {"XOR", -1}, {"Grid", 1},
        {"Block", 256}, {"Layer", 257}, {"Tgrd", 2}};
    for (const auto& k : kWords)
        if (strcasecmp(w, k.word) == 0) return k.value;
    return static_cast<int16_t>(ClampedInteger(w, INT16_MIN, INT16_MAX));
}

double RealFromWord(const char* w) { return strcasecmp(w, "Auto") == 0 ? 0.0 : std::atof(w); }

// Reads the words of a multi-part value (a lone "x" between window corners is skipped).
int ReadWords(Cursor& c, int most, char words[][WordSize + 1]) {
    // The count does not advance on an "x", so the next word overwrites it: "0,0 x 10,5" gives
    // four words. The "x" must be set off by blanks or commas, otherwise it becomes part of a
    // neighbouring word.
    int n = 0;
    while (n < most && ReadWord(c, true, words[n]))
        if (strcasecmp(words[n], "x") != 0) ++n;
    return n;
}

// Reads the value of `row` and stores it when allowed.
void ReadValue(Cursor& c, const OptionEntry& row) {
    // Zeroed, so words that were not read are empty strings.
    char words[5][WordSize + 1] = {};
    if (row.type == OPT_TEXT) {
        char text[WordSize + 1];
        c.SkipBlanks();
        ReadTextValue(c, text);
        char* target = static_cast<char*>(row.value);
        if (std::strcmp(text, "<none>") == 0) std::snprintf(text, sizeof text, " ");
        std::snprintf(target, static_cast<size_t>(row.length) + 1, "%s", text);
        // A new name must take effect at once, since CurrentSurface has to match curname; the call
        // also empties a name that is not found.
        if (row.value == curname) CurrentFromCurname();
        return;
    }
    const int n = ReadWords(c, Components(row), words);
    // A key without a value leaves the option as it was.
    if (n == 0) return;
    const std::string shown = words[0];
    switch (row.type) {
    // Anything except the "yes" message text or "1" switches the flag off. The writer uses the
    // same message, so files read back correctly as long as the message text stays the same.
    case OPT_FLAG:
        *static_cast<uint8_t*>(row.value) =
            strcasecmp(words[0], GetMsg(MsgYes)) == 0 || std::strcmp(words[0], "1") == 0;
        return;
    case OPT_SHORT: case OPT_SHORT2: case OPT_SHORT3: {
        auto* v = static_cast<int16_t*>(row.value);
        // Starts from the present values, so parts missing from the file are kept: with torder at
        // 4,4 the value "6" gives 6,4. Elements beyond the row's own count are not read, because
        // the variable may be a single short.
        int16_t nv[3] = {v[0], Components(row) > 1 ? v[1] : int16_t(0), Components(row) > 2 ? v[2] : int16_t(0)};
        const bool autoAll = row.type == OPT_SHORT2 && strcasecmp(words[0], "Auto") == 0;
        for (int k = 0; k < n; ++k) nv[k] = ShortFromWord(row, words[k]);
        // Needed because "Auto" is one word: the loop sets only the first element and would leave
        // the old second one in place.
        if (autoAll) nv[0] = nv[1] = 0;
        const double d[3] = {double(nv[0]), double(nv[1]), double(nv[2])};
        // The parts are stored together or not at all; one refused part leaves the whole option
        // unchanged.
        if (OptionValuesAllowed(row, d, Components(row), shown.c_str()))
            std::memcpy(v, nv, sizeof(int16_t) * static_cast<size_t>(Components(row)));
        return;
    }
    case OPT_LONG: {
        // A double holds each 32-bit integer exactly, so the value survives the trip through the
        // check and back.
        const double d = double(ClampedInteger(words[0], INT32_MIN, INT32_MAX));
        if (OptionValuesAllowed(row, &d, 1, shown.c_str())) *static_cast<int32_t*>(row.value) = int32_t(d);
        return;
    }
    case OPT_REAL: case OPT_DISTANCE: case OPT_REAL2: case OPT_REAL3: {
        auto* v = static_cast<double*>(row.value);
        double nv[3] = {};
        // Loads the present values, so a short list changes only its leading parts, as with the
        // shorts.
        std::memcpy(nv, v, sizeof(double) * static_cast<size_t>(Components(row)));
        for (int k = 0; k < n; ++k) nv[k] = RealFromWord(words[k]);
        if (row.type == OPT_REAL2 && strcasecmp(words[0], "Auto") == 0) nv[0] = nv[1] = 0;
        if (OptionValuesAllowed(row, nv, Components(row), shown.c_str()))
            std::memcpy(v, nv, sizeof(double) * static_cast<size_t>(Components(row)));
        return;
    }
    case OPT_WINDOW: {
        auto& w = *static_cast<WindowRecord*>(row.value);
        if (strcasecmp(words[0], "Max") == 0) {
            // Changes only the mode; the corners stay in the record.
            w.mode = 2;
            return;
        }
        // Corners 0 and 2 are the opposite ones given in the file. Coordinates missing from the
        // line keep their present values, and giving at least one sets mode 1 below.
        double v[4] = {w.corner[0][0], w.corner[0][1], w.corner[2][0], w.corner[2][1]};
        for (int k = 0; k < n; ++k) v[k] = std::atof(words[k]);
        const double lo[3] = {v[0], v[1], 0}, hi[3] = {v[2], v[3], 0};
        SetWindowRecord(lo, hi, w, 1);
        return;
    }
    default: return;
    }
}

// Reads one options text.
void ReadOptionsText(const std::string& text) {
    Cursor c{text.data(), text.data() + text.size()};
    while (c.p < c.end) {
        const char ch = *c.p;
        if (ch == ';') {
            c.SkipLine();
            continue;
        }
        // The cast matters: passing a negative char to isalpha is undefined. Line ends are also
        // stepped over here, since SkipLine stops in front of the newline.
        if (!std::isalpha(static_cast<unsigned char>(ch))) {
            ++c.p;
            continue;
        }
        char key[KeySize + 1];
        size_t n = 0;
        bool tooLong = false;
        while (c.p < c.end && (std::isalnum(static_cast<unsigned char>(*c.p)) || *c.p == '_')) {
            if (n < KeySize) key[n++] = *c.p;
            else tooLong = true;
            ++c.p;
        }
        key[n] = '\0';
        // An overlong key must not be looked up by its first 80 characters.
        const OptionEntry* row = tooLong ? nullptr : FindOption(key);
        if (row) {
            while (c.p < c.end && (*c.p == ' ' || *c.p == '\t' || *c.p == '=')) ++c.p;
            ReadValue(c, *row);
        }
        // The rest of the line is dropped whether or not the key was known, so a line sets at most
        // one option and an unknown key's value is not mistaken for a key.
        c.SkipLine();
    }
}

// ---- writing ----------------------------------------------------------------------------

// Writes `text` with every line end as CR LF.
void PutText(std::FILE* f, const char* text) {
    for (const char* p = text; *p; ++p) {
        // A newline that already follows a carriage return is left alone: "a\n" becomes a, CR, LF,
        // and "a\r\n" stays as it is. The look back does not reach across calls.
        if (*p == '\n' && (p == text || p[-1] != '\r')) std::fputc('\r', f);
        std::fputc(*p, f);
    }
}

void WriteOptionLine(std::FILE* f, const OptionEntry& row) {
    char value[OptionTextSize];
    OptionValueText(row, true, value, sizeof value);
    char line[OptionTextSize + 32];
    std::snprintf(line, sizeof line, "%-10s = %s", row.key, value);
    PutText(f, line);
    // Also guards the padding below, since a value wider than ValueColumns would make the width
    // negative.
    if (!ValueHidesComment(row, value)) {
        std::fprintf(f, "%*s; ", ValueColumns - static_cast<int>(std::strlen(value)), "");
        PutText(f, FormatMsg(row.comment).c_str());
    }
    PutText(f, "\n");
}

}  // namespace

// Compares without regard to case and returns a pointer into OptionTable, or null for a null or
// unknown key. Callers must not free it.
const OptionEntry* FindOption(const char* key) {
    if (!key) return nullptr;
    for (const OptionEntry* row = OptionTable; row->key; ++row)
        if (strcasecmp(row->key, key) == 0) return row;
    return nullptr;
}

// The list must be the single word "Auto"; the list of cmethod, which merely ends in it, does not
// count.
bool HasAutoList(const OptionEntry& row) { return row.keywords && strcasecmp(row.keywords, "Auto") == 0; }
bool HasXorList(const OptionEntry& row) { return row.keywords && strncasecmp(row.keywords, "Xor", 3) == 0; }

// The counterpart of ReadValue: what it writes in file form must be readable there. `fileForm`
// makes a difference only for cmethod, and text beyond `size` is cut.
void OptionValueText(const OptionEntry& row, bool fileForm, char* out, size_t size) {
    const bool autoList = HasAutoList(row);
    switch (row.type) {
    case OPT_FLAG:
        std::snprintf(out, size, "%s", GetMsg(*static_cast<const uint8_t*>(row.value) ? MsgYes : MsgNo));
        return;
    case OPT_SHORT: ShortText(row, *static_cast<const int16_t*>(row.value), fileForm, out, size); return;
    case OPT_LONG: std::snprintf(out, size, "%ld", static_cast<long>(*static_cast<const int32_t*>(row.value))); return;
    case OPT_REAL: case OPT_DISTANCE: case OPT_REAL2: case OPT_REAL3: {
        const auto* v = static_cast<const double*>(row.value);
        // The first element alone decides, so a pair of 0 and 7 shows as "Auto".
        if (autoList && v[0] == 0) std::snprintf(out, size, "Auto");
        else RealsText(v, Components(row), nullptr, out, size);
        return;
    }
    case OPT_SHORT2: case OPT_SHORT3: {
        const auto* v = static_cast<const int16_t*>(row.value);
        if (row.type == OPT_SHORT2 && autoList && v[0] == 0) std::snprintf(out, size, "Auto");
        else if (row.type == OPT_SHORT2) std::snprintf(out, size, "%d,%d", v[0], v[1]);
        else std::snprintf(out, size, "%d,%d,%d", v[0], v[1], v[2]);
        return;
    }
    case OPT_WINDOW: {
        const auto& w = *static_cast<const WindowRecord*>(row.value);
        const double v[4] = {w.corner[0][0], w.corner[0][1], w.corner[2][0], w.corner[2][1]};
        if (w.mode == 2) std::snprintf(out, size, "Max");
        else RealsText(v, 4, " x ", out, size);
        return;
    }
    case OPT_TEXT: {
        const char* t = static_cast<const char*>(row.value);
        std::snprintf(out, size, "%s", t[0] == ' ' ? "<none>" : t);
        return;
    }
    default: std::snprintf(out, size, "?"); return;
    }
}

// Number of bytes the variable occupies, for a text including its terminator. The default case
// covers the real types, with OPT_DISTANCE as a single double.
size_t OptionValueSize(const OptionEntry& row) {
    switch (row.type) {
    case OPT_FLAG: return 1;
    case OPT_SHORT: case OPT_SHORT2: case OPT_SHORT3: return sizeof(int16_t) * size_t(Components(row));
    case OPT_LONG: return sizeof(int32_t);
    case OPT_WINDOW: return sizeof(WindowRecord);
    case OPT_TEXT: return size_t(row.length) + 1;
    default: return sizeof(double) * size_t(Components(row));
    }
}

bool ValueHidesComment(const OptionEntry& row, const char* text) {
    const size_t n = std::strlen(text);
    return n > static_cast<size_t>(ValueColumns) || (row.type == OPT_TEXT && n >= static_cast<size_t>(ValueColumns));
}

// Checks values before they are stored and changes nothing itself. Rows with neither input bit
// pass unchecked. The first refused value prints one message with the key and `shown`, and the
// caller must then leave the option alone.
bool OptionValuesAllowed(const OptionEntry& row, const double* values, int count, const char* shown) {
    if (!(row.bits & (OPT_NO_ZERO | OPT_NO_NEGATIVE))) return true;
    for (int k = 0; k < count; ++k) {
        const double v = values[k];
        if (v == 0 && HasAutoList(row)) continue;
        bool named = false;
        // Named values pass before the sign and zero tests, so -1 for XOR is accepted even where
        // the row refuses negative numbers.
        if (HasXorList(row))
            for (int16_t x : kXorValues) named = named || v == x;
        if (named) continue;
        // NaN and infinity need their own test, because NaN compares false with everything and
        // would slip past the other two.
        const bool refused = !std::isfinite(v) || ((row.bits & OPT_NO_ZERO) && v == 0) ||
                             ((row.bits & OPT_NO_NEGATIVE) && v < 0);
        if (refused) {
            PrintMsg(MsgRefused, row.key, shown ? shown : "");
            return false;
        }
    }
    return true;
}

// Brings CurrentSurface into line with curname. An empty or unknown name, or one that leads to
// WorkingSurface, selects WorkingSurface and empties curname, so the empty name is its one
// representation.
void CurrentFromCurname() {
    SurfaceRecord* found = curname[0] ? FindSurface(curname) : nullptr;
    if (!found || found == &WorkingSurface) {
        curname[0] = '\0';
        found = &WorkingSurface;
    }
    if (CurrentSurface != found) {
        CurrentSurface = found;
        ReleaseMinNeighbourTable();
    }
}

// Returns 0 once the file has been opened and read, even if some values in it were refused or keys
// unknown; 1 means it was not found or not opened. Options the file does not mention keep their
// values. `readPath` may be null, otherwise it needs room for 260 characters, and it is filled
// only on success.
int ReadOptionsFile(const char* name, char* readPath) {
    char path[260] = "";
    if (!name || hst_findfile(name, path) != RTNORM) return 1;
    std::FILE* f = hxpath::Open(path, "rb");
    if (!f) return 1;
    std::string text;
    char block[4096];
    for (size_t n; (n = std::fread(block, 1, sizeof block, f)) > 0;) text.append(block, n);
    std::fclose(f);
    ReadOptionsText(text);
    // Runs after the whole text, so it works from the final option values whatever their order in
    // the file.
    PaintTypeToMode();
    if (readPath) std::snprintf(readPath, 260, "%s", path);
    return 0;
}

// Returns 0 on success and 1 after a message on failure. An existing file is emptied as soon as it
// is opened, so a later write error does not bring the old contents back. Binary mode keeps the CR
// LF pairs from PutText unchanged.
int WriteOptionsFile(const char* name) {
    std::FILE* f = name ? hxpath::Open(name, "wb") : nullptr;
    if (!f) {
        PrintMsg(MsgCannotWrite, name ? name : "");
        return 1;
    }
    PrintMsg(MsgWriting, name);
    const std::string head = std::string(";\n;  File: ") + name + "\n;   " + VersionText + " Options\n";
    PutText(f, head.c_str());
    PutText(f, FormatMsg(MsgHeader).c_str());
    PutText(f, ";---------------------------------------------------------\n\n\n");
    for (const OptionEntry* row = OptionTable; row->key; ++row)
        if (row->value != &debug) WriteOptionLine(f, *row);
    // The error state must be read before fclose, which ends the life of the stream. fclose is
    // checked as well, because buffered data may fail to reach the disk only then.
    const bool failed = std::ferror(f) != 0;
    if (std::fclose(f) != 0 || failed) {
        PrintMsg(MsgCannotWrite, name);
        return 1;
    }
    return 0;
}
