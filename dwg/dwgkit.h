// Dwgkit: the DWG drawing library as its host and its own units see it.
//
// A drawing in memory is one DwgDrawing: its file, the header buffer of system variables, ten
// symbol tables and three singly linked lists of DwgEntity nodes. Every value that crosses the
// library's interface travels in a DwgResbuf. The records keep their field order and widths;
// pointers are native. Exports have C linkage and default visibility; the host finds them with
// dlsym. Status convention of the exports: DWG_OK (5100) for success, DWG_FAIL (-5001) for
// failure, the reason left in DwgErrno.
#pragma once
#include <cstdint>
#include <cstdio>

#define DWG_EXPORT extern "C" __attribute__((visibility("default")))

// ---- Status codes ----------------------------------------------------------------------------
enum : int {
  DWG_OK = 5100,
  DWG_FAIL = -5001,
  DWG_TBL_REFUSED = -5003,  // every refusal of dwg_tblmesser
  DWG_ENDBLK_MADE = -5005,  // dwg_entmake made an ENDBLK
};

// Value-type codes of result buffers.
enum : int16_t {
  DWG_RTNONE = 5000,
  DWG_RTREAL = 5001,
  DWG_RTPOINT = 5002,
  DWG_RTSHORT = 5003,
  DWG_RTANG = 5004,
  DWG_RTSTR = 5005,
  DWG_RTENAME = 5006,
  DWG_RTPICKS = 5007,
  DWG_RTORINT = 5008,
  DWG_RT3DPOINT = 5009,
  DWG_RTLONG = 5010,
  DWG_RTVOID = 5014,
  DWG_RTLB = 5016,
  DWG_RTLE = 5017,
  DWG_RTDOTE = 5018,
  DWG_RTNIL = 5019,
  DWG_RTDXF0 = 5020,
  DWG_RTT = 5021,
};

// Library error numbers (DwgErrno values).
enum : int16_t {
  DWG_E_NO_NEXT = 8,
  DWG_E_AT_ENDBLK = 9,
  DWG_E_NO_ENTITY = 10,
  DWG_E_NO_HANDLE = 13,
  DWG_E_BAD_TABLE = 18,
  DWG_E_EMPTY_NAME = 19,
  DWG_E_READ_ONLY = 20,
  DWG_E_OUT_OF_RANGE = 22,
  DWG_E_OPEN = 501,
  DWG_E_CREATE = 502,
  DWG_E_SEEK_READ = 503,
  DWG_E_NOT_DWG = 504,
  DWG_E_WALK = 505,
  DWG_E_BAD_RECORD = 506,
  DWG_E_WRITE = 508,
};

// Entity type codes (index into the entity-type name table); bit 7 of a node's type = erased.
enum : uint8_t {
  DWG_T_INVALID = 0, DWG_T_LINE = 1, DWG_T_POINT = 2, DWG_T_CIRCLE = 3, DWG_T_SHAPE = 4,
  DWG_T_BEGIN = 5, DWG_T_END = 6, DWG_T_TEXT = 7, DWG_T_ARC = 8, DWG_T_TRACE = 9,
  DWG_T_LOAD = 10, DWG_T_SOLID = 11, DWG_T_BLOCK = 12, DWG_T_ENDBLK = 13, DWG_T_INSERT = 14,
  DWG_T_ATTDEF = 15, DWG_T_ATTRIB = 16, DWG_T_SEQEND = 17, DWG_T_PATCH = 18,
  DWG_T_POLYLINE = 19, DWG_T_VERTEX = 20, DWG_T_SLINE = 21, DWG_T_3DFACE = 22,
  DWG_T_DIMENSION = 23, DWG_T_VIEWPORT = 24, DWG_T_ELLIPSE = 25, DWG_T_SPLINE = 26,
  DWG_T_REGION = 27, DWG_T_3DSOLID = 28, DWG_T_BODY = 29, DWG_T_RAY = 30, DWG_T_XLINE = 31,
  DWG_T_DICTIONARY = 32, DWG_T_MTEXT = 33, DWG_T_LEADER = 34, DWG_T_TOLERANCE = 35,
  DWG_T_MLINE = 36, DWG_T_TABLE = 37, DWG_T_BLOCK_RECORD = 38, DWG_T_LAYER = 39,
  DWG_T_STYLE = 40, DWG_T_LTYPE = 41, DWG_T_VIEW = 42, DWG_T_UCS = 43, DWG_T_VPORT = 44,
  DWG_T_APPID = 45, DWG_T_DIMSTYLE = 46, DWG_T_VX_TABLE_RECORD = 47, DWG_T_GROUP = 48,
  DWG_T_MLINESTYLE = 49, DWG_T_OLEFRAME = 50,
  DWG_T_COUNT = 51,
  DWG_T_ERASED = 0x80,
};

// Table indices, in the order of the drawing's table array.
enum : int {
  DWG_TBL_BLOCK = 0, DWG_TBL_LAYER, DWG_TBL_STYLE, DWG_TBL_LTYPE, DWG_TBL_VIEW, DWG_TBL_UCS,
  DWG_TBL_VPORT, DWG_TBL_APPID, DWG_TBL_DIMSTYLE, DWG_TBL_VX, DWG_TBL_COUNT
};

// Linetype indices that stand for BYLAYER and BYBLOCK; colour numbers of the same.
enum : int16_t { DWG_LT_BYLAYER = 32767, DWG_LT_BYBLOCK = 32766 };
enum : int16_t { DWG_COLOR_BYBLOCK = 0, DWG_COLOR_BYLAYER = 256 };

