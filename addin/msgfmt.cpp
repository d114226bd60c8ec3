// Checked formatting of message texts (see include/ormesa/messages.h).
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "host/hst.h"
#include "ormesa/messages.h"

namespace {

// Widths and precisions above this are refused (the texts come from outside).
constexpr int MaxField = 4096;

// One conversion of a format: the spec as written and what it takes.
struct Conversion {
    std::string spec;    // "%-8.3f" (flags, width, precision, conversion; no length)
    char conv = 0;       // 'd', 'f', 's', ...
    int stars = 0;       // "*" width or precision: each takes an int argument
    bool left = false;   // '-' flag
    int width = -1;      // written width, -1 for none or "*"
    int precision = -1;  // written precision, -1 for none or "*"
};

// Reads a written number of a width or precision; -2 when it is too large.
int ReadField(const char* f, size_t& i) {
    int v = 0;
    while (f[i] >= '0' && f[i] <= '9') {
        v = v * 10 + (f[i++] - '0');
        if (v > MaxField) return -2;
    }
    return v;
}

// Reads the conversion that starts at format[at] == '%'. Returns the index after it, or
// 0 when it is not a conversion this helper takes.
size_t ReadConversion(const char* f, size_t at, Conversion& c) {
    size_t i = at + 1;
    for (; f[i] && std::strchr("-+ #0", f[i]); ++i) c.left |= f[i] == '-';
    if (f[i] == '*') {
        ++c.stars;
        ++i;
    } else if (f[i] >= '0' && f[i] <= '9') {
        c.width = ReadField(f, i);
    }
    if (f[i] == '.') {
        ++i;
        if (f[i] == '*') {
            ++c.stars;
            ++i;
        } else {
            c.precision = ReadField(f, i);
        }
    }
    if (c.width == -2 || c.precision == -2) return 0;
    size_t lengthStart = i;
    while (f[i] && std::strchr("hlLqjzt", f[i])) ++i;
    if (!f[i] || !std::strchr("diouxXcfFeEgGaAs", f[i])) return 0;
    c.conv = f[i];
    c.spec.assign(f + at, f + lengthStart);
    c.spec += c.conv;
    return i + 1;
}

bool IsIntConv(char c) { return std::strchr("diouxXc", c) != nullptr; }
bool IsRealConv(char c) { return std::strchr("fFeEgGaA", c) != nullptr; }

// snprintf of one value with the star arguments a spec asks for, appended to `out`.
template <class V>
bool Append(const std::string& spec, int stars, const int* star, V value, std::string& out) {
    char buf[MaxField * 2 + 400];
    int n = stars == 0   ? std::snprintf(buf, sizeof buf, spec.c_str(), value)
            : stars == 1 ? std::snprintf(buf, sizeof buf, spec.c_str(), star[0], value)
                         : std::snprintf(buf, sizeof buf, spec.c_str(), star[0], star[1], value);
    if (n < 0) return false;
    out.append(buf, std::min(static_cast<size_t>(n), sizeof buf - 1));
    return true;
}

// A text with width and precision, done here: texts may be of any length.
void AppendText(const Conversion& c, const int* star, const char* text, std::string& out) {
    int width = c.width, precision = c.precision;
    bool left = c.left;
    int k = 0;
    if (c.spec.find('*') < c.spec.find('.')) {
        width = star[k++];
        if (width < 0) left = true, width = -width;
    }
    if (c.spec.find(".*") != std::string::npos) precision = star[k];
    std::string s = text;
    if (precision >= 0 && s.size() > static_cast<size_t>(precision)) s.resize(precision);
    size_t pad = width > static_cast<int>(s.size()) ? width - s.size() : 0;
    out += left ? s + std::string(pad, ' ') : std::string(pad, ' ') + s;
}

// Formats one conversion with its argument (and star arguments) after checking kinds.
bool FormatOne(const Conversion& c, const MsgArg* args, size_t& next, size_t count,
               std::string& out) {
    int star[2] = {0, 0};
    for (int k = 0; k < c.stars; ++k) {
        if (next >= count || args[next].kind != MsgArg::Int) return false;
        long long v = args[next++].i;
        if (v > MaxField || v < -MaxField) return false;
        star[k] = static_cast<int>(v);
    }
    if (next >= count) return false;
    const MsgArg& a = args[next++];
    if (IsIntConv(c.conv)) {
        if (a.kind != MsgArg::Int) return false;
        if (c.conv == 'c') return Append(c.spec, c.stars, star, static_cast<int>(a.i), out);
        std::string spec = c.spec;
        spec.insert(spec.size() - 1, "ll");
        return Append(spec, c.stars, star, a.i, out);
    }
    if (IsRealConv(c.conv)) {
        if (a.kind != MsgArg::Real && a.kind != MsgArg::Int) return false;
        double v = a.kind == MsgArg::Real ? a.d : static_cast<double>(a.i);
        return Append(c.spec, c.stars, star, v, out);
    }
    if (a.kind != MsgArg::Text) return false;
    AppendText(c, star, a.s, out);
    return true;
}

}  // namespace

int CountConversions(const char* format) {
    int count = 0;
    for (size_t i = 0; format[i];) {
        if (format[i] != '%') {
            ++i;
            continue;
        }
        if (format[i + 1] == '%') {
            i += 2;
            continue;
        }
        Conversion c;
        size_t end = ReadConversion(format, i, c);
        if (!end) return -1;
        count += 1 + c.stars;
        i = end;
    }
    return count;
}

bool FormatChecked(const char* format, const MsgArg* args, size_t count, std::string& out) {
    out.clear();
    size_t next = 0;
    for (size_t i = 0; format[i];) {
        if (format[i] != '%') {
            out += format[i++];
            continue;
        }
        if (format[i + 1] == '%') {
            out += '%';
            i += 2;
            continue;
        }
        Conversion c;
        size_t end = ReadConversion(format, i, c);
        if (!end || !FormatOne(c, args, next, count, out)) {
            out = format;
            return false;
        }
        i = end;
    }
    if (next != count) {
        out = format;
        return false;
    }
    return true;
}

std::string FormatMsgArgs(int number, const MsgArg* args, size_t count) {
    std::string out;
    if (!FormatChecked(GetMsg(number), args, count, out))
        hst_printf("\nWarning: message %d does not match its %zu argument(s).", number, count);
    return out;
}

void PrintMsgArgs(int number, const MsgArg* args, size_t count) {
    hst_printf("%s", FormatMsgArgs(number, args, count).c_str());
}
