// The TIN display: "C:TIN" / "OMI_TIN" and the drawing routine DrawTin that the other TIN
// displays share. A drawing runs in three stages:
//
//   preparation   long-edge marks (triwatch), boundary flags (clipping, on a saved copy of
//                 the triangle flags), both texts upper-cased, the paint cache cleared
//   output        temporary vectors, or entities in one of three styles
//   end           paint legend (normal end only), bit arrays freed, triangle flags restored
//
// Triangles are walked point by point, T(i, k) for the slots k of point i's run after its
// first; their running count is the index of their triangle-flags record.
#include "ormesa/tin_display.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

#include "host/hst.h"
#include "ormesa/args.h"
#include "ormesa/boundary.h"
#include "ormesa/breaks.h"
#include "ormesa/dialogs.h"
#include "ormesa/drawmode.h"
#include "ormesa/import.h"
#include "ormesa/messages.h"
#include "ormesa/numbers.h"
#include "ormesa/options.h"
#include "ormesa/paint_colors.h"
#include "ormesa/paint_legend.h"
#include "ormesa/paint_mode.h"
#include "ormesa/prompts.h"
#include "ormesa/surface.h"
#include "ormesa/surface_select.h"
#include "ormesa/tin.h"
#include "ormesa/triangle_flags.h"

TinDisplayState TinDisplay;