struct DwgEntity;
struct DwgDrawing;

// ---- Result buffers --------------------------------------------------------------------------
// An entity name: the node and the drawing that holds it; copied by value, owns nothing.
struct DwgEname {
  DwgEntity* entity;
  DwgDrawing* drawing;
};

// Binary value: length 0..127 then an owned block of that many bytes.
struct DwgBinary {
  int16_t length;
  unsigned char* bytes;
};

union DwgValue {
  int16_t shortValue;
  int32_t longValue;
  double realValue;
  double point[3];
  char* text;
  DwgEname entityName;
  DwgBinary binary;
};

// One buffer of a list; a heap block, zero-filled when made. What a buffer owns follows from its
// code alone (dwg_rbowns): a text for the text codes, a binary block for the binary codes.
struct DwgResbuf {
  DwgResbuf* next;
  int16_t code;
  DwgValue value;
};

// ---- System-variable storage -----------------------------------------------------------------
struct DwgSysvarBuffer {
  unsigned char* data;
  int32_t size;
};

// ---- Read windows ----------------------------------------------------------------------------
struct DwgReadBuffer {
  unsigned char* data;   // 102400 bytes
  int32_t size;
  int32_t filePosition;  // file address of data[0]; -102410 when nothing is loaded
  int32_t spare;
};
enum : int32_t { DWG_READ_WINDOW = 102400, DWG_WINDOW_EMPTY = -102410 };

// ---- Symbol tables ---------------------------------------------------------------------------
struct DwgTable {
  int16_t count;
  void* records;  // array of `count` records of the table's own record type
};

struct DwgBlockRec {
  uint8_t flags;  // bit 7: erased or unused
  char* name;
  double basePoint[3];
  char* extraText;
  DwgEname firstEntity;  // first entity after the BLOCK entity; null when not loaded
  int32_t fileAddress;   // the BLOCK entity's address in the file (relative, low 29 bits)
};

struct DwgLayerRec {
  uint8_t flags;
  char* name;
  int16_t color;
  int16_t ltype;
  char* extraText;
};

struct DwgFont;

struct DwgStyleRec {
  uint8_t flags;
  char* name;
  double height;
  double widthFactor;
  double oblique;
  uint8_t generation;
  double lastHeight;
  char* fontFile;
  char* bigFontFile;
  DwgFont* font;  // in the drawing's fonts chain; not owned
};

struct DwgLtypeRec {
  uint8_t flags;
  char* name;
  char* description;
  uint8_t alignment;
  double* dashes;  // dashCount doubles; null when the count is 0
  uint8_t dashCount;
  double patternLength;
};

struct DwgViewRec {
  uint8_t flags;
  char* name;
  double height;
  double center[3];
  double width;
  double direction[3];
  int16_t viewWord;
  double target[3];
  double lensLength;
  double twist;
  double frontClip;
  double backClip;
  int16_t viewMode;
};

struct DwgUcsRec {
  uint8_t flags;
  char* name;
  double origin[3];
  double xAxis[3];
  double yAxis[3];
};

struct DwgVportRec {
  uint8_t flags;
  char* name;
  double lowerLeft[3];
  double upperRight[3];
  double target[3];
  double direction[3];
  double twist;
  double height;
  double center[3];
  double aspect;
  double lensLength;
  double frontClip;
  double backClip;
  int16_t viewportId;
  int16_t viewMode;
  int16_t circleZoom;
  int16_t fastZoom;
  int16_t ucsIcon;
  int16_t snapOn;
  int16_t gridOn;
  int16_t snapStyle;
  int16_t snapIsopair;
  double snapRotation;
  double snapBase[3];
  double snapSpacing[3];
  double gridSpacing[3];
};

struct DwgAppidRec {
  uint8_t flags;
  char* name;
  int16_t flags71;
};

struct DwgDimstyleRec {
  uint8_t flags;
  char* name;
  // Groups 40..48 (DIMSCALE, DIMASZ, DIMEXO, DIMDLI, DIMEXE, DIMRND, DIMDLE, DIMTP, DIMTM) and
  // 140..145 (DIMTXT, DIMCEN, DIMTSZ, DIMALTF, DIMLFAC, DIMTVP).
  double reals[15];
  uint8_t flags71[8];    // groups 71..78
  uint8_t flags170[6];   // groups 170..175
  char* dimpost;
  char* dimapost;
  char* dimblk;
  char* dimblk1;
  char* dimblk2;
  int16_t colors[3];     // groups 176..178
  double dimtfac;        // group 146
  double dimgap;         // group 147
  uint8_t flags270[15];  // groups 270..275 and 280..288
  int16_t textStyle;     // group 340
  char* extraText;
};

struct DwgVxRec {
  uint8_t flags;
  char* name;
  int32_t viewportAddress;
};

// ---- Shape fonts -----------------------------------------------------------------------------
struct DwgShape {
  int16_t code;
  int16_t byteCount;
  unsigned char* bytes;
};

struct DwgFont {
  char* name;
  char* description;
  uint8_t above;
  uint8_t below;
  uint8_t modes;
  uint8_t encoding;
  uint8_t embedding;
  int16_t shapeCount;
  DwgShape* shapes;
  DwgFont* next;
};

