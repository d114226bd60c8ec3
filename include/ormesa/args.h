// Readers of LISP arguments and lookup of a node in a result-buffer chain.
//
// Each reader converts one node of the host's argument chain into the value a command
// needs. The caller walks the chain (node->rbnext) and passes each node in turn; a null
// node means the list ended early. A reader returns 0 when it stored the value and -1 when
// it did not (the value is then untouched), after printing why: a missing argument or a
// wrong type (ArgTypeError). ArgString alone says nothing for a missing argument.
#pragma once
#include <cstddef>
#include <cstdint>

#include "host/hst.h"

// SHORT as is; REAL and ANGLE truncated toward zero (clamped to the 16-bit range); LONG its
// low 16 bits; STRING its leading integer (clamped; "12abc" gives 12).
int ArgShort(const hst_resbuf* node, int16_t* value);
// LONG as is; SHORT widened; REAL and ANGLE truncated toward zero (clamped to the 32-bit
// range); STRING its leading integer (clamped).
int ArgLong(const hst_resbuf* node, int32_t* value);
// REAL and ANGLE as is; SHORT and LONG converted; STRING its leading number.
int ArgReal(const hst_resbuf* node, double* value);
// A 2D or 3D point node: its three coordinates. A number: x, then the numbers directly
// after it give y and z (the run stops at three, at another type or at the end; unreached
// coordinates keep the caller's values).
int ArgPoint(const hst_resbuf* node, double* point);
// The node after a point argument read by ArgPoint: after the point node, or after the
// numbers (at most three) that gave it.
const hst_resbuf* AfterPointArgument(const hst_resbuf* node);
// STRING: copied, at most size - 1 characters, always NUL-terminated (size >= 1).
int ArgString(const hst_resbuf* node, char* buffer, size_t size);
// PICKS (selection set) or ENAME (entity name): the two value words.
int ArgSelSet(const hst_resbuf* node, hst_name set);

// The plan position x, y of the first two arguments (ArgReal each); false after message 155
// (x) or 154 (y) when one cannot be read.
bool ArgPlanPosition(const hst_resbuf* args, double* point);

// Prints the type error for a node of type `type` where `expected` was wanted; returns -1.
int ArgTypeError(int type, const char* expected);

// The add-on's name of a result type ("REAL", "2D POINT", ...); "" for a code without one.
const char* ResultTypeName(int type);

// The first node from `first` on whose type is `type`; null when none (or no chain).
hst_resbuf* FindResbuf(hst_resbuf* first, int type);
const hst_resbuf* FindResbuf(const hst_resbuf* first, int type);