namespace {

enum : int {
    MsgPolyfaceTooLarge = 46, MsgEdgeQuestion = 47, MsgCountingPoints = 48, MsgNone = 367,
    MsgStylePrompt = 379, MsgBreakEdgePrompt = 380, MsgBreakEdgeKeywords = 381,
    MsgEdgePrompt = 383, MsgEdgeKeywords = 384, MsgMeshVertices = 385, MsgMeshFaces = 386,
};
constexpr uint32_t PolyfaceMaxTriangles = 32765;
constexpr uint32_t PolyfaceMaxVertex = 32767;  // vertex numbers are 16-bit groups
constexpr uint32_t BreakPollMask = 15;         // the user break is polled every 16 points
constexpr int KeywordPromptBit = 256;
constexpr char FaceError[] = "\nError creating 3DFACE in om";
constexpr char MeshLayer[] = "0";

// ---- Bit arrays ---------------------------------------------------------------------------

bool BitOf(const uint8_t* bits, uint32_t s) { return (bits[s >> 3] >> (s & 7)) & 1; }
void SetBitOf(uint8_t* bits, uint32_t s) { bits[s >> 3] = static_cast<uint8_t>(bits[s >> 3] | (1u << (s & 7))); }
void ToggleBitOf(uint8_t* bits, uint32_t s) { bits[s >> 3] = static_cast<uint8_t>(bits[s >> 3] ^ (1u << (s & 7))); }

void FreeBitArrays() {
    std::free(TinDisplay.TinEdgeBits);
    std::free(TinDisplay.TinPointUsedBits);
    TinDisplay.TinEdgeBits = TinDisplay.TinPointUsedBits = nullptr;
}

// Allocates the slot bits filled with `fill`: (n >> 1) + 2 bytes, and never fewer than the
// slots of the neighbour list need. False after the out-of-memory line.
bool AllocateEdgeBits(const TinView& tin, uint8_t fill) {
    const size_t bytes = std::max<size_t>((tin.pointCount >> 1) + 2, (tin.EdgeCount() >> 3) + 1);
    TinDisplay.TinEdgeBits = static_cast<uint8_t*>(std::malloc(bytes));
    if (!TinDisplay.TinEdgeBits) {
        ReportNoMemory();
        return false;
    }
    std::memset(TinDisplay.TinEdgeBits, fill, bytes);
    return true;
}

// ---- Triangles ----------------------------------------------------------------------------

// One triangle T(i, k): its vertices in drawing order and the slots of its edges v[e]-v[e+1].
struct Triangle {
    uint32_t i, k, t;  // point, slot, index of its flags record
    uint32_t v[3];
    uint32_t slot[3];
};

Triangle TriangleAt(const TinView& tin, uint32_t i, uint32_t k, uint32_t t) {
    const uint32_t a = tin.Entry(k - 1), b = tin.Entry(k);
    return Triangle{i, k, t, {i, a, b}, {k - 1, a < b ? tin.RunBegin(b) : tin.RunEnd(a) - 1, k}};
}

TinView ViewOf(const SurfaceRecord* s) { return TinView{s->TinRunEnds, s->TinNeighbours, s->PCount}; }

const double* PointOf(const SurfaceRecord* s, uint32_t p) { return s->Points + 3 * static_cast<size_t>(p); }

enum WalkFlags : int { WALK_ALL = 0, WALK_POLL = 1, WALK_PROGRESS = 2 };

// Calls f(triangle) for every triangle of the current surface that its flags do not leave
// out, point by point. WALK_POLL polls the user break every 16 points (a break stops the
// walk), WALK_PROGRESS shows the progress count. False when f answered false (the walk
// stops there).
template <class F>
bool WalkTriangles(int flags, F f) {
    const SurfaceRecord* s = CurrentSurface;
    const TinView tin = ViewOf(s);
    ProgressCountdown = 1;
    uint32_t t = 0;
    for (uint32_t i = 0; i < tin.pointCount; ++i) {
        if ((flags & WALK_POLL) && (i & BreakPollMask) == 0 && hst_usrbrk()) break;
        if (flags & WALK_PROGRESS) ProgressTick(i);
        for (uint32_t k = tin.RunBegin(i) + 1; k < tin.RunEnd(i); ++k, ++t)
            if (!TriangleSkipped(s, t) && !f(TriangleAt(tin, i, k, t))) return false;
    }
    return true;
}

// ---- Edge visibility ----------------------------------------------------------------------

// Whether edge e of the triangle is drawn invisible under the edge option; marks the edge
// in TinEdgeBits as drawn where the rules ask for it.
bool EdgeInvisible(const Triangle& tri, int e, char option) {
    if (option == 'A') return true;
    uint8_t* bits = TinDisplay.TinEdgeBits;
    const uint32_t s = tri.slot[e];
    if (option == 'I' && BitOf(bits, s)) return true;
    const bool chord = option == 'B' && IsBreakChord(tri.v[e], tri.v[(e + 1) % 3]);
    if (!bits) return chord;
    const bool hidden = BitOf(bits, s) || chord;
    SetBitOf(bits, s);
    return hidden;
}

// ---- Temporary vectors --------------------------------------------------------------------

bool DrawVectors() {
    const SurfaceRecord* s = CurrentSurface;
    if ((avoid || showcolor == -1) && !AllocateEdgeBits(ViewOf(s), 0)) return false;
    uint8_t* bits = TinDisplay.TinEdgeBits;
    WalkTriangles(WALK_POLL, [&](const Triangle& tri) {
        int32_t color = TriangleColor(tri.i, tri.k);
        if (color == -1) color = showcolor;
        if (color == 0) return true;
        for (int e = 0; e < 3; ++e) {
            if (bits && BitOf(bits, tri.slot[e])) continue;
            hst_grdraw(PointOf(s, tri.v[e]), PointOf(s, tri.v[(e + 1) % 3]), std::abs(color), 0);
            if (bits) SetBitOf(bits, tri.slot[e]);
        }
        return true;
    });
    return true;
}

// ---- Entities -----------------------------------------------------------------------------

// Makes one entity of a built list (released here); false when it could not be built or the
// host refused it.
bool Make(hst_resbuf* list) {
    const bool made = list && hst_entmake(list) == RTNORM;
    hst_relrb(list);
    return made;
}

// The colour of a LINE or 3DFACE triangle: 0 leaves it out; a positive colour other than the
// one last set becomes CECOLOR.
bool TakeEntityColor(const Triangle& tri, int32_t* lastSet) {
    const int32_t color = TriangleColor(tri.i, tri.k);
    if (color == 0) return false;
    if (color > 0 && color != *lastSet) {
        SetCeColor(static_cast<int16_t>(color));
        *lastSet = color;
    }
    return true;
}

void DrawLines() {
    const SurfaceRecord* s = CurrentSurface;
    uint8_t* bits = TinDisplay.TinEdgeBits;
    int32_t lastSet = 0;
    WalkTriangles(WALK_POLL, [&](const Triangle& tri) {
        if (!TakeEntityColor(tri, &lastSet)) return true;
        for (int e = 0; e < 3; ++e) {
            if (bits && BitOf(bits, tri.slot[e])) continue;
            MakeLine(PointOf(s, tri.v[e]), PointOf(s, tri.v[(e + 1) % 3]));
            if (bits) SetBitOf(bits, tri.slot[e]);
        }
        return true;
    });
}

void DrawFaces(char option) {
    const SurfaceRecord* s = CurrentSurface;
    int32_t lastSet = 0;
    WalkTriangles(WALK_POLL | (option == 'A' ? WALK_PROGRESS : 0), [&](const Triangle& tri) {
        if (!TakeEntityColor(tri, &lastSet)) return true;
        const int flags = (EdgeInvisible(tri, 0, option) ? 1 : 0) | (EdgeInvisible(tri, 1, option) ? 2 : 0) |
                          (EdgeInvisible(tri, 2, option) ? 4 | 8 : 0);
        const double* b = PointOf(s, tri.v[2]);
        hst_resbuf* list = hst_buildlist(RTDXF0, "3DFACE", 10, PointOf(s, tri.v[0]), 11, PointOf(s, tri.v[1]),
                                         12, b, 13, b, 70, flags, 0);
        if (!list) return true;
        if (hst_entmake(list) != RTNORM) hst_printf(FaceError);
        hst_relrb(list);
        return true;
    });
}

// Abandons the mesh being made; false, for the caller to answer.
bool AbandonMesh() {
    hst_entmake(nullptr);
    return false;
}

// The vertices of the mesh: every point in use, numbered from 1 into `numbers`.
bool MakeMeshVertices(uint32_t* numbers) {
    const SurfaceRecord* s = CurrentSurface;
    const uint8_t* used = TinDisplay.TinPointUsedBits;
    uint32_t number = 0;
    ProgressCountdown = 1;
    for (uint32_t p = 0; p < s->PCount; ++p) {
        ProgressTick(p);
        if (used && !BitOf(used, p)) continue;
        if (++number > PolyfaceMaxVertex) return AbandonMesh();
        if (!Make(hst_buildlist(RTDXF0, "VERTEX", 8, MeshLayer, 10, PointOf(s, p), 70, 192, 0))) return AbandonMesh();
        numbers[p] = number;
    }
    return true;
}

// The faces of the mesh; a user break ends them early.
bool MakeMeshFaces(const uint32_t* numbers, char option) {
    static const double origin[3] = {0, 0, 0};
    int32_t faceColor = SavedCeColor;
    return WalkTriangles(WALK_POLL | WALK_PROGRESS, [&](const Triangle& tri) {
        const int32_t color = TriangleColor(tri.i, tri.k);
        if (color == 0) return true;
        if (color > 0) faceColor = color;
        int v[3];
        for (int e = 0; e < 3; ++e) {
            v[e] = static_cast<int>(numbers[tri.v[e]]);
            if (EdgeInvisible(tri, e, option)) v[e] = -v[e];
        }
        return Make(hst_buildlist(RTDXF0, "VERTEX", 8, MeshLayer, 10, origin, 62, faceColor, 70, 128, 71, v[0],
                                  72, v[1], 73, v[2], 74, 0, 0)) ||
               AbandonMesh();
    });
}

// One polyface mesh for the whole TIN; false when the mesh was abandoned or refused.
bool DrawPolyface(char option) {
    static const double origin[3] = {0, 0, 0};
    const SurfaceRecord* s = CurrentSurface;
    uint32_t* numbers = static_cast<uint32_t*>(std::calloc(s->PCount ? s->PCount : 1, sizeof(uint32_t)));
    if (!numbers) {
        ReportNoMemory();
        return false;
    }
    hst_prompt(GetMsg(MsgMeshVertices));
    bool made = Make(hst_buildlist(RTDXF0, "POLYLINE", 8, MeshLayer, 10, origin, 66, 1, 70, 64, 71, 0, 72, 0, 0));
    if (made) {
        made = MakeMeshVertices(numbers);
        if (made) hst_prompt(GetMsg(MsgMeshFaces));
        made = made && MakeMeshFaces(numbers, option);
        made = made && (Make(hst_buildlist(RTDXF0, "SEQEND", 8, MeshLayer, 0)) || AbandonMesh());
        if (made) hst_printf("\n");
    }
    std::free(numbers);
    return made;
}

// Marks the points of the triangles the flags let through (surfaces with flags only) and
// counts those triangles into *drawn; false when none is left, after a user break, or
// without memory.
bool MarkUsedPoints(uint32_t* drawn) {
    const SurfaceRecord* s = CurrentSurface;
    if (!(s->Flags & SURF_HAS_OWN)) return true;
    PrintMsg(MsgCountingPoints);
    TinDisplay.TinPointUsedBits = static_cast<uint8_t*>(std::calloc((s->PCount >> 3) + 2, 1));
    if (!TinDisplay.TinPointUsedBits) {
        ReportNoMemory();
        return false;
    }
    const TinView tin = ViewOf(s);
    uint32_t t = 0, count = 0;
    ProgressCountdown = 1;
    for (uint32_t i = 0; i < tin.pointCount; ++i) {
        for (uint32_t k = tin.RunBegin(i) + 1; k < tin.RunEnd(i); ++k, ++t) {
            if (TriangleSkipped(s, t)) continue;
            const Triangle tri = TriangleAt(tin, i, k, t);
            for (uint32_t p : tri.v) SetBitOf(TinDisplay.TinPointUsedBits, p);
            ++count;
        }
        ProgressTick(i);
        if (hst_usrbrk()) return false;
    }
    *drawn = count;
    return count != 0;
}

// The edge bits of the entity styles: the outline toggles for option 'I' of the face
// styles, the draw-once bits with `avoid`.
bool PrepareEntityEdgeBits(bool faces, char option) {
    const TinView tin = ViewOf(CurrentSurface);
    if (faces && option == 'I') {
        if (!AllocateEdgeBits(tin, 0xFF)) return false;
        WalkTriangles(WALK_ALL, [](const Triangle& tri) {
            for (uint32_t s : tri.slot) ToggleBitOf(TinDisplay.TinEdgeBits, s);
            return true;
        });
        return true;
    }
    return !avoid || AllocateEdgeBits(tin, 0);
}

// The output of one style with the drawing variables switched off and the surface's layer
// current; the status line is cleared and everything put back before returning. False when
// a polyface was abandoned.
bool DrawStyleGuarded(char style, char option) {
    const SurfaceRecord* s = CurrentSurface;
    DrawingVariableGuard guard;
    LayerScope layer(s->Layer);
    bool made = true;
    if (style == 'L') DrawLines();
    else if (style == '3' || style == 'F') DrawFaces(option);
    else if (style == 'P') made = DrawPolyface(option);
    hst_grtext("");
    return made;
}

// A polyface over the triangle limit draws nothing (said to interactive callers); false.
bool RefusePolyface() {
    if (TinDisplay.TinDisplayInteractive) PrintMsg(MsgPolyfaceTooLarge);
    return false;
}

// Entity output; false when the drawing ends without output (no legend). With triangle
// flags the polyface limit applies to the triangles they let through, so that a caller can
// draw a large TIN in meshes of chosen triangles.
bool DrawEntities(char style, char option) {
    const SurfaceRecord* s = CurrentSurface;
    const TinView tin = ViewOf(s);
    const bool chosen = (s->Flags & SURF_HAS_OWN) != 0;
    if (style == 'P' && !chosen && tin.EdgeCount() + 1 > PolyfaceMaxTriangles + tin.pointCount) return RefusePolyface();
    if (!PrepareEntityEdgeBits(style == '3' || style == 'F' || style == 'P', option)) return false;
    uint32_t drawn = 0;
    if (style == 'P' && !MarkUsedPoints(&drawn)) return false;
    if (style == 'P' && chosen && drawn > PolyfaceMaxTriangles) return RefusePolyface();
    return DrawStyleGuarded(style, option);
}

// ---- Triangle flags kept across a drawing ---------------------------------------------------

struct KeptTriangleFlags {
    TriangleFlags* copy = nullptr;
    uint32_t flagBits = 0;  // SURF_HAS_OWN and SURF_TRIFLAGS_EDITED when the copy was taken
    bool discard = false;   // flags made only for this drawing
};

// The long-edge and boundary preparations; false (after the out-of-memory line) when the
// flags could not be saved.
bool PrepareTriangleFlags(SurfaceRecord* s, KeptTriangleFlags* kept) {
    if (triwatch) {
        TriangleSkipMask |= TRIANGLE_EXCLUDED;
        if (!(s->Flags & SURF_TRIFLAGS_EDITED)) MarkLongEdges(s);
    }
    if (!ActiveBoundary.BoundaryClip) return true;
    if (s->TriangleCount && s->Own) {
        const size_t bytes = static_cast<size_t>(s->TriangleCount) * sizeof(TriangleFlags);
        kept->copy = static_cast<TriangleFlags*>(std::malloc(bytes));
        if (!kept->copy) {
            ReportNoMemory();
            return false;
        }
        std::memcpy(kept->copy, s->Own, bytes);
        kept->flagBits = s->Flags & (SURF_HAS_OWN | SURF_TRIFLAGS_EDITED);
    }
    kept->discard = !(s->Flags & SURF_TRIFLAGS_EDITED);
    FlagTrianglesOutsideBoundary();
    return true;
}

void RestoreTriangleFlags(SurfaceRecord* s, KeptTriangleFlags* kept) {
    constexpr uint32_t bits = SURF_HAS_OWN | SURF_TRIFLAGS_EDITED;
    if (kept->copy) {
        if (s->Own) std::memcpy(s->Own, kept->copy, static_cast<size_t>(s->TriangleCount) * sizeof(TriangleFlags));
        s->Flags = (s->Flags & ~bits) | kept->flagBits;
        std::free(kept->copy);
        kept->copy = nullptr;
    } else if (kept->discard) {
        std::free(s->Own);
        s->Own = nullptr;
        s->TriangleCount = 0;
        s->Flags &= ~bits;
    }
}

// The edge question of the face styles; the keyword set names break chords when the
// surface has breaklines or a tgrd.
int AskEdgeOption(char* edgeOption) {
    const SurfaceRecord* s = CurrentSurface;
    PrintMsg(MsgEdgeQuestion);
    const bool plain = s->Breaks == 0 && !(s->Flags & SURF_HAS_TGRD);
    const std::string prompt = GetMsg(plain ? MsgEdgePrompt : MsgBreakEdgePrompt);
    const std::string keywords = GetMsg(plain ? MsgEdgeKeywords : MsgBreakEdgeKeywords);
    const std::string none = GetMsg(MsgNone);
    return GetKeywordDefault(prompt.c_str(), keywords.c_str(), none.c_str(), edgeOption) == 0 ? 0 : RTCAN;
}

}  // namespace

