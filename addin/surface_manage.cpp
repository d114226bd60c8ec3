// The management keywords of the surface-operation command: deleting, clearing, copying,
// moving, renaming, loading and saving surfaces, writing and reading surface files, the
// description and layer of a surface, and the gridding window and cell settings that the
// next grid follows.
//
// Names are upper-cased and checked with ValidName before they become surface names. A
// record taken out of the list is freed with everything it owns; the working surface "."
// is only emptied and keeps its place at the head of the list. When the current surface
// leaves the list, the working surface becomes current.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "host/hst.h"
#include "ormesa/args.h"
#include "ormesa/drawmode.h"
#include "ormesa/grid.h"
#include "ormesa/messages.h"
#include "ormesa/numbers.h"
#include "ormesa/omb_file.h"
#include "ormesa/options.h"
#include "ormesa/prompts.h"
#include "ormesa/surface.h"
#include "ormesa/surface_ops.h"
#include "ormesa/surface_select.h"
#include "ormesa/tgrd.h"

namespace {

constexpr int MsgLayerPrompt = 294;    // "%s" the current layer
constexpr int MsgNoLayerPrompt = 295;
constexpr int MsgNoRenameDot = 321;
constexpr int MsgMaxWindow = 324;
constexpr int MsgWindowPrompt = 325;
constexpr int MsgCellSizeX = 326;
constexpr int MsgCellSizeY = 327;
constexpr int MsgPlanViewOnly = 328;
constexpr int MsgCellSizeNote = 329;
constexpr int MsgCellCountNote = 330;
constexpr int MsgNoSuchSurface = 406;
constexpr int MsgNewNamePrompt = 409;
constexpr int MsgDescriptionPrompt = 414;
constexpr int MsgNoTarget = 476;
constexpr int MsgSameSurface = 477;
constexpr int MsgTargetPrompt = 478;
constexpr int MsgColumnsPrompt = 481;
constexpr int MsgRowsPrompt = 482;
constexpr int MsgCellFactorPrompt = 483;

constexpr size_t TextSize = 132;

enum : uint8_t {
    OP_DELETE = 100, OP_CLEAR = 102, OP_WINDOW = 103, OP_CSIZE = 104, OP_CCOUNT = 105,
    OP_CFACTOR = 106, OP_COPY = 107, OP_MOVE = 108, OP_WRITE = 111, OP_LOAD = 113,
    OP_SAVE = 114, OP_RENAME = 115, OP_DESC = 116, OP_LAYER = 117,
};

// Parts of "CLear" (the surface manager's clear uses the same bits, and triangle flags).
enum : uint32_t {
    PART_POINTS = 1, PART_TIN = 2, PART_DERIV = 4, PART_GRID = 8, PART_TGRD = 16, PART_TEXTS = 32,
    PART_ALL = 63, PART_OWN = 64,
};
constexpr uint32_t kGridMethodBits = SURF_GRID_TIN | SURF_GRID_KRIGING | SURF_GRID_TREND | SURF_GRID_NO_TIN;

template <class T>
void FreeField(T** field) {
    std::free(*field);
    *field = nullptr;
}

// Leaves the current surface valid after `record` left the list or lost its data.
void ForgetRecord(const SurfaceRecord* record) {
    ReleaseMinNeighbourTable();
    if (CurrentSurface == record) ResolveSurface(".", 0);
}


// The reply of a text prompt into `out`; false when the reply is not a normal one.
bool AskText(int allowBlanks, const std::string& prompt, char* out) {
    out[0] = '\0';
    return hst_getstring(allowBlanks, prompt.c_str(), out) == RTNORM;
}

// `text` upper-cased into `name` when ValidName takes it (which reports otherwise).
bool NewName(const char* text, char* name) {
    std::snprintf(name, TextSize, "%s", text);
    UpperCaseInPlace(name);
    return ValidName(name) == nullptr;
}

// A checked name that is not the source's own: false after the message.
bool TargetName(const char* text, const SurfaceRecord* source, char* name) {
    if (!NewName(text, name)) return false;
    if (source->Name && CompareSurfaceNames(source->Name, name) == 0) {
        PrintMsg(MsgSameSurface);
        return false;
    }
    return true;
}

// A surface already carrying `name` gives way to `record`, which takes its place as
// current surface when it was.
void ReplaceNamed(SurfaceRecord* record) {
    SurfaceRecord* old = FindSurfaceNode(record->Name);
    const bool wasCurrent = old && old == CurrentSurface;
    if (old) DeleteSurface(old);
    record->Flags |= SURF_MODIFIED;
    InsertSurface(record, false);
    if (wasCurrent) ResolveSurface(record->Name, 0);
}

// The target of "COPy" and "MOve": given, or asked for. False when the operation ends;
// an empty `name` afterwards means the working surface.
bool CopyTarget(const SurfaceRecord* a, const char* given, char* name) {
    char text[TextSize];
    if (given) std::snprintf(text, sizeof text, "%s", given);
    else if (!AskText(0, FormatMsg(a == &WorkingSurface ? MsgNewNamePrompt : MsgTargetPrompt), text)) return false;
    if (a != &WorkingSurface) {
        name[0] = '\0';
        return std::strcmp(text, ".") == 0 || !text[0] || TargetName(text, a, name);
    }
    if (!text[0]) {
        PrintMsg(MsgNoTarget);
        return false;
    }
    if (std::strcmp(text, ".") == 0) {
        PrintMsg(MsgSameSurface);
        return false;
    }
    return TargetName(text, a, name);
}

void CopyOrMove(SurfaceRecord* a, const char* given, bool move) {
    char name[TextSize];
    if (!CopyTarget(a, given, name)) return;
    if (!(name[0] ? CopySurfaceToName(a, name) : CopySurfaceToWorking(a))) return;
    if (move) DeleteSurface(a);
}

void SaveWorking(const char* target) {
    char name[TextSize];
    if (std::strcmp(target, ".") == 0) {
        PrintMsg(MsgSameSurface);
        return;
    }
    if (NewName(target, name)) CopySurfaceToName(&WorkingSurface, name);
}

// "REName": typed with `surfsort` off, A keeps its place; otherwise it moves to its sorted
// place or to the end of the list. A surface already carrying the new name gives way.
void Rename(SurfaceRecord* a, const char* given) {
    char text[TextSize];
    if (given) std::snprintf(text, sizeof text, "%s", given);
    else if (!AskText(0, FormatMsg(MsgNewNamePrompt), text)) return;
    if (std::strcmp(text, ".") == 0) {
        PrintMsg(MsgNoRenameDot);
        return;
    }
    char name[TextSize];
    if (!TargetName(text, a, name)) return;
    char* copy = nullptr;
    if (SetStringField(&copy, name) != 0) return;
    SurfaceRecord* old = FindSurfaceNode(name);
    if (old && old != a) DeleteSurface(old);
    const bool inPlace = !given && !surfsort;
    if (!inPlace) UnlinkSurface(a);
    std::free(a->Name);
    a->Name = copy;
    if (!inPlace) ReplaceNamed(a);
    if (a == CurrentSurface) ResolveSurface(a->Name, 0);
}

// ---- "CLear" --------------------------------------------------------------------------

void ClearTexts(SurfaceRecord* s) {
    FreeField(&s->Desc);
    FreeField(&s->Layer);
    s->Flags |= SURF_MODIFIED;
}

void ClearTgrd(SurfaceRecord* s) {
    if (s->Tgrd) FreeSurfaceData(s->Tgrd);
    FreeField(&s->Tgrd);
    s->Flags = (s->Flags & ~SURF_HAS_TGRD) | SURF_MODIFIED;
}

void ClearGrid(SurfaceRecord* s) {
    FreeField(&s->Grid);
    FreeField(&s->Stats);
    s->CCount[0] = s->CCount[1] = 0;
    s->Flags = (s->Flags & ~kGridMethodBits) | SURF_MODIFIED;
}

void ClearDerivs(SurfaceRecord* s) { FreeField(&s->Deriv); }

void ClearOwn(SurfaceRecord* s) {
    FreeField(&s->Own);
    s->Flags = (s->Flags & ~SURF_HAS_OWN) | SURF_MODIFIED;
}

void ClearTin(SurfaceRecord* s) {
    FreeField(&s->TinRunEnds);
    FreeField(&s->TinNeighbours);
    FreeField(&s->Stats);
    FreeField(&s->Own);
    s->TriangleCount = 0;
    s->Flags = (s->Flags & ~SURF_HAS_OWN) | SURF_MODIFIED;
}

void ClearPoints(SurfaceRecord* s) {
    FreeField(&s->Points);
    FreeField(&s->OldIndexMap);
    s->PointCount = s->PCount = 0;
    FreeField(&s->PointBreakCodes);
    FreeField(&s->BreakVertices);
    FreeField(&s->BreakStarts);
    s->BreakVertexCount = s->Breaks = 0;
}

struct ClearStep {
    uint32_t part;
    void (*clear)(SurfaceRecord*);
};
// In the order of freeing.
const ClearStep kClearSteps[] = {{PART_OWN, ClearOwn},       {PART_TEXTS, ClearTexts}, {PART_TGRD, ClearTgrd},
                                 {PART_GRID, ClearGrid},     {PART_DERIV, ClearDerivs}, {PART_TIN, ClearTin},
                                 {PART_POINTS, ClearPoints}};

struct PartLetter {
    char letter;
    uint32_t parts;
};
const PartLetter kPartLetters[] = {{'P', PART_POINTS | PART_TIN | PART_DERIV}, {'T', PART_TIN}, {'D', PART_DERIV},
                                   {'G', PART_GRID}, {'R', PART_TGRD}};

uint32_t PartsOf(const char* letters) {
    uint32_t parts = 0;
    for (const char* c = letters; *c; ++c) {
        const char up = static_cast<char>(*c >= 'a' && *c <= 'z' ? *c - 'a' + 'A' : *c);
        if (up == 'A') return PART_ALL;
        for (const PartLetter& p : kPartLetters)
            if (p.letter == up) parts |= p.parts;
    }
    return parts;
}

// The menu of the parts the surface has.
std::string PartsMenu(const SurfaceRecord* s) {
    std::string menu = "(A) All";
    if (s->Points) menu += s->Breaks ? "/(P) Points-Breaks" : "/(P) Points";
    if (s->TinRunEnds) menu += "/(T) Tin";
    if (s->Deriv) menu += "/(D) Derivatives";
    if (s->Grid) menu += "/(G) Grid";
    if (s->Tgrd) menu += "/(R) tgRid";
    return menu;
}

// The letters given, or asked for; false when the operation ends.
bool ClearLetters(const SurfaceRecord* s, const char* given, char* letters) {
    if (given) {
        std::snprintf(letters, TextSize, "%s", given);
    } else {
        hst_printf("\n%s ", PartsMenu(s).c_str());
        letters[0] = '\0';
        const int status = hst_getstring(0, "<A>: ", letters);
        if (status == RTNONE) letters[0] = '\0';
        else if (status != RTNORM) return false;
    }
    if (!letters[0]) std::strcpy(letters, "A");
    return true;
}

void ClearParts(SurfaceRecord* s, const char* given) {
    char letters[TextSize];
    if (!ClearLetters(s, given, letters)) return;
    ClearPartsOfSurface(s, PartsOf(letters));
    if (s != &WorkingSurface && !s->Points && !s->TinRunEnds && !s->Grid && !s->Tgrd) DeleteSurface(s);
}

// ---- description and layer ------------------------------------------------------------

// The common end of the cell settings: the options decide the next grid; a grid or triangle
// grid the surface had is made again with them.
void RegridCurrent() {
    SurfaceRecord* s = CurrentSurface;
    s->CCount[0] = s->CCount[1] = 0;
    s->CSize[0] = s->CSize[1] = 0;
    DrawMode = DRAW_NOTHING;
    if (s->Grid) {
        ClearGrid(s);
        ReleaseMinNeighbourTable();
        GridSurface();
    }
    if (s->Tgrd) {
        ClearTgrd(s);
        BuildTgrd();
    }
}

}  // namespace