// ---- Entities --------------------------------------------------------------------------------
// Made on demand: xdata is the owned extended-data block (16-bit length, then items).
struct DwgCommonData {
  unsigned char* xdata;
  double* thickness;
  double* ltscale;
  int16_t visibility;
  int32_t value90;
};

// One handle reference of an R13 object (read time only).
struct DwgHandleRef {
  uint8_t code;
  char* handle;  // owned, at most 16 characters
  DwgHandleRef* next;
};

// R13 object information of a node (read time only).
struct DwgObjectInfo {
  int32_t ordinal;
  DwgHandleRef* layerRef;  // into refs; not owned
  DwgHandleRef* ltypeRef;  // into refs; not owned
  DwgHandleRef* refs;      // owned chain
  uint8_t modeBits;
};

struct DwgEntity {
  uint8_t type;
  char* handle;  // upper-case hexadecimal, no leading zeros; null when none
  DwgCommonData* common;
  int16_t layer;
  int16_t ltype;
  int16_t color;
  int16_t paperSpace;
  DwgObjectInfo* objectInfo;
  void* data;  // per-type data block
  void* hostGraphics;
  void* spareBlock;
  DwgEntity* next;
};

// Per-type data blocks. `extrusion` is an owned pointer to three doubles (null: 0,0,1).
struct DwgLineData {
  double start[3];
  double end[3];
  double* extrusion;
};

struct DwgPointData {
  double point[3];
  double* extrusion;
  double angle;
};

struct DwgCircleData {
  double center[3];
  double radius;
  double* extrusion;
};

struct DwgShapeData {
  double insertion[3];
  double size;
  uint8_t shapeNumber;
  double rotation;
  int16_t styleIndex;
  double widthFactor;
  double oblique;
  double* extrusion;
};

struct DwgTextData {
  char* text;
  double insertion[3];
  double alignPoint[3];
  double height;
  double widthFactor;
  double rotation;
  double oblique;
  int16_t styleIndex;
  uint8_t generation;
  uint8_t hJustify;
  uint8_t vJustify;
  double* extrusion;
  DwgHandleRef* styleRef;  // R13 read time only; not owned
};

struct DwgArcData {
  double center[3];
  double radius;
  double startAngle;
  double endAngle;
  double* extrusion;
};

// TRACE and SOLID.
struct DwgTraceData {
  double corners[4][3];
  double* extrusion;
};

struct DwgBlockData {
  double basePoint[3];
  char* text3;
  char* name;
};

struct DwgInsertData {
  uint8_t attribsFollow;
  int16_t blockIndex;
  double insertion[3];
  double xScale;
  double yScale;
  double zScale;
  double rotation;
  int16_t rowCount;
  int16_t columnCount;
  double rowSpacing;
  double columnSpacing;
  double* extrusion;
  DwgHandleRef* blockRef;  // R13 read time only; not owned
};

struct DwgAttdefData {
  char* defaultValue;
  char* prompt;
  char* tag;
  double insertion[3];
  double alignPoint[3];
  double height;
  double widthFactor;
  double rotation;
  double oblique;
  int16_t styleIndex;
  uint8_t generation;
  uint8_t attributeFlags;
  uint8_t fieldLength;
  uint8_t hJustify;
  uint8_t vJustify;
  double* extrusion;
  DwgHandleRef* styleRef;
};

struct DwgAttribData {
  char* value;
  char* tag;
  double insertion[3];
  double alignPoint[3];
  double height;
  double widthFactor;
  double rotation;
  double oblique;
  int16_t styleIndex;
  uint8_t generation;
  uint8_t attributeFlags;
  uint8_t fieldLength;
  uint8_t hJustify;
  uint8_t vJustify;
  double* extrusion;
  DwgHandleRef* styleRef;
};

struct DwgSeqendData {
  DwgEntity* owner;
};

struct DwgPolylineData {
  double elevation;
  uint8_t flags;
  double startWidth;
  double endWidth;
  double* extrusion;
  int16_t meshM;
  int16_t meshN;
  int16_t smoothM;
  int16_t smoothN;
  int16_t surfaceType;
};

struct DwgVertexData {
  double point[3];
  double startWidth;
  double endWidth;
  double bulge;
  uint8_t flags;
  double tangent;
  int16_t faceIndices[4];
};

struct DwgFaceData {
  double corners[4][3];
  int16_t invisibleEdges;
};

struct DwgDimensionData {
  int16_t blockIndex;
  double defPoint[3];
  double textMid[3];
  double point12[3];
  uint8_t dimType;
  char* text;
  double point13[3];
  double point14[3];
  double point15[3];
  double point16[3];
  double leaderLength;
  double angle;
  double obliqueAngle;
  double textRotation;
  double horizontalDir;
  int16_t styleIndex;
  double* extrusion;
  double ones[3];
  DwgHandleRef* dimStyleRef;  // R13 read time only; not owned
  DwgHandleRef* blockRef;     // R13 read time only; not owned
};

struct DwgViewportData {
  double center[3];
  double width;
  double height;
  int16_t viewportId;
  int16_t status;
};

// Types that only R13 files give.
struct DwgEllipseData {
  double center[3];
  double majorAxis[3];
  double axisRatio;
  double startParam;
  double endParam;
  double* extrusion;
};

struct DwgRayData {  // RAY and XLINE
  double point[3];
  double direction[3];
};

