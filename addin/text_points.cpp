// Text point and breakline files: the commands "C:OML", "OMI_OML", "C:OMBL", "OMI_OMBL"
// and their readers.
//
// A line of such a file is a point line when its numbers (counted from 1, left to right)
// give the x, y and z columns of the option colpos; the values are scaled by scalefac.
// The file is outside data: a line is scanned up to kTextLineLength characters (the rest of
// a longer line is passed over, never read as a line of its own), a value that is not
// finite makes the line no point line, and the point array is never filled past what was
// allocated, even when the file changes between the counting and the reading pass.
#include "ormesa/text_points.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "host/hst.h"
#include "host/hxpath.h"
#include "ormesa/args.h"
#include "ormesa/break_tin.h"
#include "ormesa/breaks.h"
#include "ormesa/filename.h"
#include "ormesa/import.h"
#include "ormesa/messages.h"
#include "ormesa/numbers.h"
#include "ormesa/options.h"
#include "ormesa/prompts.h"
#include "ormesa/surface.h"
#include "ormesa/surface_select.h"

namespace {

enum : int {
    MsgCannotOpen = 248,     // "%s" the file name as last tried
    MsgPointsTitle = 679,    // file prompt of OML
    MsgBreaksTitle = 1167,   // file prompt of OMBL
    MsgKeepPoints = 1222,    // question: keep the working surface's points
    MsgKeepDefault = 446,    // its default answer
    MsgCannotRewind = 1555,  // "%s" the file name
};

constexpr int FileFlags = 4;
constexpr int ArgTextSize = 132;
constexpr uint32_t StatusStep = 100;
constexpr size_t ExtraPoints = 4;  // room allocated beyond the counted points

// An open point or breakline file with the name it was opened by.
struct OmTextFile {
    std::FILE* file = nullptr;
    char name[sizeof fname + 4] = "";
    ~OmTextFile() {
        if (file) std::fclose(file);
    }
};

// Opens the file named by fname: ".om" appended to a name without any "."; when that fails,
// the name with its last three characters cut off (names longer than three only).
bool OpenOmFile(OmTextFile& f) {
    f.file = OpenWithDefaultExtension(fname, ".om", "r", f.name, sizeof f.name);
    if (!f.file) PrintMsg(MsgCannotOpen, f.name);
    return f.file != nullptr;
}

// Reads one line (without its line end) into `line` of kTextLineLength + 1 bytes; the part
// beyond kTextLineLength is passed over and a NUL byte reads as a blank. False at the end.
bool ReadTextLine(std::FILE* file, char* line) {
    size_t n = 0;
    int c = 0;
    bool any = false;
    while ((c = std::getc(file)) != EOF) {
        any = true;
        if (c == '\n') break;
        if (n < kTextLineLength) line[n++] = c ? static_cast<char>(c) : ' ';
    }
    line[n] = '\0';
    return any;
}

// The decimal value of the number text [start, end).
double NumberValue(const char* start, const char* end) {
    char text[kTextLineLength + 1];
    const size_t n = static_cast<size_t>(end - start) < kTextLineLength
                         ? static_cast<size_t>(end - start)
                         : kTextLineLength;
    std::memcpy(text, start, n);
    text[n] = '\0';
    return std::strtod(text, nullptr);
}

void ShowCount(const char* format, long count) {
    char text[64];
    std::snprintf(text, sizeof text, format, count);
    hst_grtext(text);
}

// Shows a pass's running count on the status line every StatusStep points.
void ShowProgress(uint32_t count) {
    if (count % StatusStep == 0) ShowCount("%ld", static_cast<long>(count));
}

// The end of a reader: the count into ProgressText when verbose, the countdown reset.
void EndProgress(uint32_t count) {
    if (verbose) {
        std::snprintf(ProgressText, sizeof ProgressText, "%ld", static_cast<long>(count));
        hst_grtext(ProgressText);
    }
    ProgressCountdown = 1;
}

// The start shared by both readers: the points added after the last triangulation dropped.
void BeginRead(SurfaceRecord* s) {
    s->PointCount = s->PCount;
    BeginPointImport();
}

// Frees what will be rebuilt: the derived data and the description; the import reserve.
void DropDerived(SurfaceRecord* s) {
    FreeDerivedData(s);
    std::free(s->Desc);
    s->Desc = nullptr;
    ReleaseImportReserve();
}

// First pass: the point count the surface will have (bounded by npmax).
uint32_t CountPointLines(std::FILE* file, uint32_t k) {
    char line[kTextLineLength + 1];
    double p[3];
    while (static_cast<int64_t>(k) < npmax && ReadTextLine(file, line)) {
        if (!ScanPointLine(line, p)) continue;
        ShowProgress(k);
        ++k;
    }
    return k;
}

// Second pass: stores point lines up to `capacity` points (and npmax).
void StorePointLines(std::FILE* file, SurfaceRecord* s, uint32_t capacity) {
    char line[kTextLineLength + 1];
    while (static_cast<int64_t>(s->PointCount) < npmax && s->PointCount < capacity &&
           ReadTextLine(file, line)) {
        double* p = s->Points + 3 * static_cast<size_t>(s->PointCount);
        if (!ScanPointLine(line, p)) continue;
        ShowProgress(s->PointCount);
        ++s->PointCount;
    }
}

// Breakline mode: every unbroken run of point lines becomes one breakline of the store.
// Returns the point lines read (with the surface's points), or -1 after a message.
int64_t ReadBreakLines(std::FILE* file, uint32_t k) {
    char line[kTextLineLength + 1];
    bool open = false;
    while (static_cast<int64_t>(k) < npmax && ReadTextLine(file, line)) {
        double p[3];
        if (!ScanPointLine(line, p)) {
            open = false;
            continue;
        }
        ++k;
        if (!open && BeginBreak(0) != 0) return -1;
        open = true;
        if (AddBreakVertex(p) != 0) return -1;
    }
    return k;
}

int ReadOmBreaks() {
    SurfaceRecord* s = CurrentSurface;
    OmTextFile f;
    if (!OpenOmFile(f)) return -1;
    BeginRead(s);
    DropDerived(s);
    FreeBreakStore();
    EntityCounter = 0;
    PointCapacity = s->PointCount;
    const int64_t read = ReadBreakLines(f.file, s->PointCount);
    EndProgress(s->PointCount);
    std::fclose(f.file);
    f.file = nullptr;
    if (read < 0 || BuildBreakTin() != 0) {
        FreeBreakStore();
        s->PointCount = s->PCount;
        return -1;
    }
    ConformTinToBreaks();
    return 0;
}

// The file prompt of the commands: fname, defaulting to the drawing name.
bool AskFile(int title) {
    if (!fname[0]) HostText("DWGNAME", fname, sizeof fname);
    return GetFileName(fname, nullptr, GetMsg(title), FileFlags) == 0;
}

// Arguments of the LISP forms: (file [surface [cx cy cz [fx fy fz]]]).
struct OmArguments {
    char surface[ArgTextSize] = "";
    bool hasSurface = false;
};

// Reads three values of one group with `reader`; all three are stored only when read.
template <class T, class R>
int ReadGroup(const hst_resbuf*& node, T* target, R reader) {
    T values[3];
    for (int i = 0; i < 3; ++i, node = node ? node->rbnext : nullptr)
        if (reader(node, &values[i]) != 0) return -1;
    for (int i = 0; i < 3; ++i) target[i] = values[i];
    return 0;
}

// Reads the arguments into the options; a failing reader's status (-1) ends the command. A
// surface argument that is not a text is reported and passed over.
int ReadOmArguments(OmArguments& a) {
    const hst_resbuf* node = hst_getargs();
    if (ArgString(node, fname, sizeof fname) != 0) return -1;
    node = node->rbnext;
    if (!node) return 0;
    a.hasSurface = ArgString(node, a.surface, sizeof a.surface) == 0;
    node = node->rbnext;
    if (node && ReadGroup(node, colpos, ArgShort) != 0) return -1;
    if (node && ReadGroup(node, scalefac, ArgReal) != 0) return -1;
    return 0;
}

// Makes the surface named by the argument current, creating it (upper-cased, checked, with
// the modified bit, in byte order) when it is new. 0, or -1 when the name is refused.
int TargetSurface(const OmArguments& a) {
    if (!a.hasSurface || ResolveSurface(a.surface, 0) == 0) return 0;
    char name[ArgTextSize];
    std::snprintf(name, sizeof name, "%s", a.surface);
    UpperCaseInPlace(name);
    if (ValidName(name)) return -1;
    SurfaceRecord* record = NewSurfaceRecord();
    if (!record) {
        ReportNoMemory();
        return -1;
    }
    if (SetStringField(&record->Name, name) != 0) {
        std::free(record);
        return -1;
    }
    record->Flags = SURF_MODIFIED;
    InsertSurface(record, true);
    return ResolveSurface(name, 0);
}

}  // namespace

