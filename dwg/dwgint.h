// Dwgkit internals: the routines the library's units share and do not export.
//
// Byte order, checksum, handle and text helpers; result-buffer builders; the freeing of
// single records; system-variable helpers; handle forms. Every unit of the library includes
// this header after dwgkit.h.
#pragma once
#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "dwgkit.h"

// ---- Byte order --------------------------------------------------------------------------------
// Copies an n-byte little-endian field into host order (and back: the copy is its own inverse).
// A count of 0 or less copies nothing.
void dwg_getle(void* target, const void* source, int n);
// 1 on a big-endian host, -1 on a little-endian host.
int dwg_bigendian();
// On a big-endian host reverses the bytes of each element in place; otherwise nothing.
void dwg_swapvals(void* array, int count, int elementSize);

// Little-endian field readers and writers over a byte image (through dwg_getle).
int16_t dwg_rd16(const unsigned char* p);
uint16_t dwg_rdu16(const unsigned char* p);
int32_t dwg_rd32(const unsigned char* p);
double dwg_rdreal(const unsigned char* p);
void dwg_wr16(unsigned char* p, int16_t v);
void dwg_wr32(unsigned char* p, int32_t v);
void dwg_wrreal(unsigned char* p, double v);

// ---- Checksum ----------------------------------------------------------------------------------
// CRC-16 (polynomial 0xA001, reflected) over `length` bytes. Starts at 0xC0C1 when `cont` is 0,
// else at the value in `pair` (low byte first). Stores the result in `pair`, low byte first,
// and returns it.
uint16_t dwg_crc16(const unsigned char* bytes, long length, unsigned char pair[2], int cont);

// ---- Handles -----------------------------------------------------------------------------------
// Text size that holds every handle text: 16 hexadecimal digits and the terminator.
enum { DWG_HANDLE_TEXT = 17 };
// Hexadecimal handle arithmetic. op 0: a = a + 1 (also into result when given); 1: result =
// a + b; 2: result = a - b. Every text target (a for op 0, result) must hold DWG_HANDLE_TEXT
// bytes. Returns 0, 1 (carry or borrow out of the 16th digit), -1 (bad arguments) or -2 (a
// text longer than 16 characters or not hexadecimal).
int dwg_hexhandle(char* a, const char* b, char* result, int op);
// Handle forms: 0 binary (8 bytes, most significant first), 1 counted (length byte 0..8 then
// the bytes), 2 text (hexadecimal, written upper case without leading zeros, target of at
// least DWG_HANDLE_TEXT bytes). Returns 0, -1 (null pointer or bad form) or -2 (bad source).
// Source and target may be the same memory.
int dwg_convhandle(const void* source, void* target, int from, int to);

// ---- Texts -------------------------------------------------------------------------------------
// Frees the text in *slot and stores a copy of at most `maximum` characters of `source` (an
// empty text for a maximum below 1; nothing for a null source). Returns 0 or -1 (no memory).
int dwg_setstr(char** slot, const char* source, int maximum);
// Copies at most n characters and always terminates; target holds n + 1 bytes.
void dwg_strncpyz(char* target, const char* source, int n);
// 5100 when the name matches one of the comma-separated patterns, -5001 otherwise.
int dwg_namematch(const char* name, const char* patterns);
// Case-insensitive comparison of two texts (null sorts first).
int dwg_stricmp(const char* a, const char* b);

// ---- Geometry ----------------------------------------------------------------------------------
// Direction angle of the vector from `from` to `to` (x and y), in [0, 2*pi); 0 for a zero vector.
double dwg_angle2d(const double from[3], const double to[3]);
void dwg_copypoint(double target[3], const double source[3]);
// Normalises an extrusion direction in place (a zero vector becomes 0,0,1); 1 when it is then
// the default direction 0,0,1, else 0.
int dwg_isdefextrusion(double v[3]);