struct DwgMtextData {
  char* text;
  double insertion[3];
  double xDirection[3];
  double rectWidth;
  double extentsHeight;
  double extentsWidth;
  double height;
  int16_t styleIndex;
  DwgHandleRef* styleRef;
  uint8_t attachment;
  uint8_t drawingDirection;
  double* extrusion;
};

struct DwgTableControlData {
  int16_t tableIndex;
  int16_t entryCount;
};

// BLOCK_RECORD nodes of an R13 file: a BLOCK table record with its external-reference path.
struct DwgBlockRecordData {
  DwgBlockRec record;
  char* xrefPath;
};
// The other table-record nodes (LAYER .. VX_TABLE_RECORD) hold the table's record type.

// ---- Drawing ---------------------------------------------------------------------------------
struct DwgDrawing {
  char* fileName;
  std::FILE* file;
  void* spareBlock;
  std::FILE* spareFile;
  int16_t version;  // 0 R10, 1 R12, 2 R13 and new drawings
  int32_t entitiesStart, entitiesEnd;
  int32_t blocksStart, blocksEnd;
  int32_t extrasStart, extrasEnd;
  int32_t anonymousCounter;
  DwgSysvarBuffer header;
  DwgTable* tables;      // DWG_TBL_COUNT tables
  int16_t* tableCursor;  // DWG_TBL_COUNT indices
  DwgEntity* entities;
  DwgEntity* entitiesTail;
  DwgEntity* lastEntity;
  DwgEntity* blockEntities;
  DwgEntity* blockEntitiesTail;
  DwgEntity* lastBlockEntity;
  DwgEntity* objects;
  DwgEntity** handleIndex;
  int32_t handleCount;
  int16_t handleIndexValid;
  DwgReadBuffer readBuffers[2];
  int16_t blockState;
  int16_t polylineOpen;
  DwgEntity* lastComplex;
  void* hostUndo;
  void* hostGraphics;
  DwgFont* fonts;
  DwgDrawing* next;
};
enum : int16_t { DWG_V_R10 = 0, DWG_V_R12 = 1, DWG_V_R13 = 2 };

// ---- Host hooks and the error number ---------------------------------------------------------
typedef void (*DwgHook)(void*);
struct DwgHostHooks {
  DwgHook entityGraphics;
  DwgHook drawingGraphics;
  DwgHook drawingUndo;
};

extern "C" {
extern __attribute__((visibility("default"))) int16_t DwgErrno;
extern __attribute__((visibility("default"))) DwgHostHooks dwg_hosthooks;
}

// ---- Exports: result buffers -----------------------------------------------------------------
DWG_EXPORT DwgResbuf* dwg_newrb(int code, const char* letter, const void* value);
// (code, value, code, value, ..., 0): texts are const char*, points const double*, entity names
// const DwgEname*, reals double, shorts and longs int.
DWG_EXPORT DwgResbuf* dwg_buildlist(int code, ...);
DWG_EXPORT int dwg_relrb(DwgResbuf* list);
DWG_EXPORT void dwg_free(void* block);

// ---- Exports: freeing, hooks and no-op functions ---------------------------------------------
DWG_EXPORT void dwg_freefilell(DwgDrawing* drawing);
DWG_EXPORT void dwg_freetabdata(DwgTable* tables);
DWG_EXPORT void dwg_freeentll(DwgEntity* node);
DWG_EXPORT void dwg_freefonts(DwgFont* font);
DWG_EXPORT void dwg_freetabrec(DwgTable* tables, int table, int record);
DWG_EXPORT void dwg_freer(void* block, int line, const char* unit);
DWG_EXPORT void dwg_setgrafunptrs(DwgHook entityGraphics, DwgHook drawingGraphics);
DWG_EXPORT void dwg_setundofunptr(DwgHook drawingUndo);
DWG_EXPORT void dwg_db_dumpfilell(DwgDrawing* drawing);
DWG_EXPORT void dwg_db_writerb(DwgResbuf* list);
DWG_EXPORT void dwg_adscode(void);
DWG_EXPORT void dwg_clean(void);
DWG_EXPORT int dwg_db_readrb(void);

// ---- Exports: utilities ----------------------------------------------------------------------
DWG_EXPORT char* dwg_trim(char* text, const char* modes);

// ---- Exports: system variables ---------------------------------------------------------------
// One row of the system-variable table.
struct DwgSysvarRow {
  const char* name;
  int16_t valueType;     // 5001 real, 5002 2D point, 5003 short, 5005 text, 5009 3D point, 5010 long
  int16_t storageClass;  // 0 drawing header, 1 configuration, 2 session
  uint16_t flags;        // DWG_SV_*
  int16_t offset;        // byte offset in its class buffer; -1 until sized (classes 1 and 2)
  int32_t size;          // bytes of storage; 0 for computed variables
  const char* range;     // "min_max", either side may be empty; "" for none
  const char* defaultText;
};
enum : uint16_t {
  DWG_SV_CONVERT = 0x1,    // converted on reading and writing
  DWG_SV_CHECK = 0x2,      // checked on writing
  DWG_SV_COMPUTED = 0x8,   // no storage: computed on reading, read-only
  DWG_SV_NORMALISE = 0x10, // normalised on writing
};

extern "C" {
extern __attribute__((visibility("default"))) DwgSysvarRow dwg_sysvar[];
extern __attribute__((visibility("default"))) const int dwg_nvars;
}