bool ScanPointLine(const char* line, double point[3]) {
    double value[3] = {0, 0, 0};
    bool got[3] = {false, false, false};
    int found = 0, column = 0;
    for (const char* at = SkipToNumber(line); at && found < 3; at = SkipToNumber(at)) {
        const char* end = SkipReal(at);
        ++column;
        for (int i = 0; i < 3; ++i) {
            if (got[i] || colpos[i] != column) continue;
            value[i] = NumberValue(at, end);
            got[i] = true;
            ++found;
            break;
        }
        at = end;
    }
    if (found < 3) return false;
    for (int i = 0; i < 3; ++i) {
        value[i] *= scalefac[i];
        if (!std::isfinite(value[i])) return false;
    }
    std::memcpy(point, value, sizeof value);
    return true;
}

int ReadOmPoints() {
    SurfaceRecord* s = CurrentSurface;
    OmTextFile f;
    if (!OpenOmFile(f)) return -1;
    BeginRead(s);
    const uint32_t k = CountPointLines(f.file, s->PointCount);
    if (std::fseek(f.file, 0, SEEK_SET) != 0) {
        PrintMsg(MsgCannotRewind, f.name);
        return -1;
    }
    const size_t capacity = static_cast<size_t>(k) + ExtraPoints;
    void* room = std::realloc(s->Points, capacity * 3 * sizeof(double));
    if (!room) {
        ReportNoMemory();
        return -1;
    }
    s->Points = static_cast<double*>(room);
    DropDerived(s);
    StorePointLines(f.file, s, static_cast<uint32_t>(capacity));
    s->PCount = s->PointCount;
    UpdateSurfaceExtents(s);
    ShowCount("%ld points", static_cast<long>(s->PointCount));
    EndProgress(s->PointCount);
    std::fclose(f.file);
    f.file = nullptr;
    FinishPointSet(f.name);
    return 0;
}

