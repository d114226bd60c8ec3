// Slope settings: the eight road-design slopes as the user typed them, and the conversion
// between slope texts and values (rise over run) in the current slope unit.
//
// Units (option `slpunit`): 0 degrees, 1 percent, 2 plain number, 3 ratio. A ratio text is
// "run : rise": "a:b" means b / a, and a value v is written "1/v : 1" ("2 : 1" is 0.5), so
// a text written here reads back as the same value.
#pragma once
#include <cstdint>

enum : int16_t { SLOPE_DEGREES = 0, SLOPE_PERCENT = 1, SLOPE_PLAIN = 2, SLOPE_RATIO = 3 };

constexpr int SlopeTextSize = 100;

struct SlopeSetting {
    int16_t unit;              // unit of `text`
    char text[SlopeTextSize];  // the slope as typed or as last written in `unit`
    double value;              // rise over run
};

// Records of intslpupr, endslpupr, intslpupl, endslpupl, intslpdnr, endslpdnr, intslpdnl,
// endslpdnl, in this order.
constexpr int SlopeSettingCount = 8;
extern SlopeSetting SlopeSettings[SlopeSettingCount];

// Reads `text` in the record's unit into `value`; degree, percent and plain texts are
// rewritten from the number read. 0 accepted, 1 refused: degrees not strictly between -90
// and 90 (value and text become 0), a ratio whose run is 0 or missing (alert, empty text,
// value kept). A unit outside 0..3 changes nothing and gives 0.
int ParseSlopeText(SlopeSetting* setting);
// Writes the slope in the current unit into `buffer` (at least SlopeTextSize bytes): the
// record's text when its unit is current, else converted from its value.
void FormatSlopeText(const SlopeSetting* setting, char* buffer);
// Sets the record's unit to `slpunit` (repaired to 0 when outside 0..3) and rewrites its
// text from its value.
void RefreshSlopeText(SlopeSetting* setting);
// The current slope unit, `slpunit` first repaired to 0 when outside 0..3.
int16_t CurrentSlopeUnit();
// Brings every record whose value differs from its option back in step with the option.
void RefreshSlopeTexts();