void DeleteSurface(SurfaceRecord* record) {
    FreeSurfaceData(record);
    if (record == &WorkingSurface) {
        ReleaseMinNeighbourTable();
        return;
    }
    UnlinkSurface(record);
    ForgetRecord(record);
    std::free(record);
}

bool CopySurfaceToName(const SurfaceRecord* source, const char* name) {
    SurfaceRecord* copy = NewSurfaceRecord();
    if (!copy || !CopySurface(copy, source, name)) {
        std::free(copy);
        ReportNoMemory();
        return false;
    }
    ReplaceNamed(copy);
    return true;
}

bool CopySurfaceToWorking(const SurfaceRecord* source) {
    if (source == &WorkingSurface) return true;
    SurfaceRecord copy{};
    if (!CopySurface(&copy, source, nullptr)) {
        ReportNoMemory();
        return false;
    }
    SurfaceRecord* next = WorkingSurface.Next;
    FreeSurfaceData(&WorkingSurface);
    WorkingSurface = copy;
    WorkingSurface.Next = next;
    ReleaseMinNeighbourTable();
    return true;
}

void ClearPartsOfSurface(SurfaceRecord* s, uint32_t parts) {
    for (const ClearStep& step : kClearSteps)
        if (parts & step.part) step.clear(s);
    ReleaseMinNeighbourTable();
}

