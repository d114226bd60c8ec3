// Small makers of drawing entities and table records (texts, lines, layers), the text
// style's fixed height, and the call of the text application "txpane", which turns a text
// into vectors.
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "host/winui.h"
#include "ormesa/args.h"
#include "ormesa/dialogs.h"
#include "ormesa/messages.h"
#include "ormesa/numbers.h"

namespace {

// This number and those of the other message constants are keys into the message texts. `%s` takes
// one text argument, so the PrintMsg call must pass one.
constexpr int MsgTxpaneMissing = 1162;  // "%s" the file of the text application
constexpr double kDegreesToRadians = 0.017453292519943295;

// A host variable's text into `out` (of `size` bytes); false when it cannot be read.
bool GetTextVar(const char* name, char* out, size_t size) {
    hst_resbuf value{};
    if (hst_getvar(name, &value) != RTNORM) return false;
    // A variable of another type counts as unreadable, because only an RTSTR value holds a string
    // pointer in the union.
    if (value.restype != RTSTR || !value.resval.rstring) return false;
    std::snprintf(out, size, "%s", value.resval.rstring);
    // The host allocated this string, so it is given back here, after the copy. A text longer than
    // `size` - 1 is cut, and on failure `out` keeps what it held, which is why callers clear their
    // buffers first.
    hst_strfree(value.resval.rstring);
    return true;
}

// Justification codes by the first character of a text (upper-cased); 0 for anything else.
int JustifyCode(const char* text, const char* letters) {
    // The test for an empty text is needed because strchr also finds the terminating zero: without
    // it "" would give the length of `letters`, 6 for "?CRAMF", instead of 0.
    if (!text || !*text) return 0;
    const char* at = std::strchr(letters, std::toupper(static_cast<unsigned char>(*text)));
    // The position of the letter is the code. With "?CRAMF", "Right" gives 2 and "middle" gives 4,
    // while "Left" is not found and gives 0; the "?" only fills place 0.
    return at ? static_cast<int>(at - letters) : 0;
}

// One change of a layer record: group `code` set to `value`. A refused change is shown.
bool ModifyLayer(const char* name, int code, int value) {
    hst_resbuf* change = hst_buildlist(RTDXF0, "LAYER", 2, name, code, value, 0);
    bool done = change && hst_tblmod(change) == RTNORM;
    // The list is released whether or not the host took the change; `done` was worked out before.
    hst_relrb(change);
    if (!done) MessageBoxA(nullptr, "Error modifying the layer table.", nullptr, MB_ICONEXCLAMATION);
    return done;
}

// A new node of `type` appended behind `last`; null (after the out-of-memory line) on failure.
hst_resbuf* Append(hst_resbuf*& head, hst_resbuf*& last, int type) {
    // `head` and `last` must both start null. The first node becomes the head and later ones hang
    // behind `last`, which is read only once a head exists.
    hst_resbuf* node = hst_newrb(type);
    if (!node) return nullptr;
    (head ? last->rbnext : head) = node;
    last = node;
    return node;
}

// A host-allocated copy of a text in a new STRING node.
bool AppendText(hst_resbuf*& head, hst_resbuf*& last, const char* text) {
    hst_resbuf* node = Append(head, last, RTSTR);
    if (!node) return false;
    // The node is already linked at this point, so if the string cannot be allocated the caller
    // still frees it through `head`. The extra byte holds the terminating zero.
    node->resval.rstring = hst_strmalloc(static_cast<int>(std::strlen(text)) + 1);
    if (!node->resval.rstring) return false;
    std::strcpy(node->resval.rstring, text);
    return true;
}

bool AppendPointOrNil(hst_resbuf*& head, hst_resbuf*& last, const double* point) {
    // A null point still takes its place in the list as nil, because the arguments are told apart
    // by position.
    hst_resbuf* node = Append(head, last, point ? RT3DPOINT : RTNIL);
    if (node && point) std::memcpy(node->resval.rpoint, point, sizeof node->resval.rpoint);
    return node != nullptr;
}

bool AppendReal(hst_resbuf*& head, hst_resbuf*& last, double value) {
    hst_resbuf* node = Append(head, last, RTREAL);
    if (node) node->resval.rreal = value;
    return node != nullptr;
}

// The argument list of "TXT"; null after the out-of-memory line.
hst_resbuf* TxpaneArguments(int code, const char* justify, const double* first,
                            const double* second, double height, double angle,
                            const char* text) {
    hst_resbuf *head = nullptr, *last = nullptr;
    // The application's function name comes first, then code, justification, two points, height,
    // angle and text, in this fixed order. Each step runs only if the one before it succeeded.
    bool ok = AppendText(head, last, "TXT");
    hst_resbuf* codeNode = ok ? Append(head, last, RTSHORT) : nullptr;
    if (codeNode) codeNode->resval.rint = static_cast<int16_t>(code);
    // The angle comes in degrees and is passed on in radians, so 90 becomes about 1.5708. A null
    // `justify` becomes "L", and a null `text` becomes nil.
    ok = codeNode && AppendText(head, last, justify ? justify : "L") &&
         AppendPointOrNil(head, last, first) && AppendPointOrNil(head, last, second) &&
         AppendReal(head, last, height) && AppendReal(head, last, angle * M_PI / 180.0) &&
         (text ? AppendText(head, last, text) : Append(head, last, RTNIL) != nullptr);
    if (ok) return head;
    ReportNoMemory();
    // Whatever was appended before the failure hangs on `head`, so one release frees the partial
    // list.
    hst_relrb(head);
    return nullptr;
}

}  // namespace

