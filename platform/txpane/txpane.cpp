// txpane: a small application of the host that draws texts with a coarse stroke font.
//
// It registers the LISP function "TXT", called with
//   (code justification point1 point2 height angle text)
//   code        colour (>= -1): the strokes are drawn as temporary vectors in that colour;
//               -2: the result is the text's box as two 3D points (lower left, upper right);
//               -3: the result is the strokes, each as (LIST BEGIN, 3D point, 3D point, LIST END)
//   justification  L C R M, TL TC TR ML MC MR BL BC BR, A (aligned: the text fills point1 to
//               point2, height to match) or F (fit: fills point1 to point2 at the given height)
//   point1, point2 3D points or nil; height; angle in radians (ignored by A and F); text or nil.
//
// Glyphs live on a grid 4 units wide and 6 high (the height of capitals); letters advance by
// 6 units; lower-case letters are drawn as capitals and characters without a glyph as blanks.
#include <cctype>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "host/hst.h"

#define TXPANE_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

// Strokes of a glyph: polylines separated by blanks, each point two digits "xy".
struct Glyph {
    char c;
    const char* strokes;
};
constexpr Glyph kFont[] = {
    {'0', "0040460600 0046"}, {'1', "152620 1030"},     {'2', "0646430040"},
    {'3', "06464000 1343"},   {'4', "060343 3630"},     {'5', "460603434000"},
    {'6', "460600404303"},    {'7', "064610"},          {'8', "0040460600 0343"},
    {'9', "430306464000"},    {'A', "002640 1333"},     {'B', "00063645443303 3342413000"},
    {'C', "46060040"},        {'D', "00063645413000"},  {'E', "46060040 0333"},
    {'F', "460600 0333"},     {'G', "460600404323"},    {'H', "0006 4640 0343"},
    {'I', "1636 2620 1030"},  {'J', "46400002"},        {'K', "0006 460340"},
    {'L', "060040"},          {'M', "0006244640"},      {'N', "00064046"},
    {'O', "0040460600"},      {'P', "0006464303"},      {'Q', "0040460600 2240"},
    {'R', "0006464303 0340"}, {'S', "460603434000"},    {'T', "0646 2620"},
    {'U', "06004046"},        {'V', "062046"},          {'W', "0610233046"},
    {'X', "0046 0640"},       {'Y', "062346 2320"},     {'Z', "06460040"},
    {'.', "2021"},            {'-', "1333"},            {'+', "1333 2224"},
    {':', "2021 2425"},
};
constexpr double kCapital = 6.0, kAdvance = 6.0, kGlyphWidth = 4.0;

// Horizontal and vertical share of the text box that lies left of / below the point.
struct Justification {
    const char* name;
    double across, up;
};
constexpr Justification kJustifications[] = {
    {"L", 0, 0},    {"C", 0.5, 0},   {"R", 1, 0},    {"M", 0.5, 0.5}, {"TL", 0, 1},
    {"TC", 0.5, 1}, {"TR", 1, 1},    {"ML", 0, 0.5}, {"MC", 0.5, 0.5}, {"MR", 1, 0.5},
    {"BL", 0, 0},   {"BC", 0.5, 0},  {"BR", 1, 0},
};

struct Segment {
    double a[2], b[2];  // font units, text start at the origin
};

const char* StrokesOf(char c) {
    char upper = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    for (const Glyph& glyph : kFont) {
        if (glyph.c == upper) return glyph.strokes;
    }
    return "";
}

std::vector<Segment> Strokes(const std::string& text) {
    std::vector<Segment> segments;
    for (size_t i = 0; i < text.size(); ++i) {
        double left = static_cast<double>(i) * kAdvance;
        const char* s = StrokesOf(text[i]);
        for (size_t k = 0; s[k];) {
            if (s[k] == ' ') {
                ++k;
                continue;
            }
            for (; s[k + 2] && s[k + 2] != ' '; k += 2)
                segments.push_back({{left + (s[k] - '0'), static_cast<double>(s[k + 1] - '0')},
                                    {left + (s[k + 2] - '0'), static_cast<double>(s[k + 3] - '0')}});
            k += 2;
        }
    }
    return segments;
}

// Maps font units to drawing coordinates.
struct Placement {
    double base[3] = {0, 0, 0};
    double offset[2] = {0, 0};  // font units added before scaling
    double scale[2] = {1, 1};
    double angle = 0;

    void Map(const double* unit, double* out) const {
        double u = (unit[0] + offset[0]) * scale[0], v = (unit[1] + offset[1]) * scale[1];
        out[0] = base[0] + u * std::cos(angle) - v * std::sin(angle);
        out[1] = base[1] + u * std::sin(angle) + v * std::cos(angle);
        out[2] = base[2];
    }
};

struct Call {
    int code = 0;
    std::string justification = "L", text;
    bool hasFirst = false, hasSecond = false;
    double first[3] = {0, 0, 0}, second[3] = {0, 0, 0};
    double height = 1.0, angle = 0;
};