DWG_EXPORT const DwgSysvarRow* dwg_findsysvar(const char* name);
// Makes the storage of a class (0 header, 1 configuration, 2 session) filled with the defaults,
// freeing what `buffer` held first; with a null buffer only sizes. `tables` serve the class-0
// defaults that name table records. Returns the class's storage size, or -1.
DWG_EXPORT int dwg_makesvbuf(int storageClass, DwgSysvarBuffer* buffer, DwgTable* tables);
DWG_EXPORT int dwg_getvar(const char* name, DwgResbuf* result, DwgDrawing* drawing,
                          DwgSysvarBuffer* config, DwgSysvarBuffer* session);
DWG_EXPORT int dwg_setvar(const char* name, const DwgResbuf* value, DwgDrawing* drawing,
                          DwgSysvarBuffer* config, DwgSysvarBuffer* session, int noTransform);
DWG_EXPORT int dwg_str2rb(const char* text, DwgResbuf* result);
DWG_EXPORT const DwgSysvarRow* dwg_GetLastSetvar(void);
DWG_EXPORT DwgSysvarRow* dwg_Getsysvar(void);
DWG_EXPORT int dwg_Getnvars(void);

// ---- Exports: coordinate transforms ----------------------------------------------------------
DWG_EXPORT int dwg_trans(const double point[3], const DwgResbuf* from, const DwgResbuf* to,
                         int displacement, double result[3], DwgDrawing* drawing);

// ---- Exports: opening, entity walking and handles --------------------------------------------
// Opens an R10, R12 or R13 drawing; *status (when given) receives 0 or a negative code.
DWG_EXPORT DwgDrawing* dwg_opendwg(const char* path, int16_t* status);
DWG_EXPORT int dwg_entnext(const DwgEname* start, DwgEname* result, DwgDrawing* drawing);
DWG_EXPORT int dwg_entlast(DwgEname* result, DwgDrawing* drawing);
DWG_EXPORT int dwg_entdel(const DwgEname* ename);
DWG_EXPORT int dwg_handent(const char* handle, DwgEname* result, DwgDrawing* drawing);
// Steps to the next entity record of an R10/R12 file (position -1: entity section start, -2:
// block section start). Returns 0, 1 (no further record) or a negative code.
DWG_EXPORT int dwg_bentnext(int32_t* position, int skipErased, DwgDrawing* drawing);

// ---- Exports: table fix-up, new drawings, entity lists and saving ----------------------------
// Trims unused records from the tables' ends, makes every record's texts present and loads the
// styles' fonts. Returns 0, -1 (no drawing or no tables) or -2 (no memory).
DWG_EXPORT int dwg_fixtables(DwgDrawing* drawing);
// A new empty drawing with the default tables and header (name null: no file name), or null.
DWG_EXPORT DwgDrawing* dwg_newdwg(const char* fileName);
// The ten default tables of a new drawing, or null.
DWG_EXPORT DwgTable* dwg_newtabs(void);
// One entity as a result-buffer list (the host frees it with dwg_relrb), with the extended
// data of the applications whose name patterns `apps` holds (null: none); null on failure.
DWG_EXPORT DwgResbuf* dwg_entgetx(const DwgEname* ename, const DwgResbuf* apps);
// The extended-data block as a list that begins with -3, for the applications asked for;
// *status 0, -1 (nothing selected or a null argument) or -2 (no memory).
DWG_EXPORT DwgResbuf* dwg_xdata2rb(const unsigned char* block, const DwgResbuf* apps,
                                   DwgDrawing* drawing, int* status);
// Saves the drawing as an R12 file (version 10 or 12; path null or empty: its file name).
// Returns 5100 or -5001 with DwgErrno 504 (bad version), 502 (cannot create) or 508 (write).
DWG_EXPORT int dwg_savedwg(const char* path, DwgDrawing* drawing, int version);

// ---- Exports: symbol tables ------------------------------------------------------------------
// One record of a table as a list (the host frees it with dwg_relrb): the record of that name,
// or with no name the next one of the table's walk (restarted by `rewind`); null when none.
DWG_EXPORT DwgResbuf* dwg_tblgetter(const char* table, const char* name, int rewind,
                                    DwgDrawing* drawing);
// Erases or restores (mode 0), adds (1), modifies (2) or renames (3) the record that the list
// names. Returns 5100 or -5003.
DWG_EXPORT int dwg_tblmesser(const DwgResbuf* list, int mode, DwgDrawing* drawing);
// Registers an application name (an APPID record): 5100 or -5001.
DWG_EXPORT int dwg_regapp(const char* name, DwgDrawing* drawing);
// Adds one zero-filled record of `recordSize` bytes at the end of the table whose record array
// is *records and counts it: 0, -1 (bad argument or the table full) or -2 (no memory).
DWG_EXPORT int dwg_growtab(void** records, DwgTable* table, int recordSize);

// ---- Exports: viewports ----------------------------------------------------------------------
// The viewports of the active tiled configuration in *result (null in paper space), each a
// 5016 .. 5017 sub-list, brief (full 0) or with every field. Returns 5100 or -5001.
DWG_EXPORT int dwg_vports(DwgResbuf** result, DwgDrawing* drawing, int full);

// ---- Exports: colour names and arc geometry --------------------------------------------------
DWG_EXPORT int16_t dwg_colorbyname(const char* text);
// The arc through three points (xy plane), counter-clockwise from *start to *end: 0, -1 (no
// arc) or -2 (p1 and p3 coincide: the circle over p1 p2, no angles).
DWG_EXPORT int dwg_arc3points(const double p1[3], const double p2[3], const double p3[3],
                              double centre[3], double* radius, double* start, double* end);
