// Readers of LISP arguments: one node of the host's argument chain into one value, with
// the add-on's common reports for a missing argument or a wrong type.
#include "ormesa/args.h"

#include <cmath>
#include <cstdlib>
#include <algorithm>
#include <cstring>
#include <limits>

#include "ormesa/messages.h"

namespace {

// Each int reader checks for a null node, switches on the node's restype, and either stores a
// converted value and returns 0 or prints a message and returns -1 with the output untouched. The
// numeric readers convert between shorts, longs, reals, angles and text, so a caller gets its type
// from whichever number the LISP side passed. The readers don't advance the chain; callers step
// through rbnext themselves, or use AfterPointArgument where a point may span several nodes.
enum : int { MsgMissingArgument = 146, MsgMissingPoint = 147, MsgMissingSelSet = 220,
             MsgWrongType = 214 };

struct TypeNameRow {
    int type;
    const char* name;
};
constexpr TypeNameRow TypeNames[] = {
    {RTNONE, "NONE"},       {RTREAL, "REAL"},       {RTPOINT, "2D POINT"},
    {RTSHORT, "SHORT"},     {RTANG, "ANGLE"},       {RTSTR, "STRING"},
    {RTENAME, "ENAME"},     {RTPICKS, "PICKS"},     {RTORINT, "ORINT"},
    {RT3DPOINT, "3D POINT"}, {RTLONG, "LONG"},      {RTVOID, "VOID"},
    {RTLB, "LIST BEGIN"},   {RTLE, "LIST END"},     {RTDOTE, "DOTTED PAIR"},
    {RTNIL, "NIL"},
};

// Truncates toward zero and clamps to the range of T (NaN gives 0).
template <class T>
T TruncateClamped(double v) {
    // NaN fails both range tests below and would reach the cast, which is undefined for it.
    if (std::isnan(v)) return 0;
    constexpr double lo = std::numeric_limits<T>::min(), hi = std::numeric_limits<T>::max();
    // The limits are tested before the cast because converting an out-of-range double is
    // undefined. For int16_t, 40000.0 gives 32767 and -3.9 gives -3.
    if (v <= lo) return std::numeric_limits<T>::min();
    if (v >= hi) return std::numeric_limits<T>::max();
    return static_cast<T>(v);
}

// The leading integer of a text (as strtol reads it, 0 for none), clamped to T.
template <class T>
T LeadingInteger(const char* text) {
    if (!text) return 0;
    // strtoll saturates on overflow, so even an overlong digit string ends at a limit of T;
    // "12abc" gives 12.
    const long long v = std::strtoll(text, nullptr, 10);
    if (v < std::numeric_limits<T>::min()) return std::numeric_limits<T>::min();
    if (v > std::numeric_limits<T>::max()) return std::numeric_limits<T>::max();
    return static_cast<T>(v);
}

bool IsNumber(int type) {
    return type == RTSHORT || type == RTREAL || type == RTANG || type == RTLONG;
}

// Call only after IsNumber has accepted the type: the default branch reads rreal, which holds the
// value for RTREAL and RTANG only.
double NumberOf(const hst_resbuf* node) {
    switch (node->restype) {
    case RTSHORT: return node->resval.rint;
    case RTLONG: return node->resval.rlong;
    default: return node->resval.rreal;
    }
}

int Missing(int message) {
    PrintMsg(message);
    return -1;
}

}  // namespace

const char* ResultTypeName(int type) {
    for (const TypeNameRow& row : TypeNames)
        if (row.type == type) return row.name;
    // An unlisted type gives an empty text rather than null, so the result can go straight into
    // the message.
    return "";
}

int ArgTypeError(int type, const char* expected) {
    PrintMsg(MsgWrongType, ResultTypeName(type), expected);
    return -1;
}

int ArgShort(const hst_resbuf* node, int16_t* value) {
    if (!node) return Missing(MsgMissingArgument);
    switch (node->restype) {
    case RTSHORT: *value = node->resval.rint; return 0;
    case RTREAL:
    case RTANG: *value = TruncateClamped<int16_t>(node->resval.rreal); return 0;
    // A long keeps its low 16 bits instead of being clamped as a real is: 70000 becomes 4464,
    // while 70000.0 becomes 32767.
    case RTLONG:
        *value = static_cast<int16_t>(static_cast<uint16_t>(node->resval.rlong & 0xFFFF));
        return 0;
    case RTSTR: *value = LeadingInteger<int16_t>(node->resval.rstring); return 0;
    default: return ArgTypeError(node->restype, "short");
    }
}