bool Number(const hst_resbuf* node, double& value) {
    if (!node) return false;
    if (node->restype == RTREAL || node->restype == RTANG) value = node->resval.rreal;
    else if (node->restype == RTSHORT) value = node->resval.rint;
    else if (node->restype == RTLONG) value = node->resval.rlong;
    else return false;
    return true;
}

bool Point(const hst_resbuf* node, bool& present, double* point) {
    if (!node) return false;
    present = node->restype == RT3DPOINT || node->restype == RTPOINT;
    if (present) {
        std::memcpy(point, node->resval.rpoint, 3 * sizeof(double));
        if (node->restype == RTPOINT) point[2] = 0;
    }
    return present || node->restype == RTNIL;
}

bool Text(const hst_resbuf* node, std::string& text) {
    if (!node) return false;
    if (node->restype == RTSTR) text = node->resval.rstring ? node->resval.rstring : "";
    return node->restype == RTSTR || node->restype == RTNIL;
}

// Reads the seven arguments; false when one is missing or of the wrong type.
bool ReadCall(const hst_resbuf* node, Call& call) {
    double code = 0;
    if (!Number(node, code)) return false;
    call.code = static_cast<int>(code);
    node = node->rbnext;
    if (!Text(node, call.justification)) return false;
    for (char& c : call.justification) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    node = node->rbnext;
    if (!Point(node, call.hasFirst, call.first)) return false;
    node = node->rbnext;
    if (!Point(node, call.hasSecond, call.second)) return false;
    node = node->rbnext;
    if (!Number(node, call.height)) return false;
    node = node->rbnext;
    if (!Number(node, call.angle)) return false;
    return Text(node->rbnext, call.text);
}

Placement Place(const Call& call, double width) {
    Placement place;
    std::memcpy(place.base, call.first, sizeof place.base);
    double size = call.height > 0 ? call.height / kCapital : 1.0 / kCapital;
    place.scale[0] = place.scale[1] = size;
    place.angle = call.angle;
    bool twoPoints = call.hasFirst && call.hasSecond && width > 0;
    if (twoPoints && (call.justification == "A" || call.justification == "F")) {
        double dx = call.second[0] - call.first[0], dy = call.second[1] - call.first[1];
        double length = std::hypot(dx, dy);
        if (length > 0) {
            place.angle = std::atan2(dy, dx);
            place.scale[0] = length / width;
            if (call.justification == "A") place.scale[1] = place.scale[0];
        }
        return place;
    }
    for (const Justification& j : kJustifications) {
        if (call.justification == j.name) {
            place.offset[0] = -j.across * width;
            place.offset[1] = -j.up * kCapital;
        }
    }
    return place;
}

void Append(hst_resbuf*& head, hst_resbuf*& tail, int type, const double* point = nullptr) {
    hst_resbuf* node = hst_newrb(type);
    if (!node) return;
    if (point) std::memcpy(node->resval.rpoint, point, 3 * sizeof(double));
    (head ? tail->rbnext : head) = node;
    tail = node;
}

void Return(hst_resbuf* list) {
    if (!list) {
        hst_retnil();
        return;
    }
    hst_retlist(list);
    hst_relrb(list);
}

}  // namespace

// LISP "TXT": see the head of this file.
TXPANE_EXPORT int txpane_txt(void) {
    Call call;
    if (!ReadCall(hst_getargs(), call)) {
        hst_printf("\nTXT: bad arguments.");
        hst_retnil();
        return RTERROR;
    }
    std::vector<Segment> segments = Strokes(call.text);
    double width = call.text.empty() ? 0 : static_cast<double>(call.text.size()) * kAdvance -
                                               (kAdvance - kGlyphWidth);
    Placement place = Place(call, width);
    hst_resbuf *head = nullptr, *tail = nullptr;
    double a[3], b[3];
    if (call.code >= -1) {
        for (const Segment& s : segments) {
            place.Map(s.a, a);
            place.Map(s.b, b);
            hst_grdraw(a, b, call.code, 0);
        }
        hst_retvoid();
    } else if (call.code == -3) {
        for (const Segment& s : segments) {
            place.Map(s.a, a);
            place.Map(s.b, b);
            Append(head, tail, RTLB);
            Append(head, tail, RT3DPOINT, a);
            Append(head, tail, RT3DPOINT, b);
            Append(head, tail, RTLE);
        }
        Return(head);
    } else if (call.code == -2) {
        const double lowerLeft[2] = {0, 0}, upperRight[2] = {width, kCapital};
        place.Map(lowerLeft, a);
        place.Map(upperRight, b);
        Append(head, tail, RT3DPOINT, a);
        Append(head, tail, RT3DPOINT, b);
        Return(head);
    } else {
        hst_retnil();
    }
    return RTNORM;
}

TXPANE_EXPORT int hst_app_init(void) { return hst_register("TXT", "txpane_txt") == RTNORM ? 1 : 0; }

TXPANE_EXPORT int hst_app_exit(void) { return 0; }
