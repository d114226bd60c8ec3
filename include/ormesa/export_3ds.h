// The 3D Studio writer and the command "C:OM3DS".
//
// The writer produces a little-endian binary file of nested chunks: every chunk is a 6-byte
// header (u16 id, u32 length counting the header, the chunk's data and every chunk nested
// in it) followed by its data. Chunks whose length is known are written whole; the main,
// editor, object, mesh and face chunks are opened with ChunkBegin, written with a
// provisional length and patched by ChunkEnd. The writer state describes one open file at
// a time: Write3dsOpen to Write3dsClose is one use.
//
// Export3ds writes the current surface's grid, TIN or triangle grid as one triangle mesh.
#pragma once
#include <cstdint>

#include "ormesa/export.h"

// Result codes of the writer operations (0 = done).
enum : int {
    kErr3dsFile = -6001,        // file error, chunk stack full or empty, missing arguments
    kErr3dsNoFile = -6002,      // no file open
    kErr3dsNoEditor = -6003,    // no editor chunk open
    kErr3dsWritten = -6004,     // a one-time chunk was already written to this file
    kErr3dsObject = -6006,      // no mesh given, or its object name is already in the file
    kErr3dsMemory = -6007,      // not enough memory
    kErr3dsEmptyMesh = -6008,   // the mesh has no faces or no vertices
};

constexpr int kChunkStackSize = 10;
constexpr int kMesh3dsNameLength = 10;  // characters of an object name

// One triangle mesh as the writer takes it. The arrays are allocated with the C allocator
// and owned by the record (FreeMesh3ds releases them).
struct Mesh3ds {
    char name[kMesh3dsNameLength + 1];
    uint16_t vertexCount;
    float* vertices;       // vertexCount x (x, y, z)
    uint16_t faceCount;
    uint16_t* faces;       // faceCount x (a, b, c, flags)
    uint32_t* smoothing;   // faceCount smoothing words, or null until SetMeshSmoothing
    float axes[12];        // local axes: three rows of three, then the centre
};

// Chunk layer (on the open file).
int ChunkHeader(uint16_t id, uint32_t length);
// Pushes the current file position on the chunk stack; kErr3dsFile when it is full.
int ChunkBegin();
// Pops the last opened chunk and writes its length (current position minus its start) into
// its header; the file position stays at the end. kErr3dsFile when none is open.
int ChunkEnd();
int ChunkDepth();
// Ends chunks until the depth is `level`; kErr3dsFile when the depth is already below it.
int ChunkEndTo(int level);
// A colour chunk (0x0011, or `id`) of length 9 holding the three bytes.
int WriteColorChunk(uint8_t r, uint8_t g, uint8_t b);
int WriteColorChunkId(uint16_t id, uint8_t r, uint8_t g, uint8_t b);

// File layer.
// Creates `name` with its extension replaced by ".3ds" and opens the main and editor chunks.
int Write3dsOpen(const char* name);
int WriteMasterScale3ds(float scale);
int WriteAmbient3ds(uint8_t r, uint8_t g, uint8_t b);
// The solid background; with `use`, the chunk that puts it in use follows.
int WriteBackground3ds(uint8_t r, uint8_t g, uint8_t b, int use);
// The identity-like axes of the format and the centre of the vertices' bounding box.
int SetMeshLocalAxes(Mesh3ds* mesh);
// ORs 2^(level - 1) into every face's smoothing word (the words created zeroed when missing).
int SetMeshSmoothing(Mesh3ds* mesh, int level);
// Writes the mesh as one named object of the editor chunk.
int Write3dsMesh(const Mesh3ds* mesh);
// Ends the editor and main chunks and closes the file; the writer state is reset.
int Write3dsClose();
// Frees the record's arrays and the record itself (allocated with the C allocator).
void FreeMesh3ds(Mesh3ds* mesh);

// Sources of Export3ds.
enum : int { kSource3dsGrid = 0, kSource3dsTin = 1, kSource3dsTgrd = 2 };

// Writes the current surface's grid, TIN or triangle grid to the file (its extension made
// ".3ds"). Returns 0, a writer code of the file's creation, or -1 after a message.
int Export3ds(int source, const char* fileName);

OM_EXPORT int u_om3ds(void);  // "C:OM3DS"
