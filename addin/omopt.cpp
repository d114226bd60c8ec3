// The options command "C:OMOPT" / LISP "OMI_OPT": gets an option's value for LISP, sets it
// from LISP, edits it on the command line, resets all options, reads and writes options
// files and lists all options. Everything is driven by the rows of OptionTable.
//
// Values set from LISP pass the row's input bits like values read from a file. An edit
// works on a copy of the option and stores it only when every question of the edit was
// answered, so a failed or cancelled prompt leaves the option as it was.
#include <strings.h>

#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "host/hst.h"
#include "ormesa/commands.h"
#include "ormesa/export.h"
#include "ormesa/filename.h"
#include "ormesa/lisp_list.h"
#include "ormesa/messages.h"
#include "ormesa/numbers.h"
#include "ormesa/options.h"
#include "ormesa/paint_dialogs.h"
#include "ormesa/options_file.h"
#include "ormesa/paint_mode.h"
#include "ormesa/prompts.h"
#include "ormesa/triangle_flags.h"

namespace {

constexpr int MsgFirstComponent = 271, MsgSecondComponent = 272, MsgWindowIsMax = 324;
constexpr int MsgYes = 394, MsgNo = 446, MsgNoWindow = 532, MsgClearPrompt = 533;
constexpr int MsgPaintFirst = 668, MsgPaintCount = 7;
constexpr size_t HostPathSize = 260;
// The position of a name is the value stored in cmethod: 0 to 2 for the first three, 3 for "Auto".
// The code that reads a name searches only the first three and falls back to 3, so a new name in
// front of "Auto" means changing those loops too.
const char* const kCmethodNames[] = {"TIn", "Grid", "TGrd", "Auto"};

// Neither accessor checks the row's type. The caller must have switched on row.type first and keep
// k below the type's component count.
int16_t& Short(const OptionEntry& row, int k = 0) { return static_cast<int16_t*>(row.value)[k]; }
double& Real(const OptionEntry& row, int k = 0) { return static_cast<double*>(row.value)[k]; }
// Special handling is tied to the address of the option's variable, not to its key, so renaming a
// key in the table does not disturb it.
bool Is(const OptionEntry& row, const void* variable) { return row.value == variable; }
// Accepts a null node, which lets callers pass args->rbnext without testing it first.
bool IsString(const hst_resbuf* n) { return n && n->restype == RTSTR && n->resval.rstring; }
bool StringIs(const hst_resbuf* n, const char* word) {
    return IsString(n) && strcasecmp(n->resval.rstring, word) == 0;
}

// What a change of an option brings with it (`before` holds its old value).
void AfterChange(const OptionEntry& row, const void* before) {
    // The paint mode is set again even when howcolor got the value it already had. The long-edge
    // marks go only when the bytes of triwatch or maxside really differ, so `before` must hold
    // OptionValueSize(row) bytes.
    if (Is(row, howcolor)) PaintTypeToMode();
    if ((Is(row, &triwatch) || Is(row, &maxside)) && std::memcmp(before, row.value, OptionValueSize(row)) != 0)
        ClearLongEdgeMarks();
}

// ---- get --------------------------------------------------------------------------------

void ReturnOption(const OptionEntry& row) {
    // Types with one value return directly from the switch. Those with several components fill
    // `nodes` and break, to leave as one list at the end.
    std::vector<hst_resbuf> nodes;
    switch (row.type) {
    case OPT_FLAG: hst_retint(*static_cast<uint8_t*>(row.value)); return;
    case OPT_SHORT: hst_retint(Short(row)); return;
    // LISP receives a long as a real, and SetFromLisp takes a real for such an option, so a value
    // that was got can be set again.
    case OPT_LONG: hst_retreal(*static_cast<int32_t*>(row.value)); return;
    case OPT_REAL: case OPT_DISTANCE: hst_retreal(Real(row)); return;
    case OPT_TEXT: hst_retstr(static_cast<char*>(row.value)); return;
    case OPT_WINDOW:
        // The list holds corner[0] and corner[2] of the record; its mode is not part of the
        // result.
        for (int k = 0; k < 2; ++k) {
            hst_resbuf corner{};
            corner.restype = RT3DPOINT;
            std::memcpy(corner.resval.rpoint, static_cast<WindowRecord*>(row.value)->corner[2 * k], sizeof corner.resval.rpoint);
            nodes.push_back(corner);
        }
        break;
    case OPT_SHORT2: case OPT_SHORT3:
        for (int k = 0; k < (row.type == OPT_SHORT2 ? 2 : 3); ++k) nodes.push_back(ShortNode(Short(row, k)));
        break;
    case OPT_REAL2: case OPT_REAL3:
        for (int k = 0; k < (row.type == OPT_REAL2 ? 2 : 3); ++k) nodes.push_back(RealNode(Real(row, k)));
        break;
    default: return;
    }
    ReturnLispList(nodes);
}

// ---- set from LISP ----------------------------------------------------------------------

// A short component from a node; false when the node gives none.
bool ShortFromNode(const OptionEntry& row, const hst_resbuf* n, int16_t* v) {
    // When no case applies, *v is left alone, and the caller relies on that to keep the old
    // component.
    if (n->restype == RTSHORT) return *v = n->resval.rint, true;
    if (!IsString(n)) return false;
    // With cmethod every string counts as an answer: "grid" gives 1, while a word that matches
    // none of the three names gives 3, the automatic choice.
    if (Is(row, &cmethod)) {
        *v = 3;
        for (int16_t k = 0; k < 3; ++k)
            if (strcasecmp(n->resval.rstring, kCmethodNames[k]) == 0) *v = k;
        return true;
    }
    // "Auto" has no value of its own in a short option; it is stored as 0, which ShortDefault
    // turns back into the word.
    if (HasAutoList(row) && strcasecmp(n->resval.rstring, "Auto") == 0) return *v = 0, true;
    return false;
}

// Whole numbers from LISP arrive as RTSHORT and are widened here. As with shorts, "Auto" is stored
// as 0 and an unusable node leaves *v unchanged.
bool RealFromNode(const OptionEntry& row, const hst_resbuf* n, double* v) {
    if (n->restype == RTREAL) return *v = n->resval.rreal, true;
    if (n->restype == RTSHORT) return *v = n->resval.rint, true;
    if (HasAutoList(row) && StringIs(n, "Auto")) return *v = 0, true;
    return false;
}

// Needs a non-null `n`. The new value is built in locals and checked as a whole where the row's
// bits apply; a refused value leaves the option unchanged, and the function still runs on to
// AfterChange.
void SetFromLisp(const OptionEntry& row, const hst_resbuf* n) {
    unsigned char before[OptionTextSize];
    std::memcpy(before, row.value, OptionValueSize(row));
    switch (row.type) {
    case OPT_FLAG:
        // Any non-zero number is stored as 1. Of the strings only the yes message, in any case,
        // sets the flag; every other string clears it.
        if (n->restype == RTSHORT) *static_cast<uint8_t*>(row.value) = n->resval.rint != 0;
        else if (IsString(n)) *static_cast<uint8_t*>(row.value) = StringIs(n, GetMsg(MsgYes));
        break;
    case OPT_LONG: {
        double v = 0;
        // A real is limited to the 32-bit range before the cast, which would be undefined outside
        // it: 3e9 becomes 2147483647 and -2.7 becomes -2. NaN is excluded first because fmin would
        // return the other operand and turn it into the upper limit.
        if (n->restype == RTSHORT) v = n->resval.rint;
        else if (n->restype == RTLONG) v = n->resval.rlong;
        else if (n->restype == RTREAL && !std::isnan(n->resval.rreal))
            v = std::trunc(std::fmax(INT32_MIN, std::fmin(INT32_MAX, n->resval.rreal)));
        else break;
        if (OptionValuesAllowed(row, &v, 1, RealToText(v))) *static_cast<int32_t*>(row.value) = int32_t(v);
        break;
    }
    case OPT_WINDOW:
        // The only value LISP can give a window is "Max", stored as mode 2 with zeroed corners;
        // anything else is ignored.
        if (StringIs(n, "Max")) *static_cast<WindowRecord*>(row.value) = WindowRecord{2, {}};
        break;
    case OPT_TEXT:
        // Text longer than row.length characters is cut; the extra byte is for the NUL.
        if (IsString(n)) std::snprintf(static_cast<char*>(row.value), size_t(row.length) + 1, "%s", n->resval.rstring);
        break;
    case OPT_SHORT: case OPT_SHORT2: case OPT_SHORT3: {
        // The subtraction relies on OPT_SHORT3 directly following OPT_SHORT2 in the enumeration,
        // giving 2 and 3.
        const int count = row.type == OPT_SHORT ? 1 : row.type - OPT_SHORT2 + 2;
        int16_t v[3] = {};
        double d[3] = {};
        // Starting from the current values lets a short list change only its leading components:
        // (3 5) set with 7 becomes (7 5). A node of the wrong type is passed over and its
        // component stays.
        for (int k = 0; k < count; ++k) v[k] = Short(row, k);
        for (int k = 0; k < count && n; ++k, n = n->rbnext) ShortFromNode(row, n, &v[k]);
        for (int k = 0; k < count; ++k) d[k] = v[k];
        // All components are checked together before the first is stored, so a refused list cannot
        // leave the option half changed.
        if (OptionValuesAllowed(row, d, count, RealToText(d[0])))
            for (int k = 0; k < count; ++k) Short(row, k) = v[k];
        break;
    }
    case OPT_REAL: case OPT_DISTANCE: case OPT_REAL2: case OPT_REAL3: {
        const int count = row.type == OPT_REAL2 ? 2 : row.type == OPT_REAL3 ? 3 : 1;
        double v[3] = {};
        // The same scheme as for shorts: present values first, then whatever the nodes supply,
        // then one check for the whole set.
        for (int k = 0; k < count; ++k) v[k] = Real(row, k);
        for (int k = 0; k < count && n; ++k, n = n->rbnext) RealFromNode(row, n, &v[k]);
        if (OptionValuesAllowed(row, v, count, RealToText(v[0])))
            for (int k = 0; k < count; ++k) Real(row, k) = v[k];
        break;
    }
    default: break;
    }
    AfterChange(row, before);
}

// ---- editing ----------------------------------------------------------------------------

std::string Question(const OptionEntry& row) { return std::string("\n") + GetMsg(row.prompt); }

// The default text of a short: "Auto" for 0 under the list "Auto", else the number.
std::string ShortDefault(const OptionEntry& row, int16_t v) {
    if (v == 0 && HasAutoList(row)) return "Auto";
    return std::to_string(v);
}

// Asks one short with the row's bits and keywords; false when the edit must end.
bool AskShort(const OptionEntry& row, const std::string& question, int16_t* v) {
    // The keyword text is dropped, so the answer is whatever GetIntDefault leaves in *v.
    // EditKeywordShort keeps the text because its lists have keywords that stand for particular
    // numbers.
    char text[PromptReplySize] = "";
    const std::string dflt = ShortDefault(row, *v);
    return GetIntDefault(row.bits, row.keywords, question.c_str(), dflt.c_str(), v, text) != PROMPT_FAILED;
}

bool EditKeywordShort(const OptionEntry& row, int16_t* v) {
    const std::string q = Question(row);
    char text[PromptReplySize] = "";
    if (Is(row, &cmethod)) {
        // Any value outside 0 to 2 is treated as "Auto", which also keeps the index into
        // kCmethodNames within the array.
        if (*v < 0 || *v > 2) *v = 3;
        char answer[PromptReplySize] = "";
        if (GetKeywordDefault(GetMsg(row.prompt), row.keywords, kCmethodNames[*v], answer) != 0) return false;
        *v = 3;
        for (int16_t k = 0; k < 3; ++k)
            if (strcasecmp(answer, kCmethodNames[k]) == 0) *v = k;
        return true;
    }
    std::string dflt;
    const bool xorList = HasXorList(row);
    // These two lists are recognised by how the row's keyword string begins, so reordering the
    // keywords in the option table would switch off their translation here.
    const bool tinList = row.keywords && strncasecmp(row.keywords, "Tin", 3) == 0;
    const bool paintList = row.keywords && strncasecmp(row.keywords, GetMsg(MsgPaintFirst + 1), 6) == 0;
    if (xorList) {
        // Only four numbers have a word; any other value is offered as a plain number. The letter
        // table further down must mirror this mapping.
        dflt = *v == -1 ? "XOR" : *v == 0 ? "Inv" : *v == 256 ? "Block" : *v == 257 ? "Layer" : std::to_string(*v);
    } else if (tinList) {
        dflt = *v == 0 ? "TIN" : *v == 1 ? "Grid" : "Tgrid";
    } else {
        dflt = ShortDefault(row, *v);
    }
    const int r = GetIntDefault(row.bits, row.keywords, q.c_str(), dflt.c_str(), v, text);
    if (r == PROMPT_FAILED) return false;
    // Without a keyword *v already holds the answer, and the translation below must not touch it.
    if (r != PROMPT_KEYWORD) return true;
    // One letter settles most keywords, but TIN and Tgrid share the T, so there the second letter
    // decides: "TI" gives 0, another T word 2, and G gives 1.
    const char first = static_cast<char>(std::toupper(static_cast<unsigned char>(text[0])));
    if (xorList) {
        static const char kLetters[] = "XIBL";
        static const int16_t kValues[] = {-1, 0, 256, 257};
        for (int k = 0; k < 4; ++k)
            if (first == kLetters[k]) *v = kValues[k];
    } else if (tinList) {
        *v = first == 'G' ? 1 : text[0] && std::toupper(static_cast<unsigned char>(text[1])) == 'I' ? 0 : 2;
    } else if (paintList) {
        // Paint types count from 1: the text of message 668 gives 1 and that of 674 gives 7. The
        // comparison is case-sensitive, so `text` must carry the keyword exactly as the message
        // spells it.
        for (int k = 0; k < MsgPaintCount; ++k)
            if (std::strcmp(text, GetMsg(MsgPaintFirst + k)) == 0) *v = static_cast<int16_t>(k + 1);
    }
    return true;
}

// Components are changed one after another, and a failed prompt may leave `v` half edited. That is
// harmless only because EditOption passes its copy and discards it on false.
bool EditShorts(const OptionEntry& row, int16_t* v) {
    const std::string q = Question(row);
    if (row.type == OPT_SHORT3) {
        static const char* const kAxes[] = {"\nX", "\nY", "\nZ"};
        for (int k = 0; k < 3; ++k) {
            hst_printf("%s", kAxes[k]);
            if (!AskShort(row, q, &v[k])) return false;
        }
        return true;
    }
    const bool trend = Is(row, torder);
    // With ttype 1 torder has a single component to ask for; the second is stored as 0.
    if (trend && ttype == 1) {
        hst_printf("\n ");
        if (!AskShort(row, q, &v[0])) return false;
        v[1] = 0;
        return true;
    }
    PrintMsg(MsgFirstComponent);
    if (!AskShort(row, q, &v[0])) return false;
    // The first answer fills both components, so a 0 ends the edit with (0 0) and no second
    // question. Only torder is still asked for its second component after a 0.
    v[1] = v[0];
    if (!trend && v[0] == 0) return true;
    PrintMsg(MsgSecondComponent);
    if (!trend) v[1] = 0;
    return AskShort(row, q, &v[1]);
}

bool AskDistance(const OptionEntry& row, const std::string& q, double* v) {
    // A stored 0 is shown as "Auto" where the row has that list, the reverse of what RealFromNode
    // does.
    const std::string dflt = *v == 0 && HasAutoList(row) ? "Auto" : RealToTextFixed(*v);
    char keyword[PromptReplySize] = "";
    return GetDistDefault(row.bits, row.keywords, q.c_str(), dflt.c_str(), v, keyword) != PROMPT_FAILED;
}

bool EditReals(const OptionEntry& row, double* v) {
    const std::string q = Question(row);
    switch (row.type) {
    case OPT_REAL: return GetRealDefault(row.bits, q.c_str(), v) == 0;
    case OPT_DISTANCE: return AskDistance(row, q, v);
    case OPT_REAL2:
        PrintMsg(MsgFirstComponent);
        if (!AskDistance(row, q, &v[0])) return false;
        // The first distance becomes the starting value of the second. A 0 applies to both and
        // skips the second question.
        v[1] = v[0];
        if (v[0] == 0) return true;
        PrintMsg(MsgSecondComponent);
        return AskDistance(row, q, &v[1]);
    default:  // three reals
        hst_printf("\nX");
        if (GetRealDefault(row.bits, q.c_str(), &v[0]) != 0) return false;
        // X is the starting value for Y and for Z alike: after X = 2 and Y = 5 the Z question
        // still starts from 2.
        v[1] = v[2] = v[0];
        hst_printf("\nY");
        if (GetRealDefault(row.bits, q.c_str(), &v[1]) != 0) return false;
        hst_printf("\nZ");
        return GetRealDefault(row.bits, q.c_str(), &v[2]) == 0;
    }
}

bool EditWindow(const OptionEntry& row, WindowRecord& w) {
    if (w.mode != 0) {
        // Both drawing calls around the question get the same record, because the mode is changed
        // only after the second one.
        DrawWindowRect(w);
        if (w.mode == 2) PrintMsg(MsgWindowIsMax);
        uint8_t none = 0;
        const int r = GetYesNo(GetMsg(MsgNoWindow), GetMsg(MsgNo), &none);
        DrawWindowRect(w);
        if (r != 0) return false;
        // Only a mode of 0 leads on to the corner prompt. The change is made in the caller's copy,
        // so the stored window is untouched until true is returned.
        if (none) w.mode = 0;
        if (w.mode != 0) return false;  // kept: nothing to store
    }
    double a[3] = {0, 0, 0}, b[3] = {0, 0, 0};
    const int r = GetWindow(a, b, Question(row).c_str());
    // Two picked points make a window of mode 1, and -1 selects the maximum window, mode 2 without
    // corners. Any other result ends the edit with nothing stored.
    if (r == 0) SetWindowRecord(a, b, w, 1);
    else if (r == -1) w = WindowRecord{2, {}};
    else return false;
    return true;
}

bool EditText(const OptionEntry& row, char* text) {
    const char* q = GetMsg(row.prompt);
    // Only rows with the keyword "Clear" can be emptied, by answering "."; for other rows a "." is
    // stored as ordinary text. An empty reply keeps the present text in both cases.
    const bool clear = row.keywords && strcasecmp(row.keywords, "Clear") == 0;
    std::string prompt;
    if (!text[0]) prompt = std::string("\n") + q + ": ";
    else if (clear) prompt = FormatMsg(MsgClearPrompt, q, text);
    else prompt = std::string("\n") + q + " <" + text + ">: ";
    char reply[PromptReplySize] = "";
    if (hst_getstring(0, prompt.c_str(), reply) != RTNORM) return false;
    reply[PromptReplySize - 1] = '\0';
    if (clear && std::strcmp(reply, ".") == 0) text[0] = '\0';
    else if (reply[0]) std::snprintf(text, size_t(row.length) + 1, "%s", reply);
    return true;
}

// `colcont` has its own question; the answer goes into `text`, the option itself keeps its
// value (or the default the question gave an empty one) until the edit is stored.
bool EditContourColoring(char* text) {
    // PromptContourColoring writes straight into colcont. The new value is therefore moved to
    // `text` and the old one put back, so that EditOption stores it like any other edit. `text`
    // needs room for sizeof colcont bytes.
    char before[sizeof colcont];
    std::memcpy(before, colcont, sizeof before);
    if (PromptContourColoring() != 0) return false;
    std::memcpy(text, colcont, sizeof colcont);
    std::memcpy(colcont, before, sizeof before);
    return true;
}

// The prompts see only the union, so one copy in and one copy out serve every type. A new option
// type needs a member here large enough for its OptionValueSize.
void EditOption(const OptionEntry& row) {
    union Copy {
        uint8_t flag;
        int16_t shorts[3];
        int32_t number;
        double reals[3];
        WindowRecord window;
        char text[OptionTextSize];
    } copy;
    const size_t size = OptionValueSize(row);
    std::memcpy(&copy, row.value, size);
    bool done = false;
    switch (row.type) {
    case OPT_FLAG: {
        done = GetYesNo(GetMsg(row.prompt), GetMsg(copy.flag ? MsgYes : MsgNo), &copy.flag) == 0;
        break;
    }
    case OPT_SHORT: done = EditKeywordShort(row, &copy.shorts[0]); break;
    case OPT_SHORT2: case OPT_SHORT3: done = EditShorts(row, copy.shorts); break;
    case OPT_LONG: done = GetLongDefault(row.bits, Question(row).c_str(), &copy.number) == 0; break;
    case OPT_REAL: case OPT_DISTANCE: case OPT_REAL2: case OPT_REAL3: done = EditReals(row, copy.reals); break;
    case OPT_WINDOW: done = EditWindow(row, copy.window); break;
    case OPT_TEXT: done = Is(row, colcont) ? EditContourColoring(copy.text) : EditText(row, copy.text); break;
    default: break;
    }
    if (!done) return;
    unsigned char before[OptionTextSize];
    // The old value is saved just ahead of the store, since AfterChange compares it with what the
    // option holds afterwards.
    std::memcpy(before, row.value, size);
    std::memcpy(row.value, &copy, size);
    AfterChange(row, before);
    // Has to follow the store: the call takes no argument, so the new name must already be in
    // curname.
    if (Is(row, curname)) CurrentFromCurname();
}

// ---- list and files ---------------------------------------------------------------------

void ListOptions() {
    hst_prompt((std::string("\n") + std::string(15, ' ') + VersionText + " Options" + std::string(24, ' ')).c_str());
    hst_prompt((std::string("\n") + std::string(62, '-')).c_str());
    // The table has no count; a row with a null key ends it.
    for (const OptionEntry* row = OptionTable; row->key; ++row) {
        if (Is(*row, &debug) || Is(*row, &oem)) continue;
        char value[OptionTextSize];
        OptionValueText(*row, false, value, sizeof value);
        // Keys are right-aligned in 10 columns and values padded to 22. A longer value is printed
        // whole and pushes its comment to the right.
        hst_printf("\n%10s = %-22s", row->key, value);
        if (!ValueHidesComment(*row, value)) hst_printf("%s", FormatMsg(row->comment).c_str());
    }
}

void OptionsFileCommand(bool write, const hst_resbuf* nameNode) {
    char name[HostPathSize] = "om.ocf";
    // "?" opens the file box, and cancelling it reads or writes nothing. Any other string gets
    // ".ocf" appended, so "site" means site.ocf, and without a string the name stays om.ocf.
    if (IsString(nameNode) && std::strcmp(nameNode->resval.rstring, "?") == 0) {
        const char* title = write ? "Write configuration file:" : "Read Configuration File:";
        if (host_file_box(title, "", "OCF", write ? 5 : 0, name, sizeof name) != 0) return;
    } else if (IsString(nameNode)) {
        std::snprintf(name, sizeof name, "%s.ocf", nameNode->resval.rstring);
    }
    if (write) WriteOptionsFile(name);
    else ReadOptionsFile(name);
}

void EditByKeyword() {
    char reply[PromptReplySize] = "";
    // An empty reply ends the command, and a key that FindOption does not know is passed over
    // without a message.
    if (hst_getstring(0, "\nKeyword: ", reply) != RTNORM || !reply[0]) return;
    reply[PromptReplySize - 1] = '\0';
    if (const OptionEntry* row = FindOption(reply)) EditOption(*row);
}

}  // namespace

