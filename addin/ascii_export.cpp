// ASCII export and the TIN triangle list: the commands "C:OMXPORT", "OMI_OMXPORT" and
// "C:OMXTIN" with their workers ExportSurfaceAscii and WriteTinTriangles.
//
// The export writes the current surface's points, its breakline vertices or its grid nodes
// as lines "x,y,z" (decimals by the option ascii_prec), leaving out points outside the
// active boundary while clipping is on. The triangle list writes every triangle of the TIN
// that is not left out (outside the boundary, or excluded while triwatch is on) as one line
// of nine numbers, the corners in the order the TIN lists them. The surface's own triangle
// flags are the same after the list as before.
//
// Both write through a temporary file that replaces the target only when it is whole (an
// append copies the old file in first): a failed write leaves the previous file and says so.
#include "ormesa/ascii_export.h"

#include <strings.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "host/hst.h"
#include "host/hxpath.h"
#include "host/safe_save.h"
#include "ormesa/args.h"
#include "ormesa/boundary.h"
#include "ormesa/export.h"
#include "ormesa/filename.h"
#include "ormesa/grid.h"
#include "ormesa/messages.h"
#include "ormesa/numbers.h"
#include "ormesa/options.h"
#include "ormesa/prompts.h"
#include "ormesa/surface.h"
#include "ormesa/surface_select.h"
#include "ormesa/tin.h"
#include "ormesa/triangle_flags.h"