// Intersection of the lines AB and CD: -1 (parallel) or bit 0 on AB, bit 1 on CD.
DWG_EXPORT int dwg_intersect2d(const double a[3], const double b[3], const double c[3],
                               const double d[3], double out[3]);
// Brings *a (and *b when given) into [0, 2 pi), then *b above *a.
DWG_EXPORT void dwg_normangles(double* a, double* b);

// ---- Exports: entity making ------------------------------------------------------------------
// Makes an entity from a list and appends it: 5100, -5005 (an ENDBLK was made) or -5001. A
// null list ends an open block definition and complex entity.
DWG_EXPORT int dwg_entmake(const DwgResbuf* list, DwgDrawing* drawing);
// Rewrites the entity named by group -1 from a list: 5100 or -5001.
DWG_EXPORT int dwg_entmod(const DwgResbuf* list, DwgDrawing* drawing);
DWG_EXPORT int dwg_entupd(void);

// ---- Exports: builders and adders ------------------------------------------------------------
// The common properties of a built or added entity. A null pointer stands for: current layer,
// BYLAYER (adders) or current (builders) linetype and colour, no thickness, scale 1.
struct DwgProps {
  const char* layer;   // null or empty: CLAYER
  const char* ltype;   // null or empty: CELTYPE (builders), "BYLAYER" (adders)
  double thickness;
  int color;           // builders: 65535 gives CECOLOR
  double ltscale;      // builders only
  int visibility;      // builders only (group 60)
  int paperSpace;      // builders only (group 67)
  int32_t value90;     // builders only
};

// Gives the next handle of the drawing (when HANDLES is on) as an owned text in *handle (null
// when handles are off). Returns 5100 or -5001.
DWG_EXPORT int dwg_nexthandle(char** handle, DwgDrawing* drawing);
// A new node with the common properties in *node (the caller's, also after a failure); its
// handle unless `noHandle`. Returns 5100 or -5001.
DWG_EXPORT int dwg_buildcommon(const DwgProps* props, const DwgResbuf* xdata, DwgDrawing* drawing,
                               DwgEntity** node, int noHandle);

#define DWG_BUILD_TAIL const DwgResbuf* xdata, DwgDrawing* drawing, DwgEntity** node, int noHandle
DWG_EXPORT int dwg_buildline(const DwgProps* p, const double* extrusion, const double* start,
                             const double* end, DWG_BUILD_TAIL);
DWG_EXPORT int dwg_buildpoint(const DwgProps* p, const double* extrusion, const double* point,
                              double angle, DWG_BUILD_TAIL);
DWG_EXPORT int dwg_buildcircle(const DwgProps* p, const double* extrusion, const double* centre,
                               double radius, DWG_BUILD_TAIL);
DWG_EXPORT int dwg_buildarc(const DwgProps* p, const double* extrusion, const double* centre,
                            double radius, double start, double end, DWG_BUILD_TAIL);
DWG_EXPORT int dwg_buildarc3point(const DwgProps* p, const double* extrusion, const double* p1,
                                  const double* p2, const double* p3, DWG_BUILD_TAIL);
DWG_EXPORT int dwg_buildshape(const DwgProps* p, const double* extrusion, const double* insertion,
                              double size, const char* shapeName, double rotation,
                              double widthFactor, double oblique, DWG_BUILD_TAIL);
DWG_EXPORT int dwg_buildtext(const DwgProps* p, const double* extrusion, const double* insertion,
                             double height, const char* text, double rotation, double widthFactor,
                             double oblique, const char* style, int generation, int hJustify,
                             int vJustify, const double* alignPoint, DWG_BUILD_TAIL);
DWG_EXPORT int dwg_buildtrace(const DwgProps* p, const double* extrusion, const double* c1,
                              const double* c2, const double* c3, const double* c4, DWG_BUILD_TAIL);
DWG_EXPORT int dwg_buildsolid(const DwgProps* p, const double* extrusion, const double* c1,
                              const double* c2, const double* c3, const double* c4, DWG_BUILD_TAIL);
DWG_EXPORT int dwg_build3dface(const DwgProps* p, const double* c1, const double* c2,
                               const double* c3, const double* c4, int invisibleEdges,
                               DWG_BUILD_TAIL);
DWG_EXPORT int dwg_buildpolyline(const DwgProps* p, const double* extrusion, int entitiesFollow,
                                 const double* point, int flags, double startWidth,
                                 double endWidth, int meshM, int meshN, int smoothM, int smoothN,
                                 int surfaceType, DWG_BUILD_TAIL);
DWG_EXPORT int dwg_buildvertex(const DwgProps* p, const double* point, double startWidth,
                               double endWidth, double bulge, int flags, double tangent,
                               DWG_BUILD_TAIL);
DWG_EXPORT int dwg_buildseqend(const DwgProps* p, DWG_BUILD_TAIL);
DWG_EXPORT int dwg_buildinsert(const DwgProps* p, const double* extrusion, int attribsFollow,
                               const char* block, const double* insertion, double xScale,
                               double yScale, double zScale, double rotation, int rowCount,
                               int columnCount, double rowSpacing, double columnSpacing,
                               DWG_BUILD_TAIL);