OM_EXPORT int omopt(void) {
    // Sets nil as the result for every path below; only "get" with a known key replaces it.
    hst_retnil();
    const hst_resbuf* args = hst_getargs();
    if (!args) {
        EditByKeyword();
        return RTNORM;
    }
    // A first argument that is not a string lists the options, just as "?" does.
    if (!IsString(args) || std::strcmp(args->resval.rstring, "?") == 0) {
        ListOptions();
        return RTNORM;
    }
    const char* word = args->resval.rstring;
    // The command words are tested before the option keys, so an option whose key was one of them
    // could not be reached through this function.
    if (strcasecmp(word, "get") == 0) {
        const OptionEntry* row = IsString(args->rbnext) ? FindOption(args->rbnext->resval.rstring) : nullptr;
        if (row) ReturnOption(*row);
    } else if (strcasecmp(word, "reset") == 0) {
        ResetOptions();
    } else if (strcasecmp(word, "read") == 0 || strcasecmp(word, "write") == 0) {
        OptionsFileCommand(strcasecmp(word, "write") == 0, args->rbnext);
    } else if (const OptionEntry* row = FindOption(word)) {
        // A key followed by a value sets the option without prompting; a key alone starts the
        // interactive edit.
        if (args->rbnext) SetFromLisp(*row, args->rbnext);
        else EditOption(*row);
    }
    return RTNORM;
}