// ---- Result buffers ----------------------------------------------------------------------------
// Value type of a group code (5000 .. 5014) or -5001.
int dwg_rbtype(int code);
// What a buffer of this code owns: DWG_RB_OWNS_TEXT, DWG_RB_OWNS_BINARY or 0.
enum { DWG_RB_OWNS_TEXT = 1, DWG_RB_OWNS_BINARY = 2 };
int dwg_rbowns(int code);
DwgResbuf* dwg_newrbcode(int code);
DwgResbuf* dwg_vbuildlist(int code, va_list args);
void dwg_freerblist(DwgResbuf* list);
void dwg_copyename(DwgEname* target, const DwgEname* source);

// ---- Records -----------------------------------------------------------------------------------
// Every table record begins with these two fields.
struct DwgRecHead {
  uint8_t flags;
  char* name;
};
// The name of record `index` of a table, or null when outside.
const char* dwg_recname(DwgDrawing* drawing, int table, int index);
// Index of the record of that name (without regard to case) or -1.
int dwg_recindex(DwgDrawing* drawing, int table, const char* name);
// Frees the owned fields of one table record of table `table` (0..9) and nulls them.
void dwg_freerecfields(int table, void* record);
// Size of one memory record of table `table` (0 for a bad index).
size_t dwg_tabrecsize(int table);
// The drawing's table of index `table`, or null.
DwgTable* dwg_table(DwgDrawing* drawing, int table);
// The memory record `index` of a table, or null when outside.
void* dwg_tabrec(DwgTable* table, int tableIndex, int index);

// ---- System variables --------------------------------------------------------------------------
// 0 inside the range (or nothing to check), -1 outside.
int dwg_checkrange(const DwgResbuf* value, const char* range);
long dwg_julianday(int month, int day, int year);
int dwg_viewplane(const double point[3], double result[3], DwgDrawing* drawing);

// Library-wide state of the system variables (one place; see sysvar.cpp).
struct DwgSysvarState {
  bool tableSorted;
  int16_t classSizes[3];
  const DwgSysvarRow* lastSetvarRow;
  int lastSetvarStatus;
};
extern DwgSysvarState dwg_svstate;

// ---- Read streams, windows and the handle index -------------------------------------------------
enum { DWG_PREP_FILE = 1, DWG_PREP_BUFFERS = 2, DWG_PREP_INDEX = 4 };
// Opens the drawing's file ("rb"), gives it its read windows, makes the handle index current,
// as `what` asks. Returns the bits of what failed (0 when all is in place).
int16_t dwg_prepdwg(DwgDrawing* drawing, int what);
// Order of two handle-index cells (each a DwgEntity*): nodes without handle first, then the
// handle texts without regard to case.
int dwg_cmphandle(const void* a, const void* b);

// ---- R10/R12 entity records ---------------------------------------------------------------------
// Makes sure `count` bytes at file address `address` are in a read window; gives the window
// and the offset in it. Returns 0, -1 (bad arguments), -2 (no file or windows), -3 (count above
// the window size) or -4 (read failure).
int dwg_fillbuf(int32_t address, int32_t count, DwgDrawing* drawing, int* window, int32_t* offset);
// Steps from the record at *position to the next one: 0, 1 (outside all sections) or negative.
int dwg_nextrec(int32_t* position, DwgDrawing* drawing);
// Reads the entity record at `address` into `node`: 0 or -1 .. -8 (see entity.cpp).
int dwg_readent(DwgEntity* node, int32_t address, DwgDrawing* drawing);

// ---- R10/R12 tables -----------------------------------------------------------------------------
// Decodes one file table record into a zeroed memory record: 0, -1 (bad arguments), -2 (no
// memory).
int dwg_readtabrec(const unsigned char* fileRecord, void* memRecord, int table, int recordSize,
                   DwgDrawing* drawing);

// ---- Hand-over points to the R13 reader and the table fix-up ------------------------------------
int16_t dwg_r13read(DwgDrawing* drawing);