DWG_EXPORT int dwg_buildattdef(const DwgProps* p, const double* extrusion, const double* insertion,
                               double height, const char* defaultValue, const char* prompt,
                               const char* tag, int attributeFlags, int fieldLength,
                               double rotation, double widthFactor, double oblique,
                               const char* style, int generation, int hJustify, int vJustify,
                               const double* alignPoint, DWG_BUILD_TAIL);
DWG_EXPORT int dwg_buildattrib(const DwgProps* p, const double* extrusion, const double* insertion,
                               double height, const char* value, const char* tag,
                               int attributeFlags, int fieldLength, double rotation,
                               double widthFactor, double oblique, const char* style,
                               int generation, int hJustify, int vJustify,
                               const double* alignPoint, DWG_BUILD_TAIL);
DWG_EXPORT int dwg_buildblock(const DwgProps* p, const char* name, int flags,
                              const double* basePoint, const char* path, DwgDrawing* drawing,
                              DwgEntity** node, int noHandle);
DWG_EXPORT int dwg_builddimension(const DwgProps* p, const double* extrusion, const char* block,
                                  const char* dimStyle, const double* p10, const double* p11,
                                  const double* p12, int dimType, const char* text,
                                  const double* p13, const double* p14, const double* p15,
                                  const double* p16, double leaderLength, double angle,
                                  double horizontalDir, double obliqueAngle, double textRotation,
                                  DWG_BUILD_TAIL);
DWG_EXPORT int dwg_buildellipse(const DwgProps* p, const double* extrusion, const double* centre,
                                const double* majorAxis, double axisRatio, double startParam,
                                double endParam, DWG_BUILD_TAIL);
DWG_EXPORT int dwg_buildmtext(const DwgProps* p, const double* extrusion, const double* insertion,
                              double height, double rectWidth, const char* text,
                              int attachment, int drawingDirection, const double* xDirection,
                              DWG_BUILD_TAIL);
DWG_EXPORT int dwg_buildray(const DwgProps* p, const double* point, const double* direction,
                            DWG_BUILD_TAIL);
DWG_EXPORT int dwg_buildxline(const DwgProps* p, const double* point, const double* direction,
                              DWG_BUILD_TAIL);
DWG_EXPORT int dwg_buildleader(const DwgProps* p, const double* extrusion, const double* points,
                               int pathType, int pointCount, DWG_BUILD_TAIL);
DWG_EXPORT int dwg_buildmline(const DwgProps* p, DWG_BUILD_TAIL);
DWG_EXPORT int dwg_buildspline(const DwgProps* p, DWG_BUILD_TAIL);
DWG_EXPORT int dwg_buildtolerance(const DwgProps* p, const double* extrusion, const double* p10,
                                  const double* p11, const char* text, const char* dimStyle,
                                  DWG_BUILD_TAIL);
#undef DWG_BUILD_TAIL

// Entity adders: the entity's list goes through dwg_entmake. `extra` (may be null) is appended
// to the list and always freed by the adder. Return 5100 or -5001.
#define DWG_ADD_TAIL DwgResbuf* extra, DwgDrawing* drawing
DWG_EXPORT int dwg_addline(const DwgProps* p, const double* extrusion, const double* start,
                           const double* end, DWG_ADD_TAIL);
DWG_EXPORT int dwg_addpoint(const DwgProps* p, const double* extrusion, const double* point,
                            double angle, DWG_ADD_TAIL);
DWG_EXPORT int dwg_addcircle(const DwgProps* p, const double* extrusion, const double* centre,
                             double radius, DWG_ADD_TAIL);
DWG_EXPORT int dwg_addarc(const DwgProps* p, const double* extrusion, const double* centre,
                          double radius, double start, double end, DWG_ADD_TAIL);
DWG_EXPORT int dwg_addarc3point(const DwgProps* p, const double* extrusion, const double* p1,
                                const double* p2, const double* p3, DWG_ADD_TAIL);
DWG_EXPORT int dwg_addshape(const DwgProps* p, const double* extrusion, const double* insertion,
                            double size, const char* shapeName, double rotation,
                            double widthFactor, double oblique, DWG_ADD_TAIL);
DWG_EXPORT int dwg_addtext(const DwgProps* p, const double* extrusion, const double* insertion,
                           double height, const char* text, double rotation, double widthFactor,
                           double oblique, const char* style, int generation, int hJustify,
                           int vJustify, const double* alignPoint, DWG_ADD_TAIL);
DWG_EXPORT int dwg_addtrace(const DwgProps* p, const double* extrusion, const double* c1,
                            const double* c2, const double* c3, const double* c4, DWG_ADD_TAIL);
DWG_EXPORT int dwg_addsolid(const DwgProps* p, const double* extrusion, const double* c1,
                            const double* c2, const double* c3, const double* c4, DWG_ADD_TAIL);
DWG_EXPORT int dwg_add3dface(const DwgProps* p, const double* c1, const double* c2,
                             const double* c3, const double* c4, int invisibleEdges, DWG_ADD_TAIL);
DWG_EXPORT int dwg_addpolyline(const DwgProps* p, const double* extrusion, int entitiesFollow,
                               const double* point, int flags, double startWidth, double endWidth,
                               int meshM, int meshN, int smoothM, int smoothN, int surfaceType,
                               DWG_ADD_TAIL);
DWG_EXPORT int dwg_addvertex(const DwgProps* p, const double* point, double startWidth,
                             double endWidth, double bulge, int flags, double tangent,
                             DWG_ADD_TAIL);