int ArgLong(const hst_resbuf* node, int32_t* value) {
    if (!node) return Missing(MsgMissingArgument);
    switch (node->restype) {
    case RTLONG: *value = node->resval.rlong; return 0;
    case RTSHORT: *value = node->resval.rint; return 0;
    case RTREAL:
    case RTANG: *value = TruncateClamped<int32_t>(node->resval.rreal); return 0;
    case RTSTR: *value = LeadingInteger<int32_t>(node->resval.rstring); return 0;
    default: return ArgTypeError(node->restype, "long");
    }
}

int ArgReal(const hst_resbuf* node, double* value) {
    if (!node) return Missing(MsgMissingArgument);
    if (IsNumber(node->restype)) {
        *value = NumberOf(node);
        return 0;
    }
    // Text without a leading number reads as 0 and still counts as success.
    if (node->restype == RTSTR) {
        *value = node->resval.rstring ? std::strtod(node->resval.rstring, nullptr) : 0.0;
        return 0;
    }
    return ArgTypeError(node->restype, "double");
}

// Takes a point node, or up to three consecutive number nodes. With fewer than three numbers the
// remaining coordinates keep the caller's values, so preset them.
int ArgPoint(const hst_resbuf* node, double* point) {
    if (!node) return Missing(MsgMissingPoint);
    if (node->restype == RTPOINT || node->restype == RT3DPOINT) {
        std::memcpy(point, node->resval.rpoint, 3 * sizeof(double));
        return 0;
    }
    if (!IsNumber(node->restype)) return ArgTypeError(node->restype, "point");
    for (int i = 0; i < 3 && node && IsNumber(node->restype); ++i, node = node->rbnext)
        point[i] = NumberOf(node);
    return 0;
}

// Must consume the same nodes as ArgPoint. For 1.0, 2.0, "a" it returns the "a" node; a node that
// is neither point nor number is returned itself.
const hst_resbuf* AfterPointArgument(const hst_resbuf* node) {
    if (!node) return nullptr;
    if (node->restype == RTPOINT || node->restype == RT3DPOINT) return node->rbnext;
    for (int i = 0; i < 3 && node && IsNumber(node->restype); ++i) node = node->rbnext;
    return node;
}

// A missing node returns -1 without a message, unlike the other readers. Longer text is cut
// without notice, so a caller that needs it whole must compare lengths; size must be at least 1.
int ArgString(const hst_resbuf* node, char* buffer, size_t size) {
    if (!node) return -1;
    if (node->restype != RTSTR) return ArgTypeError(node->restype, "string");
    const char* text = node->resval.rstring ? node->resval.rstring : "";
    const size_t n = std::min(std::strlen(text), size - 1);
    std::memcpy(buffer, text, n);
    buffer[n] = '\0';
    return 0;
}

int ArgSelSet(const hst_resbuf* node, hst_name set) {
    if (!node) return Missing(MsgMissingSelSet);
    if (node->restype != RTPICKS && node->restype != RTENAME)
        return ArgTypeError(node->restype, "selection set");
    set[0] = node->resval.rlname[0];
    set[1] = node->resval.rlname[1];
    return 0;
}

const hst_resbuf* FindResbuf(const hst_resbuf* first, int type) {
    for (const hst_resbuf* n = first; n; n = n->rbnext)
        if (n->restype == type) return n;
    return nullptr;
}

hst_resbuf* FindResbuf(hst_resbuf* first, int type) {
    // The cast to const selects the other overload; without it this function would call itself.
    return const_cast<hst_resbuf*>(FindResbuf(static_cast<const hst_resbuf*>(first), type));
}

bool ArgPlanPosition(const hst_resbuf* args, double* point) {
    constexpr int MsgBadY = 154, MsgBadX = 155;
    if (ArgReal(args, &point[0]) != 0) {
        PrintMsg(MsgBadX);
        return false;
    }
    // args can't be null here, since ArgReal would have failed on it above. If y fails, point[0]
    // has already been overwritten.
    if (ArgReal(args->rbnext, &point[1]) != 0) {
        PrintMsg(MsgBadY);
        return false;
    }
    return true;
}