int IsBreakChord(uint32_t p, uint32_t q) {
    const SurfaceRecord* s = CurrentSurface;
    if (!s->PointBreakCodes || p >= s->PCount || q >= s->PCount) return 0;
    if (BreakCode(s->PointBreakCodes, p) == 0 || BreakCode(s->PointBreakCodes, q) == 0) return 0;
    return IsBreakSegment(p, q) ? 0 : 1;
}

void DrawTin(char* style, char* edgeOption) {
    SurfaceRecord* s = CurrentSurface;
    FreeBitArrays();
    KeptTriangleFlags kept;
    bool normalEnd = PrepareTriangleFlags(s, &kept);
    UpperCaseInPlace(style);
    UpperCaseInPlace(edgeOption);
    PaintOtherSurface = nullptr;
    if (normalEnd && s->TinRunEnds && s->TinNeighbours && s->Points) {
        if (DrawMode == DRAW_VECTORS) normalEnd = DrawVectors();
        else if (DrawMode == DRAW_ENTITIES) normalEnd = DrawEntities(style[0], edgeOption[0]);
    }
    if (normalEnd) DrawPaintLegend(0);
    FreeBitArrays();
    RestoreTriangleFlags(s, &kept);
}

void DisplayTin(char* style, char* edgeOption) {
    if (!CurrentSurface->TinNeighbours) BuildTin();
    if (CurrentSurface->TinNeighbours) DrawTin(style, edgeOption);
}

