// Command-line questions of the add-on.
//
// Each helper shows the current value as default in angle brackets, sets up the host's
// input rules (the caller's bits plus 256; 2 refuses 0, 4 refuses negative values), asks,
// and folds the host's statuses into one result:
//   0  a value was taken (typed, or the default on Enter);
//   1  the input failed or was cancelled (the value is unchanged);
//  -1  another keyword was typed (it is in the caller's keyword buffer).
// Keyword and text buffers hold at least 132 bytes.
#pragma once
#include <cstdint>

#include "ormesa/slope.h"

constexpr int PromptReplySize = 132;

enum : int { PROMPT_VALUE = 0, PROMPT_FAILED = 1, PROMPT_KEYWORD = -1 };

// A short, or a keyword of `keywords`; "Auto" sets the short to 0. `defaultText`, `value`
// and `text` may be null.
int GetIntDefault(int bits, const char* keywords, const char* prompt, const char* defaultText,
                  int16_t* value, char* text);
// A real; the default is the current value.
int GetRealDefault(int bits, const char* prompt, double* value);
// A distance, or a keyword; "Auto" (typed, or the default taken by Enter) sets 0.
int GetDistDefault(int bits, const char* keywords, const char* prompt, const char* defaultText,
                   double* value, char* keyword);
// A long (asked as a real, truncated toward zero and clamped to the 32-bit range).
int GetLongDefault(int bits, const char* prompt, int32_t* value);
// A keyword of `keywords`; Enter (and a failure) puts `defaultKeyword` into `answer`.
// 0 for a keyword or Enter, 1 for a failure.
int GetKeywordDefault(const char* prompt, const char* keywords, const char* defaultKeyword,
                      char* answer);
// A point from `base` (may be null), or a keyword of `keywords` (may be null).
int GetPointDefault(int bits, const char* keywords, const double* base, const char* prompt,
                    char* keyword, double* point);
// Two corners of a window, or "Max" (result -1, x and y of both corners 0).
int GetWindow(double* first, double* second, const char* prompt);
// Yes or no; the flag becomes 1 for yes and 0 for any other answer.
int GetYesNo(const char* prompt, const char* defaultAnswer, uint8_t* flag);
// A slope in the current unit for a slope record; an empty reply keeps it.
int GetSlopeText(const char* prompt, SlopeSetting* setting);
// A slope in the current unit for a bare value (rise over run); an empty reply keeps it.
int GetSlopeValue(const char* prompt, double* value);