namespace {

enum : int {
    MsgCannotOpen = 248,  // "%s" the file name
    MsgYes = 394,
    MsgKindPrompt = 549,
    MsgKindWords = 550,
    MsgKindDefault = 551,
    MsgKindBreaks = 552,
    MsgKindGrid = 553,
    MsgNoPoints = 554,
    MsgNoBreaks = 555,
    MsgNoGrid = 556,
    MsgBreakHeader = 557,  // "%ld" the breakline's number
    MsgExportTitle = 607,
    MsgAppend = 608,
    MsgTinTitle = 682,
    MsgTrianglesWritten = 683,  // "%ld" triangles, "%s" the file
    MsgNoTin = 666,
    MsgNotWritten = 1771,       // "%s" the file
};

enum : int16_t { KIND_POINTS = 0, KIND_BREAKS = 1, KIND_GRID = 2 };

constexpr int FileFlags = 5;
constexpr size_t SurfaceNameSize = 32;  // the longest valid surface name and its NUL
constexpr uint32_t BreakPollPoints = 16;
constexpr uint32_t KeptFlagBits = SURF_HAS_OWN | SURF_TRIFLAGS_EDITED;

// Writes one point as "x,y,z" when clipping does not leave it out.
void WritePoint(std::FILE* file, const double* p) {
    if (ActiveBoundary.BoundaryClip && !PointInBoundary(p)) return;
    char text[3][NumberTextSize];
    for (int k = 0; k < 3; ++k) RealToTilePrec(text[k], sizeof text[k], p[k], ascii_prec[k]);
    std::fprintf(file, "%s,", text[0]);
    std::fprintf(file, "%s,", text[1]);
    std::fprintf(file, "%s\n", text[2]);
}

void WritePoints(std::FILE* file, const SurfaceRecord* s) {
    for (uint32_t i = 0; i < s->PCount && i < s->PointCount; ++i)
        WritePoint(file, s->Points + 3 * static_cast<size_t>(i));
}

// Each breakline: its header line, a line per vertex, an empty line. Vertex numbers that
// name no point are passed over.
void WriteBreaks(std::FILE* file, const SurfaceRecord* s) {
    for (uint32_t b = 0; b < s->Breaks; ++b) {
        const uint32_t end = b + 1 < s->Breaks ? s->BreakStarts[b + 1] : s->BreakVertexCount;
        std::fprintf(file, "%s\n", FormatMsg(MsgBreakHeader, static_cast<long>(b + 1)).c_str());
        for (uint32_t k = s->BreakStarts[b]; k < end && k < s->BreakVertexCount; ++k) {
            const uint32_t v = s->BreakVertices[k];
            if (s->Points && v < s->PointCount) WritePoint(file, s->Points + 3 * static_cast<size_t>(v));
        }
        std::fputc('\n', file);
    }
}

// The nodes that are not blank, row 0 first.
void WriteGrid(std::FILE* file, const SurfaceRecord* s) {
    const int32_t nx = s->CCount[0], ny = s->CCount[1];
    for (int32_t row = 0; row <= ny; ++row)
        for (int32_t col = 0; col <= nx; ++col) {
            const float z = s->Grid[static_cast<size_t>(row) * (static_cast<size_t>(nx) + 1) + col];
            if (IsGridNull(z)) continue;
            const double p[3] = {s->Gextents[0] + col * s->CSize[0], s->Gextents[1] + row * s->CSize[1],
                                 static_cast<double>(z)};
            WritePoint(file, p);
        }
}

// The message that says the surface has nothing of the kind, or 0.
int NothingToWrite(const SurfaceRecord* s, int16_t kind) {
    if (kind == KIND_POINTS && (!s->Points || !s->PCount)) return MsgNoPoints;
    if (kind == KIND_BREAKS && (!s->Breaks || !s->BreakStarts || !s->BreakVertices)) return MsgNoBreaks;
    if (kind == KIND_GRID && (!s->Grid || s->CCount[0] < 0 || s->CCount[1] < 0)) return MsgNoGrid;
    return 0;
}

// One line of the triangle list: the three corners, nine numbers (the number texts are a
// ring of eight, so each corner is written on its own).
void WriteTriangle(std::FILE* file, const SurfaceRecord* s, uint32_t i, uint32_t a, uint32_t b) {
    const double* p[3] = {s->Points + 3 * static_cast<size_t>(i), s->Points + 3 * static_cast<size_t>(a),
                          s->Points + 3 * static_cast<size_t>(b)};
    const char* const formats[3] = {"%s %s %s", " %s %s %s", " %s %s %s\n"};
    for (int k = 0; k < 3; ++k)
        std::fprintf(file, formats[k], RealToTextFixed(p[k][0]), RealToTextFixed(p[k][1]),
                     RealToTextFixed(p[k][2]));
}

// Writes the triangles that are not skipped; a user break ends the walk. The count written.
uint32_t WriteTriangles(std::FILE* file, const SurfaceRecord* s) {
    const TinView tin{s->TinRunEnds, s->TinNeighbours, s->PCount};
    uint32_t written = 0, t = 0;
    for (uint32_t i = 0; i < s->PCount; ++i) {
        if (i % BreakPollPoints == 0 && hst_usrbrk()) break;
        for (uint32_t k = tin.RunBegin(i); k + 1 < tin.RunEnd(i); ++k, ++t) {
            if (TriangleSkipped(s, t)) continue;
            WriteTriangle(file, s, i, tin.Entry(k), tin.Entry(k + 1));
            ++written;
        }
    }
    return written;
}

// The triangle flags of a surface as they were before the boundary marked its triangles.
struct KeptTriangleFlags {
    SurfaceRecord* surface;
    bool had;
    uint32_t flagBits;
    std::vector<TriangleFlags> copy;

    explicit KeptTriangleFlags(SurfaceRecord* s)
        : surface(s), had(s->Own != nullptr), flagBits(s->Flags & KeptFlagBits) {
        if (had) copy.assign(s->Own, s->Own + s->TriangleCount);
    }
    // Puts the kept flags back, or removes those made meanwhile.
    void Restore() {
        SurfaceRecord* s = surface;
        if (had && s->Own && s->TriangleCount == copy.size()) {
            std::copy(copy.begin(), copy.end(), s->Own);
        } else if (!had) {
            std::free(s->Own);
            s->Own = nullptr;
            s->TriangleCount = 0;
        }
        s->Flags = (s->Flags & ~KeptFlagBits) | flagBits;
    }
};

// Reads a text argument of at most size - 1 characters; false (after the reader's message)
// when it cannot be read and, without a message, when it is longer, so that it is never cut
// to another name.
bool WholeText(const hst_resbuf* node, char* buffer, size_t size) {
    if (ArgString(node, buffer, size) != 0) return false;
    return node->resval.rstring && std::strlen(node->resval.rstring) < size;
}

}  // namespace

