// Slope settings and the conversion between slope texts and slope values.
//
// A value is rise over run. Texts are read in a record's own unit and written in the
// current unit `slpunit`: degrees, percent, a plain number, or a ratio "run : rise" (the
// value 0.5 is "2 : 1", and "a:b" reads as b / a).
#include "ormesa/slope.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "ormesa/dialogs.h"
#include "ormesa/messages.h"
#include "ormesa/numbers.h"
#include "ormesa/options.h"

SlopeSetting SlopeSettings[SlopeSettingCount] = {
    {SLOPE_PLAIN, "1.0", 1.0}, {SLOPE_PLAIN, "1.0", 1.0}, {SLOPE_PLAIN, "1.0", 1.0},
    {SLOPE_PLAIN, "1.0", 1.0}, {SLOPE_PLAIN, "1.0", 1.0}, {SLOPE_PLAIN, "1.0", 1.0},
    {SLOPE_PLAIN, "1.0", 1.0}, {SLOPE_PLAIN, "1.0", 1.0},
};

namespace {

enum : int { MsgZeroRun = 1273 };
constexpr double DegreesToRadians = 0.0174532925199433;
constexpr double RadiansToDegrees = 57.29577951308232;
constexpr size_t RatioWorkSize = 80;

// The option each record follows, in record order.
double* const SlopeOptions[SlopeSettingCount] = {
    &intslpupr, &endslpupr, &intslpupl, &endslpupl,
    &intslpdnr, &endslpdnr, &intslpdnl, &endslpdnl,
};

void WriteNumber(char* text, double value) { FormatMaxPrec(text, SlopeTextSize, value); }

// The ratio "n : 1" of a value: n = run per unit of rise = 1 / value; the value 0 (no
// rise) is "1 : 0".
void WriteRatio(char* text, double value) {
    if (value == 0.0) {
        std::snprintf(text, SlopeTextSize, "1 : 0");
        return;
    }
    const double n = 1.0 / value;
    char number[NumberTextSize];
    if (std::fabs(n) < 2147483647.0 && std::trunc(n) == n)
        std::snprintf(number, sizeof number, "%ld", static_cast<long>(n));
    else
        FormatMaxPrec(number, sizeof number, n);
    std::snprintf(text, SlopeTextSize, "%s : 1", number);
}

// Writes `value` as text in `unit` (empty for a unit outside 0..3).
void WriteSlope(char* text, double value, int unit) {
    switch (unit) {
    case SLOPE_DEGREES: WriteNumber(text, std::atan(value) * RadiansToDegrees); break;
    case SLOPE_PERCENT: WriteNumber(text, value * 100); break;
    case SLOPE_PLAIN: WriteNumber(text, value); break;
    case SLOPE_RATIO: WriteRatio(text, value); break;
    default: text[0] = '\0'; break;
    }
}

// Reads "run : rise" (leading ':' skipped; a missing rise is 0). Refuses a run of 0.
int ParseRatio(SlopeSetting* s) {
    char work[RatioWorkSize + 1];
    const size_t n = strnlen(s->text, RatioWorkSize);
    std::memcpy(work, s->text, n);
    work[n] = '\0';
    char* first = work;
    while (*first == ':') ++first;
    char* colon = std::strchr(first, ':');
    if (colon) *colon = '\0';
    const double run = std::strtod(first, nullptr);
    const double rise = colon ? std::strtod(colon + 1, nullptr) : 0.0;
    if (run == 0.0) {
        AlertBox(GetMsg(MsgZeroRun), nullptr);
        s->text[0] = '\0';
        return 1;
    }
    s->value = rise / run;
    return 0;
}

}  // namespace

int ParseSlopeText(SlopeSetting* s) {
    if (s->unit < SLOPE_DEGREES || s->unit > SLOPE_RATIO) return 0;
    if (s->unit == SLOPE_RATIO) return ParseRatio(s);
    double a = std::strtod(s->text, nullptr);
    int result = 0;
    if (s->unit == SLOPE_DEGREES && !(std::fabs(a) < 90.0)) {
        a = 0;
        result = 1;
    }
    WriteNumber(s->text, a);
    s->value = s->unit == SLOPE_DEGREES ? std::tan(a * DegreesToRadians)
               : s->unit == SLOPE_PERCENT ? a * 0.01
                                          : a;
    return result;
}

void FormatSlopeText(const SlopeSetting* s, char* buffer) {
    if (!s || !buffer) return;
    if (s->unit == slpunit)
        std::snprintf(buffer, SlopeTextSize, "%s", s->text);
    else
        WriteSlope(buffer, s->value, slpunit);
}

int16_t CurrentSlopeUnit() {
    if (slpunit < SLOPE_DEGREES || slpunit > SLOPE_RATIO) slpunit = SLOPE_DEGREES;
    return slpunit;
}

void RefreshSlopeText(SlopeSetting* s) {
    s->unit = CurrentSlopeUnit();
    WriteSlope(s->text, s->value, slpunit);
}

void RefreshSlopeTexts() {
    for (int i = 0; i < SlopeSettingCount; ++i) {
        if (SlopeSettings[i].value == *SlopeOptions[i]) continue;
        SlopeSettings[i].value = *SlopeOptions[i];
        RefreshSlopeText(&SlopeSettings[i]);
    }
}