int ReadOmFile(short mode) { return mode == 0 ? ReadOmPoints() : ReadOmBreaks(); }

OM_EXPORT int u_oml(void) {
    if (!AskFile(MsgPointsTitle)) return RTNORM;
    if (WorkingSurface.Points) {
        uint8_t keep = 1;
        if (GetYesNo(GetMsg(MsgKeepPoints), GetMsg(MsgKeepDefault), &keep) != 0) return RTNORM;
        if (!keep) FreeSurfaceData(&WorkingSurface);
    }
    ResolveSurface(".", 0);
    ReadOmPoints();
    return RTNORM;
}

OM_EXPORT int u_ombl(void) {
    if (!AskFile(MsgBreaksTitle) || ResolveSurface(nullptr, 1) != 0) return RTNORM;
    ReadOmFile(1);
    return RTNORM;
}

OM_EXPORT int a_oml(void) {
    hst_retnil();
    OmArguments a;
    if (ReadOmArguments(a) != 0) return -1;
    ResolveSurface(".", 0);
    if (TargetSurface(a) != 0) return -1;
    if (ReadOmPoints() == 0) hst_retreal(static_cast<double>(CurrentSurface->PCount));
    return RTNORM;
}

OM_EXPORT int a_ombl(void) {
    hst_retnil();
    OmArguments a;
    if (ReadOmArguments(a) != 0 || TargetSurface(a) != 0) return -1;
    const int64_t before = CurrentSurface->BreakVertexCount;
    ReadOmFile(1);
    hst_retreal(
        static_cast<double>(static_cast<int64_t>(CurrentSurface->BreakVertexCount) - before));
    return RTNORM;
}