hst_resbuf* InvokeTxpane(int code, const char* justify, const double* first,
                         const double* second, double height, double angle, const char* text) {
    // The same argument list serves both tries, so it is released only after the second one.
    hst_resbuf* args = TxpaneArguments(code, justify, first, second, height, angle, text);
    if (!args) return nullptr;
    hst_resbuf* result = nullptr;
    // A refused call is taken to mean that the application is not loaded yet: it is looked up,
    // loaded and called once more. The message appears only when finding or loading fails, not
    // when the second call is refused.
    if (hst_invoke(args, &result) != RTNORM) {
        result = nullptr;
        char path[260] = {};
        if (hst_findfile("txpane.dll", path) != RTNORM || hst_xload(path) != RTNORM)
            PrintMsg(MsgTxpaneMissing, "txpane.dll");
        else if (hst_invoke(args, &result) != RTNORM)
            result = nullptr;
    }
    hst_relrb(args);
    // Only codes -2 and -3 hand the result list to the caller, who must release it. For other
    // codes it is released here and null is returned, so null does not mean failure there.
    if (code == -2 || code == -3) return result;
    hst_relrb(result);
    return nullptr;
}

void DrawColorSwatch(int color, const char* justify, int x, int y, int16_t height, double angle,
                     const char* text) {
    const double at[3] = {static_cast<double>(x), static_cast<double>(y), 0};
    // Code -3 makes the result ours to release. If the call gives null, the loop below does not
    // run and nothing is drawn.
    hst_resbuf* strokes = InvokeTxpane(-3, justify, at, nullptr, height, angle, text);
    const hst_resbuf* from = nullptr;
    for (const hst_resbuf* n = strokes; n; n = n->rbnext) {
        // Points are taken in pairs, each pair being one stroke. Other nodes are passed over
        // without breaking a pair, and a last point without a partner draws nothing.
        if (n->restype != RT3DPOINT) continue;
        if (!from) {
            from = n;
            continue;
        }
        const double* a = from->resval.rpoint;
        const double* b = n->resval.rpoint;
        // Image tiles count y downwards while the strokes count it upwards, so y is mirrored about
        // the base point: with `y` = 100 a stroke point at 107 is drawn at 93.
        Dlg_ImageVector(static_cast<int>(std::lround(a[0])), static_cast<int>(std::lround(2.0 * y - a[1])),
                        static_cast<int>(std::lround(b[0])), static_cast<int>(std::lround(2.0 * y - b[1])), color);
        from = nullptr;
    }
    hst_relrb(strokes);
}

void DrawTileText(int color, const char* justify, int x, int y, int16_t height, const char* text) {
    DrawColorSwatch(color, justify, x, y, height, 0, text);
}

void om_text(const char* text, const char* style, double* point, double height,
             double rotation, const char* hjust, const char* vjust) {
    // This writes into the caller's array, so the caller's own elevation is lost. MakeTextAt
    // leaves the point untouched and keeps its z.
    point[2] = 0;
    MakeTextAt(text, style, point, height, rotation, hjust, vjust);
}

