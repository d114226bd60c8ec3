// Exchange files: ReadXngFile and the commands "C:OMXNG" / "OMI_OMXNG".
//
// The file is text, read in pieces of at most kXngLineLength characters. A line starting
// with "4" or "5" is a point record whose values start at character 36: the first three
// numbers from there are y, x and z (each scaled by its scalefac factor). A line starting
// with "$" is a separator; other lines are ignored. Point records before the first
// separator are survey points; after it, each run of point records between separators (or
// up to the end of the file) is one breakline, its vertices in file order. A vertex at the
// plan position of a point already stored reuses that point. A breakline of a single vertex
// is dropped.
#include "ormesa/xng_file.h"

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
#include "ormesa/points.h"
#include "ormesa/surface.h"
#include "ormesa/surface_select.h"
#include "ormesa/surface_view.h"
#include "ormesa/triangle_flags.h"

namespace {

enum : int {
    MsgCannotOpen = 248,  // "%s" the file name
    MsgFileTitle = 681,
};

constexpr size_t kValuesColumn = 35;  // characters before a point record's values
constexpr int FileFlags = 8;
constexpr size_t ArgTextSize = kXngLineLength + 1;

// The breakline section while it is read: the vertex held back and the vertices of the
// breakline in progress.
struct XngBreakline {
    bool section = false;  // the first separator was read
    bool anyVertex = false;
    uint32_t vertices = 0;
    double held[3] = {0, 0, 0};

    void Vertex(const double* p) {
        if (vertices >= 1) AddSurfaceBreakPoint(held, static_cast<int>(vertices - 1));
        std::memcpy(held, p, sizeof held);
        ++vertices;
        anyVertex = true;
    }
    // Ends the breakline in progress; a single vertex makes no breakline.
    void End() {
        if (vertices >= 2) AddSurfaceBreakPoint(held, -1);
        vertices = 0;
    }
};

// y, x and z of a point record, scaled. False when the record has fewer than three finite
// numbers from its values column on.
bool ScanPointRecord(const char* line, double point[3]) {
    if (std::strlen(line) <= kValuesColumn) return false;
    double value[3];
    const char* at = line + kValuesColumn;
    for (int k = 0; k < 3; ++k) {
        at = SkipToNumber(at);
        if (!at) return false;
        const char* end = SkipReal(at);
        char text[ArgTextSize];
        std::snprintf(text, sizeof text, "%.*s", static_cast<int>(end - at), at);
        value[k] = std::strtod(text, nullptr);
        at = end;
    }
    point[0] = value[1] * scalefac[0];
    point[1] = value[0] * scalefac[1];
    point[2] = value[2] * scalefac[2];
    return std::isfinite(point[0]) && std::isfinite(point[1]) && std::isfinite(point[2]);
}

// Reads one piece of a line (without its line end) into `line` of ArgTextSize bytes.
bool ReadXngLine(std::FILE* file, char* line) {
    if (!std::fgets(line, static_cast<int>(ArgTextSize), file)) return false;
    line[std::strcspn(line, "\r\n")] = '\0';
    return true;
}

// The first separator: the survey points are finished as a point set of their own.
void EndPointSection(SurfaceRecord* s) {
    if (!s->Points || !s->PointCount) return;
    s->PCount = s->PointCount;
    WidenFlatRange(&s->Pextents[2], &s->Pextents[5]);
    CheckDuplicatePoints();
    s->PointCount = s->PCount;
    ReleaseImportReserve();
    PointCapacity = s->PointCount;
}

void ReadRecords(std::FILE* file, SurfaceRecord* s, XngBreakline& b) {
    char line[ArgTextSize];
    while (static_cast<int64_t>(s->PointCount) < npmax && ReadXngLine(file, line)) {
        double p[3];
        if (line[0] == '$') {
            if (b.section) b.End();
            else EndPointSection(s);
            b.section = true;
        } else if ((line[0] == '4' || line[0] == '5') && ScanPointRecord(line, p)) {
            if (b.section) b.Vertex(p);
            else AddSurfacePoint(p, nullptr);
        }
        if (hst_usrbrk()) break;
    }
    b.End();
}

}  // namespace

int ReadXngFile(const char* fileName) {
    std::FILE* file = hxpath::Open(fileName, "r");
    if (!file) {
        PrintMsg(MsgCannotOpen, fileName);
        return -1;
    }
    SurfaceRecord* s = CurrentSurface;
    EmptySurfaceKeepingName(s);
    ReleaseImportReserve();
    EntityCounter = 0;
    PointCapacity = 0;
    BeginPointImport();
    XngBreakline b;
    ReadRecords(file, s, b);
    ProgressDone(static_cast<long>(s->PointCount));
    std::fclose(file);
    FinishPointSet(fileName);
    int result = 0;
    if (b.anyVertex) {
        ZoomToSurface();
        if (LoadBreaksFromSurface(s) != 0) return -1;
        result = BuildBreakTin() != 0 ? -1 : 0;
    }
    if (triwatch) MarkLongEdges(CurrentSurface);
    return result;
}

OM_EXPORT int u_omxng(void) {
    char name[FileNameSize] = "";
    if (GetFileName(name, "xng", GetMsg(MsgFileTitle), FileFlags) != 0) return RTNORM;
    if (ResolveSurface(nullptr, 1) != 0) return RTNORM;
    ReadXngFile(name);
    return RTNORM;
}

OM_EXPORT int a_omxng(void) {
    hst_retnil();
    const hst_resbuf* node = hst_getargs();
    char file[ArgTextSize] = "";
    if (ArgString(node, file, sizeof file) != 0) return -1;
    if (std::strlen(node->resval.rstring) >= sizeof file) {  // never cut to another name
        PrintMsg(MsgCannotOpen, node->resval.rstring);
        return RTNORM;
    }
    node = node->rbnext;
    char surface[ArgTextSize] = "";
    if (node && ArgString(node, surface, sizeof surface) != 0) return -1;
    if (ResolveOrCreateNamedSurface(surface) != 0 || ReadXngFile(file) != 0) return RTNORM;
    hst_retreal(static_cast<double>(CurrentSurface->PCount));
    return RTNORM;
}