void SetSurfaceDescription(SurfaceRecord* s, const char* text) {
    char reply[TextSize];
    if (!text) {
        if (!AskText(1, FormatMsg(MsgDescriptionPrompt), reply)) return;
        text = reply;
    }
    FreeField(&s->Desc);
    if (!text[0] || text[0] == '.') return;
    if (SetStringField(&s->Desc, text) == 0) s->Flags |= SURF_MODIFIED;
}

void SetSurfaceLayer(SurfaceRecord* s, const char* text) {
    char reply[TextSize];
    if (!text) {
        const std::string prompt = s->Layer ? FormatMsg(MsgLayerPrompt, s->Layer) : FormatMsg(MsgNoLayerPrompt);
        if (!AskText(1, prompt, reply)) return;
        text = reply;
    }
    if (!text[0]) return;
    FreeField(&s->Layer);
    if (text[0] == '.') return;
    if (SetStringField(&s->Layer, text) == 0) s->Flags |= SURF_MODIFIED;
}

bool IsManagementOp(int op) {
    switch (op) {
    case OP_DELETE: case OP_CLEAR: case OP_COPY: case OP_MOVE: case OP_WRITE: case OP_LOAD:
    case OP_SAVE: case OP_RENAME: case OP_DESC: case OP_LAYER: return true;
    default: return false;
    }
}

