// R13 drawings: the internal interface of the units that read AC1012 files.
//
// The reader walks the object stream of the file in file order (r13_read.cpp), decodes each
// object's fields through the bit-stream reader (r13_bits.cpp) and the per-type readers
// (r13_objects.cpp, r13_tables.cpp), assembles tables and entity lists from the objects and
// resolves their references (r13_assemble.cpp), and reads the header variables (r13_header.cpp).
// The drawing opener calls dwg_r13read once the signature says AC1012.
#pragma once
#include <cstdint>

#include "dwgint.h"

// ---- Entry -------------------------------------------------------------------------------------
// dwg_r13read (declared in dwgint.h for the drawing opener) reads everything of an R13 drawing
// after its signature. The drawing has its file name, its file or the means to open it, its
// table array and its header buffer of defaults. Returns 0, -2 no memory, -4 a stretch of the
// file cannot be read, -5 not a readable R13 header, -6 an object shorter than 5 bytes, -7
// malformed data. On failure the caller frees the drawing.

// ---- Bit-stream reader ------------------------------------------------------------------------
// A read position in the drawing's read buffer: byte offset, bit offset (0 = most significant
// bit of the byte) and the valid end, the first byte offset that may not be read (the end of the
// object or of the loaded stretch, whichever comes first).
struct DwgR13Cursor {
  const unsigned char* data;
  int32_t byte;
  int16_t bit;
  int32_t end;
};

// Value codes of dwg_r13value.
enum : int {
  DWG_R13_RC = -101,  // raw char, 1 byte
  DWG_R13_RS = -102,  // raw short, 2 bytes
  DWG_R13_RL = -103,  // raw long, 4 bytes
  DWG_R13_RD = -104,  // raw double, 8 bytes
  DWG_R13_H = -105,   // handle: count byte, bytes; text of DWG_HANDLE_TEXT bytes
  DWG_R13_CH = -106,  // coded handle: code and count nibbles, bytes; result the code
  DWG_R13_BS = -202,  // bit short
  DWG_R13_BL = -203,  // bit long
  DWG_R13_BD = -204,  // bit double
  DWG_R13_TV = -205,  // text: bit short length, bytes; destination of maximum + 1 bytes
};

// Reads one value of `code` (N > 0: N raw bits packed most significant first into consecutive
// destination bytes, each cleared when reached; 0: nothing; the codes above) and advances the
// cursor. Returns 0 (the reference code for DWG_R13_CH), -1 (absent argument or unknown code),
// -2 (cursor before the buffer), -3 (handle count above 8), -4 (text length negative or above
// `maximum`) or -7 (past the valid end). On a negative result the cursor is put back.
int dwg_r13value(DwgR13Cursor* cursor, void* destination, int maximum, int code);
// Decodes the modular-short object size at `bytes` (at least 4 readable): size and field length
// (2 or 4).
void dwg_r13objsize(const unsigned char* bytes, int32_t* size, int* fieldLength);

// Field reader with a sticky status: the first failure is kept and every later read returns
// zero, so a record reader reads its fields in stream order and checks once at the end.
class DwgR13Fields {
 public:
  explicit DwgR13Fields(DwgR13Cursor* cursor) : cursor_(cursor) {}
  int status() const { return status_; }
  void fail(int status) { if (status_ == 0) status_ = status; }
  bool bit();
  uint8_t bits(int count);  // up to 8 raw bits, the first read in the highest of them
  uint8_t rc();
  double rd();
  int16_t bs();
  int32_t bl();
  double bd();
  void bd3(double v[3]);
  // Text of at most `maximum` characters as a new heap copy; null on failure.
  char* tv(int maximum);
  // Coded handle: text into `handle` (DWG_HANDLE_TEXT bytes); returns the reference code.
  int ch(char* handle);
  DwgR13Cursor* cursor() { return cursor_; }

 private:
  int read(void* destination, int maximum, int code);
  DwgR13Cursor* cursor_;
  int status_ = 0;
};

// ---- Objects -----------------------------------------------------------------------------------
// Category of an R13 object type: 0 none, 1 entity, 2 sub-entity, 3 solid-model entity, 4 table
// control, 5 table record, 6 other object.
int dwg_r13category(int type);
// Mode bits of an entity: the six bits after its data size, first bit highest (entity mode,
// two reactor-count bits left 0, by-layer linetype, no links).
enum : uint8_t { DWG_R13_BYLAYER_LT = 0x02, DWG_R13_NO_LINKS = 0x01 };

// Reads the type-specific fields of the object of R13 type `type` at the cursor into `node`
// (sets its type and data). Types without a reader leave the node alone and return 0. Returns 0,
// -2 or -7; on failure the node's data is freed.
int dwg_r13readtype(DwgDrawing* drawing, DwgR13Cursor* cursor, int type, DwgEntity* node);
// Table-record readers (category 5), used by dwg_r13readtype.
int dwg_r13tablerec(DwgDrawing* drawing, DwgR13Fields& in, int type, DwgEntity* node);
// Frees parts of a node and nulls them: its data block (with the block's owned fields, by the
// node's type) and/or its object information (with the reference chain).
enum { DWG_R13_RELEASE_DATA = 1, DWG_R13_RELEASE_INFO = 2 };
void dwg_r13release(DwgEntity* node, int parts);
// The n-th (from 1) handle reference of code 5 of a node, or null.
DwgHandleRef* dwg_r13ref5(DwgEntity* node, int n);

// ---- Assembly ----------------------------------------------------------------------------------
// Removes all but the last copy of objects sharing a handle. Returns 0 or -2.
int dwg_r13dedup(DwgEntity** objects, int32_t* count);
// Fills tables, entity lists and the table-record nodes from the control list and the objects.
// Returns 0, -2 or -7.
int dwg_r13assemble(DwgDrawing* drawing, DwgEntity** controls, DwgEntity** objects,
                    int32_t* count);
// Replaces table references and extended-data handles by table indices. Returns 0 or -2.
int dwg_r13resolve(DwgDrawing* drawing);
// The record index of the node that the handle text names when that node has node type
// `nodeType` and its index lies in the table; else -1.
int dwg_r13tableindex(DwgDrawing* drawing, const char* handle, int nodeType);

// ---- Header variables --------------------------------------------------------------------------
// Reads the header-variables section (file offsets start..end). Returns 0, -2, -4 or -7; on
// failure the header buffer is rebuilt from the defaults.
int dwg_r13hdrvars(DwgDrawing* drawing, int32_t start, int32_t end);
// Copies the active viewport's settings into the view variables. Returns 0, -1, -2 or -3.
int dwg_r13vportvars(DwgDrawing* drawing);

// ---- File layout -------------------------------------------------------------------------------
// Reads the file header; stores the four positions (each may be null). Returns 1 (more than
// three locators), 0 (three), -1 (no file) or -2 (refused). The file position is restored.
int dwg_r13locators(std::FILE* file, int32_t* objectsStart, int32_t* objectsEnd,
                    int32_t* headerStart, int32_t* headerEnd);
// Makes file bytes [offset, offset + length) addressable in the read buffer; stores their
// buffer offset. Returns 0, -1, -2, -3 (longer than the buffer) or -4.
int dwg_r13window(int32_t offset, int32_t length, DwgDrawing* drawing, int32_t* bufferOffset);
