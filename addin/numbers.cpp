// Number texts, number scanning, surface-name checking and small utilities.
//
// Exponent forms are the C library's ("1e+06", two exponent digits at least).
#include "ormesa/numbers.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>

#include "host/hst.h"
#include "ormesa/args.h"
#include "ormesa/messages.h"

namespace {

enum : int { MsgInvalidChar = 255, MsgNullName = 369, MsgEmptyName = 370,
             MsgLongName = 371, MsgNoMemory = 196 };
constexpr size_t MaxNameLength = 31;

// A ring of 8 texts; each buffer holds the longest "%f" of a double.
constexpr size_t RingTextSize = 330;
// Take hands out the eight buffers in turn, so a returned text stays valid until the eighth later
// Take on the same ring overwrites it; a text that must last longer has to be copied.
struct TextRing {
    char text[8][RingTextSize];
    int next = 0;
    char* Take() {
        char* t = text[next];
        next = (next + 1) % 8;
        return t;
    }
};
TextRing TextRingPlain, TextRingFixed, TextRingDrawing;

// Removes trailing "0" characters after a "."; `dropPoint` then removes a trailing "." too.
void TrimZeros(char* text, bool dropPoint) {
    // Without a point the zeros are significant: "100" must not become "1".
    if (!std::strchr(text, '.')) return;
    size_t n = std::strlen(text);
    while (n > 0 && text[n - 1] == '0') text[--n] = '\0';
    if (dropPoint && n > 0 && text[n - 1] == '.') text[n - 1] = '\0';
}

// `buffer` must hold RingTextSize characters. The longest text, a sign, 309 digits, a point and
// six decimals, takes 318 with its NUL.
void FormatTrimmedFixed(char* buffer, double value) {
    std::snprintf(buffer, RingTextSize, "%f", value);
    TrimZeros(buffer, true);
}

// Fixed decimals from 0.001 to below a million, "%g" outside: 1234.5 gives "1234.5", 2500000 gives
// "2.5e+06". A negative zero becomes "0", and a NaN fails the range test and ends in "%g".
void FormatPlain(char* buffer, double value) {
    const double a = std::fabs(value);
    if (value == 0.0)
        std::snprintf(buffer, RingTextSize, "0");
    else if (a >= 0.001 && a < 1e6)
        FormatTrimmedFixed(buffer, value);
    else
        std::snprintf(buffer, RingTextSize, "%g", value);
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsSign(char c) { return c == '+' || c == '-'; }

bool ValidNameChar(char c) {
    return IsDigit(c) || (c >= 'A' && c <= 'Z') || c == '-' || c == '_' || c == '$';
}

}  // namespace

// A negative "*" precision would mean six decimals to printf, so it is raised to 0 here.
void FormatFixed(char* buffer, size_t size, double value, int precision) {
    std::snprintf(buffer, size, "%.*f", precision < 0 ? 0 : precision, value);
}

void FormatExp(char* buffer, size_t size, double value, int precision) {
    std::snprintf(buffer, size, "%.*e", precision < 0 ? 0 : precision, value);
}

const char* RealToText(double value) {
    char* t = TextRingPlain.Take();
    FormatPlain(t, value);
    return t;
}

const char* RealToTextFixed(double value) {
    char* t = TextRingFixed.Take();
    if (value == 0.0)
        std::snprintf(t, RingTextSize, "0");
    else
        FormatTrimmedFixed(t, value);
    return t;
}

const char* RealToDrawingText(double value) {
    char* t = TextRingDrawing.Take();
    char drawing[RingTextSize] = "";
    // The value goes through the host's text and back, so the result has only the digits that text
    // shows. atof reads the leading number alone; a text that starts with none gives "0.0".
    hst_rtos(value, -1, -1, drawing);
    drawing[RingTextSize - 1] = '\0';
    const double back = std::atof(drawing);
    if (back == 0.0)
        std::snprintf(t, RingTextSize, "0.0");
    else
        FormatPlain(t, back);
    return t;
}

void RealToTile(char* buffer, size_t size, double value) {
    const double a = std::fabs(value);
    if (value == 0.0)
        FormatFixed(buffer, size, value, 6);
    else if (a >= 1e-6 && a <= 1e6)
        FormatFixed(buffer, size, value, 4);
    else
        FormatExp(buffer, size, value, 4);
}

void RealToTilePrec(char* buffer, size_t size, double value, int precision) {
    const double a = std::fabs(value);
    if (value == 0.0)
        FormatFixed(buffer, size, value, 0);
    else if (a > 1e9 || a < 1e-8)
        FormatExp(buffer, size, value, precision);
    else
        FormatFixed(buffer, size, value, precision);
}

void RealToLuprecText(char* buffer, size_t size, double value) {
    hst_resbuf node{};
    const int precision = hst_getvar("LUPREC", &node) == RTNORM ? node.resval.rint : 4;
    const double a = std::fabs(value);
    if (value == 0.0)
        FormatFixed(buffer, size, value, precision);
    else if (a > 1e9 || a < 0.001)
        FormatExp(buffer, size, value, precision);
    else
        FormatFixed(buffer, size, value, precision);
}

void RealToTextMaxPrec(char* buffer, size_t size, double value) {
    if (!buffer) return;
    const double a = std::fabs(value);
    if (value == 0.0) {
        FormatFixed(buffer, size, value, 0);
    } else if (a >= 1e-5 && a < 1e6) {
        FormatFixed(buffer, size, value, 14);
        // The point is kept: 2 becomes "2.", not "2".
        TrimZeros(buffer, false);
    } else {
        FormatExp(buffer, size, value, 14);
        const char* e = std::strchr(buffer, 'e');
        // Counts the zeros just before the "e" so that the second call can leave them out: 1.5e7
        // first gives "1.50000000000000e+07" with 13 zeros, then "1.5e+07" with one decimal.
        int zeros = 0;
        while (e && e - zeros > buffer && e[-zeros - 1] == '0') ++zeros;
        FormatExp(buffer, size, value, 14 - zeros);
    }
}

void FormatMaxPrec(char* buffer, size_t size, double value) {
    if (buffer) RealToTextMaxPrec(buffer, size, value);
}

OM_EXPORT int lspwrite_maxprec_double(void) {
    hst_retnil();
    double value = 0;
    if (ArgReal(hst_getargs(), &value) != 0) return RTNORM;
    char text[NumberTextSize];
    RealToTextMaxPrec(text, sizeof text, value);
    hst_resbuf* node = hst_newrb(RTSTR);
    if (!node) return RTNORM;
    node->resval.rstring = hst_strmalloc(static_cast<int>(std::strlen(text)) + 1);
    if (node->resval.rstring) {
        std::strcpy(node->resval.rstring, text);
        hst_retval(node);
    }
    hst_relrb(node);
    return RTNORM;
}

double TileToReal(const DlgPacket* packet) {
    // At most 18 characters are looked at. Leading blanks are skipped and the next blank ends the
    // number: "  12.5 m" gives 12.5. A null packet, a null value and a blank text give 0.
    char word[19] = "";
    if (packet && packet->value) std::snprintf(word, sizeof word, "%s", packet->value);
    const char* start = word;
    while (*start == ' ') ++start;
    char* end = std::strchr(const_cast<char*>(start), ' ');
    if (end) *end = '\0';
    return *start ? std::strtod(start, nullptr) : 0.0;
}

bool IsNumberChar(char c) { return IsDigit(c) || IsSign(c) || c == '.'; }

// "-.5" and "+7" start a number; "-" and "." alone do not.
bool StartsNumber(const char* text) {
    if (!text) return false;
    if (IsSign(*text)) ++text;
    return IsDigit(text[0]) || (text[0] == '.' && IsDigit(text[1]));
}

// Returns a pointer into `text`, past a "+" but at a "-": "x+3" gives "3", "x-3" gives "-3". Null
// means no number was found.
const char* SkipToNumber(const char* text) {
    if (!text) return nullptr;
    for (; *text; ++text)
        if (StartsNumber(text)) return *text == '+' ? text + 1 : text;
    return nullptr;
}

const char* SkipDigits(const char* text) {
    if (IsSign(*text)) ++text;
    while (IsDigit(*text)) ++text;
    return text;
}

const char* SkipReal(const char* text) {
    text = SkipDigits(text);
    if (*text == '.')
        for (++text; IsDigit(*text);) ++text;
    // An exponent is taken only when a number follows the letter: "2.5e3m" stops at "m", "2em" at
    // "em".
    if ((*text == 'e' || *text == 'E') && StartsNumber(text + 1)) text = SkipDigits(text + 1);
    return text;
}

double NiceNumber(double value) {
    // Zero would never leave the second loop below, nor infinity the first. The negated test
    // catches NaN too.
    if (!(value > 0.0) || !std::isfinite(value)) return 0.0;
    int powers = 0;
    for (; value > 10.0; ++powers) value *= 0.1;
    for (; value <= 1.0; --powers) value *= 10.0;
    // The value now lies above 1 and up to 10, and is raised to the next step: 34 is scaled to
    // 3.4, becomes 5 and is scaled back to 50.
    double nice = value <= 2.0 ? 2.0 : value <= 2.5 ? 2.5 : value <= 5.0 ? 5.0 : 10.0;
    for (; powers > 0; --powers) nice *= 10.0;
    for (; powers < 0; ++powers) nice *= 0.1;
    return nice;
}

// Returns null for a valid name. Otherwise the message is printed and returned; it lies in a
// static string that the next failing call replaces.
const char* ValidName(const char* name) {
    static std::string error;
    if (!name)
        error = FormatMsg(MsgNullName);
    else if (!*name)
        error = FormatMsg(MsgEmptyName);
    else if (std::strlen(name) > MaxNameLength)
        error = FormatMsg(MsgLongName);
    else {
        const char* c = name;
        while (*c && ValidNameChar(*c)) ++c;
        if (!*c) return nullptr;
        error = FormatMsg(MsgInvalidChar, *c);
    }
    hst_printf("\n%s", error.c_str());
    return error.c_str();
}

int CompareDoubles(const void* a, const void* b) {
    const double x = *static_cast<const double*>(a), y = *static_cast<const double*>(b);
    // Compared, not subtracted: a difference of 0.5 cut to an int would make two values equal.
    return x < y ? -1 : x > y ? 1 : 0;
}

int32_t FloorToInt(double value) {
    if (std::isnan(value)) return 0;
    const double f = std::floor(value);
    // Clamped before the cast, because converting a double outside the int32 range is undefined:
    // 3e9 gives 2147483647.
    if (f <= std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
    if (f >= std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
    return static_cast<int32_t>(f);
}

int CopyPoint(double* destination, const double* source) {
    std::memcpy(destination, source, 3 * sizeof(double));
    return 1;
}

void UpperCaseInPlace(char* text) {
    for (; text && *text; ++text) *text = static_cast<char>(std::toupper(static_cast<unsigned char>(*text)));
}

// Returns 0 on success and 1 for a null pointer. The NUL is copied as well, so `destination` needs
// strlen(source) + 1 bytes.
int CopyLower(char* destination, const char* source) {
    if (!destination || !source) return 1;
    do *destination++ = static_cast<char>(std::tolower(static_cast<unsigned char>(*source)));
    while (*source++);
    return 0;
}

// `size` counts bytes, including the NUL of a text. A null source or zero size returns 1 and
// leaves *pointer as it was; 0 means that malloc failed. The copy is released with free.
int DupString(void** pointer, const void* source, size_t size) {
    if (!source || size == 0) return 1;
    *pointer = std::malloc(size);
    if (!*pointer) return 0;
    std::memcpy(*pointer, source, size);
    return 1;
}

void ReportNoMemory() { PrintMsg(MsgNoMemory); }