void RunManagementOp(int op, const char* first, const char* second) {
    char name[TextSize];
    std::snprintf(name, sizeof name, "%s", first && first[0] ? first : ".");
    if (op == OP_SAVE) return SaveWorking(name);
    if (op == OP_WRITE) {
        SaveOmbFile(name, second, 0);
        return;
    }
    if (op == OP_RENAME && name[0] == '.') return PrintMsg(MsgNoRenameDot);
    if (op == OP_CLEAR && std::strcmp(name, "*") == 0) return FreeAllSurfaces();
    UpperCaseInPlace(name);
    SurfaceRecord* a = FindSurface(name);
    if (!a) return PrintMsg(MsgNoSuchSurface);
    switch (op) {
    case OP_DELETE: DeleteSurface(a); return;
    case OP_CLEAR: ClearParts(a, second); return;
    case OP_LOAD: CopySurfaceToWorking(a); return;
    case OP_COPY: CopyOrMove(a, second, false); return;
    case OP_MOVE: CopyOrMove(a, second, true); return;
    case OP_RENAME: Rename(a, second); return;
    case OP_DESC: SetSurfaceDescription(a, second); return;
    case OP_LAYER: SetSurfaceLayer(a, second); return;
    default: return;
    }
}

void SetSopWindow(const double* first, const double* second) { SetWindowRecord(first, second, window, 1); }