void ExportSurfaceAscii(int16_t kind, const char* fileName) {
    const SurfaceRecord* s = CurrentSurface;
    if (const int message = NothingToWrite(s, kind)) {
        PrintMsg(message);
        return;
    }
    uint8_t append = 0;
    if (hxpath::Exists(fileName) && GetYesNo(GetMsg(MsgAppend), GetMsg(MsgYes), &append) != 0)
        return;
    hxpath::SafeSave save(fileName);
    std::FILE* file = save.Open(append);
    if (!file) {  // when appending, the copy of the old file may be what failed
        PrintMsg(append ? MsgNotWritten : MsgCannotOpen, fileName);
        return;
    }
    if (kind == KIND_POINTS) WritePoints(file, s);
    else if (kind == KIND_BREAKS) WriteBreaks(file, s);
    else if (kind == KIND_GRID) WriteGrid(file, s);
    if (!save.Close() || !save.Commit()) PrintMsg(MsgNotWritten, fileName);
}

int64_t WriteTinTriangles(const char* fileName) {
    SurfaceRecord* s = CurrentSurface;
    if (!s->Points || !s->TinRunEnds || !s->TinNeighbours || !s->PCount) {
        PrintMsg(MsgNoTin);
        return -1;
    }
    hxpath::SafeSave save(fileName);
    std::FILE* file = save.Open(false);
    if (!file) {
        PrintMsg(MsgNotWritten, fileName);
        return -1;
    }
    KeptTriangleFlags kept(s);
    if (ActiveBoundary.BoundaryClip) FlagTrianglesOutsideBoundary();
    TriangleSkipMask = triwatch ? (TRIANGLE_EXCLUDED | TRIANGLE_OUTSIDE) : TRIANGLE_OUTSIDE;
    const uint32_t written = WriteTriangles(file, s);
    if (ActiveBoundary.BoundaryClip) kept.Restore();
    if (save.Close() && save.Commit()) return written;
    PrintMsg(MsgNotWritten, fileName);
    return -1;
}

OM_EXPORT int u_omxport(void) {
    char answer[PromptReplySize] = "";
    if (GetKeywordDefault(GetMsg(MsgKindPrompt), GetMsg(MsgKindWords), GetMsg(MsgKindDefault),
                          answer) != 0)
        return RTCAN;
    int16_t kind = KIND_POINTS;
    if (strcasecmp(answer, GetMsg(MsgKindBreaks)) == 0) kind = KIND_BREAKS;
    else if (strcasecmp(answer, GetMsg(MsgKindGrid)) == 0) kind = KIND_GRID;
    char drawing[FileNameSize] = "";
    HostText("DWGNAME", drawing, sizeof drawing);
    char name[FileNameSize] = "";
    std::snprintf(name, sizeof name, "%.*s.dat", static_cast<int>(sizeof name - 5), drawing);
    if (GetFileName(name, "dat", GetMsg(MsgExportTitle), FileFlags) != 0) return RTCAN;
    if (ResolveSurface(nullptr, 1) != 0) return RTCAN;
    ExportSurfaceAscii(kind, name);
    return RTNORM;
}

OM_EXPORT int a_omxport(void) {
    hst_retvoid();
    const hst_resbuf* arg = hst_getargs();
    int16_t kind = 0;
    if (ArgShort(arg, &kind) != 0) return RTERROR;
    arg = arg->rbnext;
    char name[FileNameSize] = "";
    if (ArgString(arg, name, sizeof name) != 0) return RTERROR;
    if (!WholeText(arg, name, sizeof name)) {
        PrintMsg(MsgCannotOpen, arg->resval.rstring ? arg->resval.rstring : "");
        return RTERROR;
    }
    arg = arg->rbnext;
    char surface[SurfaceNameSize] = "";
    if (arg && (!WholeText(arg, surface, sizeof surface) || ResolveSurface(surface, 0) != 0))
        return RTERROR;
    ExportSurfaceAscii(kind, name);
    return hst_retvoid();
}

OM_EXPORT int u_omxtin(void) {
    char name[FileNameSize] = "";
    if (GetFileName(name, "DAT", GetMsg(MsgTinTitle), FileFlags) != 0) return RTCAN;
    if (ResolveSurface(nullptr, 1) != 0) return RTCAN;
    const int64_t written = WriteTinTriangles(name);
    if (written >= 0) PrintMsg(MsgTrianglesWritten, static_cast<long>(written), name);
    return RTNORM;
}