DWG_EXPORT int dwg_addseqend(DwgDrawing* drawing);
DWG_EXPORT int dwg_addinsert(const DwgProps* p, const double* extrusion, int attribsFollow,
                             const char* block, const double* insertion, double xScale,
                             double yScale, double zScale, double rotation, int columnCount,
                             int rowCount, double columnSpacing, double rowSpacing, DWG_ADD_TAIL);
DWG_EXPORT int dwg_addattdef(const DwgProps* p, const double* extrusion, const double* insertion,
                             double height, const char* defaultValue, const char* prompt,
                             const char* tag, int attributeFlags, int fieldLength, double rotation,
                             double widthFactor, double oblique, const char* style, int generation,
                             int hJustify, int vJustify, const double* alignPoint, DWG_ADD_TAIL);
DWG_EXPORT int dwg_addattrib(const DwgProps* p, const double* extrusion, const double* insertion,
                             double height, const char* value, const char* tag, int attributeFlags,
                             int fieldLength, double rotation, double widthFactor, double oblique,
                             const char* style, int generation, int hJustify, int vJustify,
                             const double* alignPoint, DWG_ADD_TAIL);
DWG_EXPORT int dwg_addblock(const DwgProps* p, const char* name, int flags, const double* basePoint,
                            const char* path, DwgDrawing* drawing);
DWG_EXPORT int dwg_addendblk(DwgDrawing* drawing);
DWG_EXPORT int dwg_adddimension(const DwgProps* p, const double* extrusion, const char* block,
                                const char* dimStyle, const double* p10, const double* p11,
                                const double* p12, int dimType, const char* text,
                                const double* p13, const double* p14, const double* p15,
                                const double* p16, double leaderLength, double angle,
                                double horizontalDir, double obliqueAngle, double textRotation,
                                DWG_ADD_TAIL);
DWG_EXPORT int dwg_addellipse(const DwgProps* p, const double* extrusion, const double* centre,
                              const double* majorAxis, double axisRatio, double startParam,
                              double endParam, DWG_ADD_TAIL);
DWG_EXPORT int dwg_addleader(const DwgProps* p, const double* extrusion, const double* points,
                             int pathType, int pointCount, DWG_ADD_TAIL);
DWG_EXPORT int dwg_addray(const DwgProps* p, const double* point, const double* direction,
                          DWG_ADD_TAIL);
DWG_EXPORT int dwg_addxline(const DwgProps* p, const double* point, const double* direction,
                            DWG_ADD_TAIL);
DWG_EXPORT int dwg_addtolerance(const DwgProps* p, const double* extrusion, const double* p10,
                                const double* p11, const char* text, const char* dimStyle,
                                DWG_ADD_TAIL);
#undef DWG_ADD_TAIL

// Table adders (dwg_tblmesser, mode 1): 5100 or -5001.
DWG_EXPORT int dwg_addappid(const char* name, int flags, DwgDrawing* drawing);
DWG_EXPORT int dwg_addlayer(const char* name, int flags, int color, const char* ltype,
                            DwgDrawing* drawing);
// `dashes` holds `dashItems` dash lengths (null when none), one group 49 each.
DWG_EXPORT int dwg_addltype(const char* name, int flags, const char* description, int dashCount,
                            double patternLength, const double* dashes, int dashItems,
                            DwgDrawing* drawing);
DWG_EXPORT int dwg_addstyle(const char* name, int flags, double height, double widthFactor,
                            double oblique, int generation, double lastHeight,
                            const char* fontFile, const char* bigFontFile, DwgDrawing* drawing);
DWG_EXPORT int dwg_adducs(const char* name, int flags, const double* origin, const double* xAxis,
                          const double* yAxis, DwgDrawing* drawing);
DWG_EXPORT int dwg_addview(const char* name, double height, double width, const double* centre,
                           const double* direction, const double* target, double lensLength,
                           double frontClip, double backClip, double twist, DwgDrawing* drawing);
// texts: groups 3..7; reals40: 40..48; reals140: 140..147; shorts71: 71..78; shorts170: 170..178.
DWG_EXPORT int dwg_adddimstyle(const char* name, int flags, const char* const texts[5],
                               const double reals40[9], const double reals140[8],
                               const int16_t shorts71[8], const int16_t shorts170[9],
                               DwgDrawing* drawing);

// Exports kept for the host that change nothing and return 5100.
DWG_EXPORT int dwg_addmline(...);
DWG_EXPORT int dwg_addmtext(...);
DWG_EXPORT int dwg_addspline(...);
DWG_EXPORT int dwg_modappid(...);
DWG_EXPORT int dwg_modblock(...);
DWG_EXPORT int dwg_moddimstyle(...);
DWG_EXPORT int dwg_modendblk(...);
DWG_EXPORT int dwg_modlayer(...);
DWG_EXPORT int dwg_modltype(...);
DWG_EXPORT int dwg_modstyle(...);
DWG_EXPORT int dwg_moducs(...);
DWG_EXPORT int dwg_modview(...);
DWG_EXPORT int dwg_delappid(...);
DWG_EXPORT int dwg_delblock(...);
DWG_EXPORT int dwg_deldimstyle(...);
DWG_EXPORT int dwg_delendblk(...);
DWG_EXPORT int dwg_dellayer(...);
DWG_EXPORT int dwg_delltype(...);
DWG_EXPORT int dwg_delstyle(...);
DWG_EXPORT int dwg_delucs(...);
DWG_EXPORT int dwg_delview(...);