// ---- Extended data ------------------------------------------------------------------------------
// Converts the -3 part of a list into the node's extended-data block: 0, -1 (no memory, or a
// block too long for its 16-bit length), -2 (no APPID records, or a name not found), -3 (bad
// handle text). On failure the node loses its extended data.
int dwg_listxdata(const DwgResbuf* list, DwgEntity* node, DwgDrawing* drawing);
// Size of the item at `item` of an extended-data block in memory (code byte included; text
// items carry two bytes 0 and 12 after their length byte), or -1 when its code is unknown or
// it needs more than the `left` bytes.
int32_t dwg_xitemsize(const unsigned char* item, int32_t left);

// ---- Entity types --------------------------------------------------------------------------------
// Name of an entity type code (bit 7 ignored); codes above 50 give "INVALID".
const char* dwg_typename(int type);

// ---- R12 writer ----------------------------------------------------------------------------------
// What one save keeps between its parts (one place; reset at the start of each save, except
// `seqendElevation`, which is kept from one save to the next).
struct DwgWriteState {
  std::FILE* file;
  unsigned char* header;     // the drawing's header image, updated as the parts are written
  int16_t byblock, bylayer;  // indices of the LTYPE records of those names, or -1
  int16_t ltypeCount;        // LTYPE records in memory
  int32_t lastComplex;       // file address of the last INSERT or POLYLINE written in a pass
  double seqendElevation;    // elevation of the last INSERT or POLYLINE handled
  double startWidth, endWidth;  // default widths of the last POLYLINE written
  bool recordTooLong;        // a record would not fit its 16-bit length
};
extern DwgWriteState dwg_wstate;
// A LTYPE index as the file holds it: the BYLAYER and BYBLOCK records (which are not written)
// become 32767 and 32766; other records are lowered past them. -1 when the index names no
// record of the file.
int dwg_fileltype(int index);
// Fills the 43 data bytes of a BLOCK table record with the given 32-bit address.
void dwg_blockrec(const DwgBlockRec* record, unsigned char* fileRecord, int32_t address);
// Writes `n` bytes at the file's position; false on a short write.
bool dwg_writeall(const void* bytes, size_t n);
// Parts of the file enclosed by sentinels: the entity section, the ten tables (1 + table
// index), the block section, the extra section and the trailer.
enum { DWG_PART_ENTITIES = 0, DWG_PART_BLOCKS = 11, DWG_PART_EXTRA = 12, DWG_PART_TRAILER = 13 };
// Writes the opening (closing 0) or closing sentinel of a part; false on a short write.
bool dwg_writesentinel(int part, int closing);
// Writes the entity section (mode 0) or the block section (mode 1): 0 or -1.
int dwg_writeents(DwgDrawing* drawing, int mode);

// ---- Table records as lists ---------------------------------------------------------------------
// Record `index` of table `table` as dwg_tblgetter gives it (0 the table name, 2, 70, then the
// table's groups), or null on failure.
DwgResbuf* dwg_tblreclist(DwgDrawing* drawing, int table, int index);

// ---- Entity making ------------------------------------------------------------------------------
// Calls the host graphics module's text fix-up for a text entity just made, when the host has
// loaded the module and it has the function; otherwise nothing.
void dwg_fixtextjust(DwgEntity* node, DwgDrawing* drawing);
// Sets the error number of entity making (the system variable ERRNO of the drawing).
void dwg_seterrno(DwgDrawing* drawing, int number);
// Applies one common group (6, 8, 39, 48, 62, 67, 90) of a list to a node, resolving names in
// the drawing's tables: 5100 or -5001 (error number set).
int dwg_entcommon(const DwgResbuf* rb, int mode, DwgEntity* node, DwgDrawing* drawing);
// Stores a 210 extrusion direction normalised into an owned slot (left empty for 0,0,1):
// 5100, or -5001 for a zero vector or no memory.
int dwg_entextrusion(const DwgResbuf* rb, double** slot, int mode);
