// Interval rules of the graph axes: nice steps from a range, the first tick after the axis
// start, the label cadence and decimals of an interval, and the counter phase of the first
// tick. Mantissas come from exact decimal steps, so 0.005 is 5 x 10^-3 and not a value a
// hair off it.
#include <cmath>
#include <cstdio>

#include "ormesa/sections_graph.h"

namespace {

constexpr double SnapTolerance = 1e-9;
constexpr int MaxDecimals = 17;

bool IsNice(double m) { return m == 1 || m == 2 || m == 2.5 || m == 5; }

// The remainder of a / b taken toward zero.
double TowardZeroRemainder(double a, double b) { return std::fmod(a, b); }

}  // namespace

bool Decompose(double x, double* m, int* e) {
    if (!(x > 0) || !std::isfinite(x)) return false;
    int exponent = static_cast<int>(std::floor(std::log10(x)));
    double mantissa = x / PowerOfTen(1, exponent);
    if (mantissa >= 10) mantissa /= 10, ++exponent;
    if (mantissa < 1) mantissa *= 10, --exponent;
    *m = mantissa;
    *e = exponent;
    return true;
}

double PowerOfTen(double m, int e) {
    if (e >= 0) return m * std::pow(10.0, e);
    // Dividing by an exact power of ten keeps decimal steps correctly rounded.
    if (e >= -22) return m / std::pow(10.0, -e);
    return m * std::pow(10.0, e);
}

double SnapMantissa(double m) {
    for (double nice : {1.0, 2.0, 2.5, 5.0, 10.0})
        if (std::fabs(m - nice) <= SnapTolerance * nice) return nice;
    char text[32];
    std::snprintf(text, sizeof text, "%.11e", m);
    return std::strtod(text, nullptr);
}

double NiceInterval(double range, double* mantissa) {
    double m = 0;
    int e = 0;
    if (!Decompose(range / 18, &m, &e)) {
        *mantissa = 0;
        return 0;
    }
    double chosen = 1;
    if (m <= 1.5) chosen = 1;
    else if (m <= 2.3) chosen = 2;
    else if (m <= 3.0) chosen = 2.5;
    else if (m <= 7.0) chosen = 5;
    else ++e;
    *mantissa = chosen;
    return PowerOfTen(chosen, e);
}

double FirstTickOffset(double start, double step, double mantissa, double* first) {
    double offset = step;
    if (IsNice(SnapMantissa(mantissa)) && start != 0) {
        if (start > 0) offset = step - TowardZeroRemainder(start, step);
        else offset = start + step >= 0 ? -start : std::fabs(TowardZeroRemainder(start, step));
    }
    *first = start + offset;
    return offset;
}

LabelCadenceRecord LabelCadence(double interval, double range) {
    LabelCadenceRecord c;
    double m = 0;
    int e = 0;
    if (!Decompose(interval, &m, &e)) return c;
    m = SnapMantissa(m);
    if (m == 10) m = 1, ++e;
    if (IsNice(m)) {
        c.decimals = e >= 0 ? 0 : (m == 2.5 ? 1 - e : -e);
    } else {
        // Digits of the mantissa after its point, then the exponent's.
        char text[32];
        std::snprintf(text, sizeof text, "%.11f", m);
        const char* point = text;
        while (*point && *point != '.') ++point;
        int digits = 0;
        for (int k = 1; point[0] && point[k]; ++k)
            if (point[k] != '0') digits = k;
        c.decimals = digits - e;
    }
    if (c.decimals < 0) c.decimals = 0;
    if (c.decimals > MaxDecimals) c.decimals = MaxDecimals;
    double stretch = 5 * interval;
    if (m == 1) c.every = 10, c.minor = 2, stretch = 10 * interval;
    else if (m == 2) c.every = 5, c.minor = 5;
    else if (m == 2.5) c.every = 4, c.minor = 4, stretch = 4 * interval;
    else if (m == 5) c.every = 2, c.minor = 2;
    else c.every = 5, c.minor = 5;
    if (range / stretch < 2.0) c.every = 1, c.minor = 0;
    return c;
}

long TickPhase(double first, double interval, int every) {
    if (interval == 0 || every == 0) return 0;
    // The nearest whole number: a quotient that rounding leaves just below an integer counts
    // as that integer.
    const double q = TowardZeroRemainder(first, every * interval) / interval;
    if (!std::isfinite(q) || std::fabs(q) > 1e15) return 0;
    return std::lround(q) % every;
}

std::string LabelText(double value, int decimals, bool fixed) {
    char text[64];
    std::snprintf(text, sizeof text, fixed ? "%.*f" : "%.*e", decimals < 0 ? 0 : decimals, value);
    return text;
}
