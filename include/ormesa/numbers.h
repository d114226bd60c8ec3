// Number texts and small utilities of the add-on.
//
// Reals become texts for prompts (RealToText: a ring of 8 texts, each valid until eight
// more calls of the same function), for tiles and files (into the caller's buffer), and
// for LISP at full precision. Exponent forms are those of the C library ("1e+06").
#pragma once
#include <cstddef>
#include <cstdint>

#include "host/hxdialog.h"

// A buffer large enough for every text of RealToTextMaxPrec, RealToTile and
// RealToTilePrec with a precision up to 20.
constexpr size_t NumberTextSize = 64;

// "%.*f" / "%.*e" into `buffer` of `size` bytes (a negative precision counts as 0).
void FormatFixed(char* buffer, size_t size, double value, int precision);
void FormatExp(char* buffer, size_t size, double value, int precision);

// Ring texts. RealToText: "0" for zero; "%f" trimmed for 0.001 <= |v| < 1e6, else "%g".
// RealToTextFixed: "0" for zero, else "%f" trimmed. RealToDrawingText: the value written
// in the drawing's units and precision and read back ("0.0" when that gives 0), then as
// RealToText. Trimmed: trailing zeros after a "." removed, then a trailing ".".
const char* RealToText(double value);
const char* RealToTextFixed(double value);
const char* RealToDrawingText(double value);

// Tile texts. RealToTile: zero "%.6f"; 1e-6 <= |v| <= 1e6 "%.4f"; else "%.4e".
// RealToTilePrec: zero "%.0f"; |v| > 1e9 or < 1e-8 "%.*e"; else "%.*f".
// RealToLuprecText: as RealToTilePrec with the precision LUPREC (4 when unreadable) and the
// exponent form below 0.001.
void RealToTile(char* buffer, size_t size, double value);
void RealToTilePrec(char* buffer, size_t size, double value, int precision);
void RealToLuprecText(char* buffer, size_t size, double value);

// Up to 14 decimals: zero "0"; 1e-5 <= |v| < 1e6 "%.14f" with trailing zeros cut (the "."
// stays: 5 gives "5."); else "%.*e" with the zeros before the exponent dropped. Nothing is
// written when `buffer` is null.
void RealToTextMaxPrec(char* buffer, size_t size, double value);
void FormatMaxPrec(char* buffer, size_t size, double value);

// The number at the start of a tile value (first word of its first 18 characters); 0 when
// the value is empty.
double TileToReal(const DlgPacket* packet);

// Scanning numbers in free text.
bool StartsNumber(const char* text);
bool IsNumberChar(char c);
const char* SkipToNumber(const char* text);  // null when no number (or null text)
const char* SkipDigits(const char* text);
const char* SkipReal(const char* text);

// The smallest of 2, 2.5, 5 and 10 times a power of ten not below `value`; 0 for a value
// that is not positive and finite.
double NiceNumber(double value);

// Checks a surface name (digits, capitals, "-", "_", "$"; 1 to 31 characters). Prints and
// returns the error text; null for a valid name. The text is valid until the next call.
const char* ValidName(const char* name);

// Sorting comparator of doubles, ascending.
int CompareDoubles(const void* a, const void* b);
// The largest whole number not above `value`, clamped to the 32-bit range (0 for NaN).
int32_t FloorToInt(double value);
inline double Square(double value) { return value * value; }
int CopyPoint(double* destination, const double* source);
void UpperCaseInPlace(char* text);
int CopyLower(char* destination, const char* source);
// Allocates `size` bytes (malloc) holding a copy of `source` into *pointer: 1 when done
// (or nothing to copy: null source or size 0), 0 when the allocation failed.
int DupString(void** pointer, const void* source, size_t size);
// Prints the out-of-memory line on the command line.
void ReportNoMemory();

#include "ormesa/export.h"
// LISP "OMI_MAXPREC": (OMI_MAXPREC number) gives the number as a string at up to 14
// decimals (RealToTextMaxPrec); nil when the argument cannot be read.
OM_EXPORT int lspwrite_maxprec_double(void);