int AskTinDisplayStyle(bool keywords, char* style, char* edgeOption) {
    style[0] = edgeOption[0] = '\0';
    if (DrawMode != DRAW_ENTITIES) return 0;
    if (keywords) hst_initget(KeywordPromptBit, "Lines 3dFaces Polyface");
    if (hst_getstring(0, GetMsg(MsgStylePrompt), style) == RTCAN) return RTCAN;
    char first = static_cast<char>(style[0] | 0x20);
    if (first == ' ') {  // an empty or blank answer asks for the polyface
        first = 'p';
        style[1] = '\0';
    }
    style[0] = first;
    if (first != '3' && first != 'f' && first != 'p') return 0;
    return AskEdgeOption(edgeOption);
}

OM_EXPORT int u_tin(void) {
    if (ResolveSurface(nullptr, 1) != 0) return RTERROR;
    if (AskDrawMode() == RTCAN) return RTCAN;
    char style[TinStyleSize], edgeOption[PromptReplySize];
    if (AskTinDisplayStyle(true, style, edgeOption) != 0) return RTCAN;
    TinDisplay.TinDisplayInteractive = 1;
    DisplayTin(style, edgeOption);
    TinDisplay.TinDisplayInteractive = 0;
    return RTNORM;
}

OM_EXPORT int a_tin(void) {
    hst_retnil();
    const hst_resbuf* arg = hst_getargs();
    if (ArgShort(arg, &DrawMode) != 0) return RTERROR;
    char style[TinStyleSize] = "", edgeOption[TinEdgeOptionSize] = "";
    char* texts[2] = {style, edgeOption};
    const size_t sizes[2] = {sizeof style, sizeof edgeOption};
    arg = arg->rbnext;
    for (int n = 0; n < 2 && arg; ++n, arg = arg->rbnext)
        if (ArgString(arg, texts[n], sizes[n]) != 0) return RTERROR;
    char name[kSurfaceReplySize];  // a long name is refused by the lookup, never cut to another one
    if (arg && ArgString(arg, name, sizeof name) == 0 && ResolveSurface(name, 0) != 0) return RTERROR;
    DisplayTin(style, edgeOption);
    return hst_retvoid();
}
