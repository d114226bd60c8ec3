// Checked formatting of message texts (see include/ormesa/messages.h).
#include <cstdio>
#include <cstring>
#include <string>

#include "host/hst.h"
#include "ormesa/messages.h"

namespace {

// One conversion of a format: the spec as written and what it takes.
struct Conversion {
    std::string spec;    // "%-8.3lf"
    char conv = 0;       // 'd', 'f', 's', ...
    int stars = 0;       // "*" width or precision: each takes an int argument
    bool isLong = false; // 'l' or 'll' length
};

// Reads the conversion that starts at format[at] == '%'. Returns the index after it, or
// 0 when it is not a conversion this helper takes.
size_t ReadConversion(const char* f, size_t at, Conversion& c) {
    size_t i = at + 1;
    while (f[i] && std::strchr("-+ #0", f[i])) ++i;
    auto digits = [&] {
        if (f[i] == '*') {
            ++c.stars;
            ++i;
        } else {
            while (f[i] >= '0' && f[i] <= '9') ++i;
        }
    };
    digits();
    if (f[i] == '.') {
        ++i;
        digits();
    }
    std::string length;
    while (f[i] && std::strchr("hlLqjzt", f[i])) length += f[i++];
    if (!f[i] || !std::strchr("diouxXcfFeEgGaAs", f[i])) return 0;
    c.conv = f[i];
    c.isLong = length.find('l') != std::string::npos || length == "q" || length == "j";
    c.spec.assign(f + at, f + i - length.size());
    c.spec += c.conv;
    return i + 1;
}

bool IsIntConv(char c) { return std::strchr("diouxXc", c) != nullptr; }
bool IsRealConv(char c) { return std::strchr("fFeEgGaA", c) != nullptr; }

// Formats one conversion with its argument (and star arguments) after checking kinds.
bool FormatOne(const Conversion& c, const MsgArg* args, size_t& next, size_t count,
               std::string& out) {
    int star[2] = {0, 0};
    for (int k = 0; k < c.stars; ++k) {
        if (next >= count || args[next].kind != MsgArg::Int) return false;
        star[k] = static_cast<int>(args[next++].i);
    }
    if (next >= count) return false;
    const MsgArg& a = args[next++];
    char buf[512];
    int n = -1;
    std::string spec = c.spec;
    if (IsIntConv(c.conv)) {
        if (a.kind != MsgArg::Int) return false;
        spec.insert(spec.size() - 1, "ll");
        if (c.conv == 'c') spec.erase(spec.size() - 3, 2);
        long long v = a.i;
        if (c.conv == 'c')
            n = c.stars == 0 ? std::snprintf(buf, sizeof buf, spec.c_str(), static_cast<int>(v))
                             : std::snprintf(buf, sizeof buf, spec.c_str(), star[0], static_cast<int>(v));
        else if (c.stars == 0)
            n = std::snprintf(buf, sizeof buf, spec.c_str(), v);
        else if (c.stars == 1)
            n = std::snprintf(buf, sizeof buf, spec.c_str(), star[0], v);
        else
            n = std::snprintf(buf, sizeof buf, spec.c_str(), star[0], star[1], v);
    } else if (IsRealConv(c.conv)) {
        if (a.kind != MsgArg::Real && a.kind != MsgArg::Int) return false;
        double v = a.kind == MsgArg::Real ? a.d : static_cast<double>(a.i);
        if (c.stars == 0)
            n = std::snprintf(buf, sizeof buf, spec.c_str(), v);
        else if (c.stars == 1)
            n = std::snprintf(buf, sizeof buf, spec.c_str(), star[0], v);
        else
            n = std::snprintf(buf, sizeof buf, spec.c_str(), star[0], star[1], v);
    } else {  // 's'
        if (a.kind != MsgArg::Text) return false;
        if (c.stars == 0) {
            // Texts may be longer than the buffer: format only width and precision here.
            std::string s = a.s;
            size_t dot = spec.find('.');
            if (dot != std::string::npos) {
                size_t prec = std::strtoul(spec.c_str() + dot + 1, nullptr, 10);
                if (s.size() > prec) s.resize(prec);
            }
            size_t width = std::strtoul(spec.c_str() + 1 + (spec[1] == '-'), nullptr, 10);
            bool left = spec.find('-') != std::string::npos;
            if (s.size() < width) s = left ? s + std::string(width - s.size(), ' ')
                                           : std::string(width - s.size(), ' ') + s;
            out += s;
            return true;
        }
        n = c.stars == 1 ? std::snprintf(buf, sizeof buf, spec.c_str(), star[0], a.s)
                         : std::snprintf(buf, sizeof buf, spec.c_str(), star[0], star[1], a.s);
    }
    if (n < 0) return false;
    out.append(buf, static_cast<size_t>(n) < sizeof buf ? static_cast<size_t>(n) : sizeof buf - 1);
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