void MakeTextAt(const char* text, const char* style, const double* point, double height,
                double rotation, const char* hjust, const char* vjust) {
    // Height 0 asks for the drawing's current text size, and 1.0 stands in if that is 0 too.
    if (height == 0) {
        hst_resbuf size{};
        if (hst_getvar("TEXTSIZE", &size) != RTNORM) {
            hst_alert("Error getting TEXTSIZE system variable!");
            return;
        }
        height = size.resval.rreal == 0 ? 1.0 : size.resval.rreal;
    }
    // `style` may be pointed at `styleName` below, so this buffer must live until the list is
    // built.
    char styleName[256] = {}, layer[256] = {};
    if (!style) {
        if (!GetTextVar("TEXTSTYLE", styleName, sizeof styleName)) {
            hst_alert("Error getting TEXTSTYLE system variable!");
            return;
        }
        style = styleName;
    }
    // Unlike size and style, an unreadable current layer does not stop the text: it goes on layer
    // "0".
    if (!GetTextVar("CLAYER", layer, sizeof layer)) std::strcpy(layer, "0");
    const double angle = rotation * kDegreesToRadians;  // the drawing keeps angles in radians
    // Horizontal codes run from 0 to 5. Vertically "B" gives 0, "O" 1, "M" 2 and "T" 3, so "B" and
    // a null text come out the same.
    int h = JustifyCode(hjust, "?CRAMF");
    int v = JustifyCode(vjust, "BOMT");
    hst_resbuf* list =
        v ? hst_buildlist(RTDXF0, "TEXT", 1, text, 7, style, 8, layer, 10, point, 40, height, 50,
                          angle, 72, h, 11, point, 73, v, 0)
          : hst_buildlist(RTDXF0, "TEXT", 1, text, 7, style, 8, layer, 10, point, 40, height, 50,
                          angle, 72, h, 0);
    if (!list) {
        hst_alert("Error creating text resbuf in om_text.");
        return;
    }
    if (hst_entmake(list) != RTNORM) hst_alert("Error creating text entity in om_text.");
    hst_relrb(list);
}

void MakeLine(const double* a, const double* b) {
    hst_resbuf* list = hst_buildlist(RTDXF0, "LINE", 10, a, 11, b, 0);
    if (list) hst_entmake(list);
    hst_relrb(list);
}

int setlayer(const char* name, int makeCurrent, int firstFlag, int secondFlag, int color) {
    // An empty name changes nothing and still counts as success.
    if (!name || !*name) return 0;
    hst_resbuf* record = hst_tblsearch("LAYER", name, 0);
    bool ok = true;
    if (record) {
        const hst_resbuf* flags = FindResbuf(record, 70);
        // `flags` points into `record`, so the frozen bit is read before the record is released.
        bool frozen = flags && (flags->resval.rint & 1);
        hst_relrb(record);
        if (frozen && secondFlag) ok = ModifyLayer(name, 70, 0);
    } else {
        hst_resbuf* make = hst_buildlist(RTDXF0, "LAYER", 2, name, 70, 0, 0);
        bool made = make && hst_tblmake(make) == RTNORM;
        hst_relrb(make);
        if (!made) {
            MessageBoxA(nullptr, "Error creating layer in setlayer().", nullptr, MB_ICONEXCLAMATION);
            return 1;
        }
    }
    // Each call stands before `&& ok`, so one refused change does not skip the later ones, yet a
    // single refusal still makes the result 1.
    ok = ModifyLayer(name, 70, firstFlag ? 0 : 1) && ok;
    // Colour 0 means that the layer keeps the colour it has.
    if (color != 0) ok = ModifyLayer(name, 62, color) && ok;
    ok = ModifyLayer(name, 70, secondFlag ? 0 : 1) && ok;
    // The layer is looked up again so that CLAYER is set only to a layer that exists.
    if (makeCurrent && (record = hst_tblsearch("LAYER", name, 0)) != nullptr) {
        hst_relrb(record);
        hst_resbuf value{};
        value.restype = RTSTR;
        value.resval.rstring = const_cast<char*>(name);
        hst_setvar("CLAYER", &value);
    }
    return ok ? 0 : 1;
}

int GetTextStyleHeight(double* height, char* style) {
    char name[StyleNameSize] = {};
    if (!GetTextVar("TEXTSTYLE", name, sizeof name)) return 1;
    hst_resbuf* record = hst_tblsearch("STYLE", name, 0);
    if (!record) return 1;
    const hst_resbuf* styleName = FindResbuf(record, 2);
    const hst_resbuf* fixed = FindResbuf(record, 40);
    if (style)
        std::snprintf(style, StyleNameSize, "%s",
                      styleName && styleName->resval.rstring ? styleName->resval.rstring : name);
    // The result is 0 only for a style with a fixed height above zero. For a style of height 0,
    // `*height` becomes 0 and the result is 1; without group 40 `*height` is not touched.
    bool positive = fixed && fixed->resval.rreal > 0;
    if (fixed) *height = fixed->resval.rreal;
    hst_relrb(record);
    return positive ? 0 : 1;
}