void PromptSopWindow() {
    hst_resbuf view{};
    if (hst_getvar("VIEWDIR", &view) == RTNORM && (view.resval.rpoint[0] != 0 || view.resval.rpoint[1] != 0)) {
        PrintMsg(MsgPlanViewOnly);
        return;
    }
    if (window.mode != 0) DrawWindowRect(window);
    if (window.mode == 2) hst_prompt(GetMsg(MsgMaxWindow));
    double a[3] = {0, 0, 0}, b[3] = {0, 0, 0};
    const int got = GetWindow(a, b, GetMsg(MsgWindowPrompt));
    if (window.mode != 0) DrawWindowRect(window);
    if (got == 0) SetWindowRecord(a, b, window, 1);
    else if (got == -1) window.mode = 2;
    else return;
    ClearGrid(CurrentSurface);
    ReleaseMinNeighbourTable();
}

void SetSopCells(int op, const double* values) {
    SurfaceRecord* s = CurrentSurface;
    if (op == OP_CSIZE) {
        s->CSize[0] = cellsize[0] = values[0];
        s->CSize[1] = cellsize[1] = values[1];
    } else if (op == OP_CCOUNT) {
        for (int k = 0; k < 2; ++k) {
            s->CCount[k] = static_cast<int32_t>(values[k]);
            cellcnt[k] = static_cast<int16_t>(values[k]);
        }
        cellsize[0] = cellsize[1] = 0;
    } else {
        cellfac = values[0];
        cellcnt[0] = cellcnt[1] = 0;
        cellsize[0] = cellsize[1] = 0;
    }
    RegridCurrent();
}

namespace {

// A cell size asked with the current one (or "Auto") as default.
bool AskCellSize(int message, double* value) {
    std::string dflt = "Auto";
    if (*value != 0) {
        PrintMsg(MsgCellSizeNote);
        dflt = RealToTextFixed(*value);
    }
    char keyword[TextSize] = "";
    return GetDistDefault(6, "Auto", GetMsg(message), dflt.c_str(), value, keyword) == PROMPT_VALUE;
}

bool AskCellCount(int message, int16_t* value) {
    std::string dflt = "Auto";
    if (*value != 0) {
        PrintMsg(MsgCellCountNote);
        dflt = std::to_string(*value);
    }
    char text[TextSize] = "";
    return GetIntDefault(6, "Auto", GetMsg(message), dflt.c_str(), value, text) == PROMPT_VALUE;
}

}  // namespace

void PromptSopCellSize(int op) {
    if (ResolveSurface(nullptr, 1) != 0) return;
    SurfaceRecord* s = CurrentSurface;
    if (op == OP_CSIZE) {
        double size[2] = {s->CSize[0], 0};
        if (!AskCellSize(MsgCellSizeX, &size[0])) return;
        size[1] = size[0];
        if (!AskCellSize(MsgCellSizeY, &size[1])) return;
        cellsize[0] = size[0];
        cellsize[1] = size[1];
    } else if (op == OP_CCOUNT) {
        int16_t count[2] = {static_cast<int16_t>(s->CCount[0]), 0};
        if (!AskCellCount(MsgColumnsPrompt, &count[0])) return;
        count[1] = count[0];
        if (!AskCellCount(MsgRowsPrompt, &count[1])) return;
        cellcnt[0] = count[0];
        cellcnt[1] = count[1];
        cellsize[0] = cellsize[1] = 0;
    } else {
        if (GetRealDefault(6, GetMsg(MsgCellFactorPrompt), &cellfac) != PROMPT_VALUE) return;
        cellcnt[0] = cellcnt[1] = 0;
        cellsize[0] = cellsize[1] = 0;
    }
    s->Flags |= SURF_MODIFIED;
    RegridCurrent();
}
