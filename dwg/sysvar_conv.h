// System-variable internals shared by the reading/writing code and the per-variable
// conversions: the value in transit and the storage helpers.
#pragma once
#include <string>

#include "dwgint.h"

// A variable's value between the result buffer and the storage.
struct SvValue {
  int16_t type = 0;
  double real[3] = {0, 0, 0};
  long long integer = 0;
  std::string text;
};

// Address of a stored variable's field in its class buffer, or null when the class buffer is
// missing or the field lies outside it.
unsigned char* dwg_svfield(const DwgSysvarRow* row, DwgDrawing* drawing, DwgSysvarBuffer* config,
                           DwgSysvarBuffer* session);
// 0 inside the range text (or nothing to check), -1 outside; `type` says how bounds are read.
int dwg_svrange(double value, int type, const char* range);
bool dwg_svreadplain(const DwgSysvarRow* row, const unsigned char* field, SvValue* out);
int dwg_svwriteplain(const DwgSysvarRow* row, unsigned char* field, const SvValue& v);

// Converted reading (flag 0x1): false when the value cannot be given.
bool dwg_svgetconv(const DwgSysvarRow* row, const unsigned char* field, DwgDrawing* drawing,
                   DwgSysvarBuffer* config, DwgSysvarBuffer* session, SvValue* out);
// Converted or checked writing (flags 0x1, 0x2, 0x10): status 0, -1 or -4.
int dwg_svsetconv(const DwgSysvarRow* row, unsigned char* field, const SvValue& v,
                  DwgDrawing* drawing, DwgSysvarBuffer* config, DwgSysvarBuffer* session,
                  int noTransform);
