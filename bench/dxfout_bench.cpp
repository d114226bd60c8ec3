// Benchmark of the DXF export: a drawing of 1,000,000 entities (lines, and contour polylines of
// ten vertices) written by the module's driver, timed beside the stream writer of python3-ezdxf
// writing the same lines in the same run (skipped when python3 or ezdxf is absent), and beside
// ogr2ogr converting the same lines and polylines from a CSV file of WKT geometries to DXF
// (skipped when ogr2ogr is absent); one RESULT line per comparison.
// Usage: dxfout_bench [quick]  (quick: 100,000 entities)
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "bench_report.h"

#include "host/hst.h"
#include "hxlibs/hxwin.h"

extern "C" int16_t DxfOutProc(HostContext* ctx, const char* name, int16_t mode);

namespace {

int kEntities = 1000000;
int kPolylines = 10000;  // each with 10 vertices and its SEQEND: 120,000 records
int kLines = kEntities - kPolylines;

using bench::Seconds;

void MakeDrawing() {
    for (int i = 0; i < kLines; ++i) {
        double a[3] = {i * 0.5, (i % 1000) * 0.25, 0}, b[3] = {i * 0.5 + 1, (i % 1000) * 0.25 + 2, 1};
        hst_resbuf* l = hst_buildlist(RTDXF0, "LINE", 10, a, 11, b, 0);
        hst_entmake(l);
        hst_relrb(l);
    }
    for (int i = 0; i < kPolylines; ++i) {
        hst_resbuf* h = hst_buildlist(RTDXF0, "POLYLINE", 8, "CONTOUR", 70, 8, 0);
        hst_entmake(h);
        hst_relrb(h);
        for (int k = 0; k < 10; ++k) {
            double p[3] = {k * 1.5, i * 0.1, 100.0 + i % 50};
            hst_resbuf* v = hst_buildlist(RTDXF0, "VERTEX", 8, "CONTOUR", 10, p, 70, 32, 0);
            hst_entmake(v);
            hst_relrb(v);
        }
        hst_resbuf* s = hst_buildlist(RTDXF0, "SEQEND", 0);
        hst_entmake(s);
        hst_relrb(s);
    }
}

// The ezdxf stream writer on the same lines; the seconds it reports are in its first line.
bench::ToolRun Ezdxf(const std::string& path) {
    std::string cmd =
        "/usr/bin/python3 -c \"\n"
        "import time\n"
        "from ezdxf.addons import r12writer\n"
        "t = time.perf_counter()\n"
        "with r12writer('" + path + "') as w:\n"
        "    for i in range(" + std::to_string(kLines) + "):\n"
        "        y = (i % 1000) * 0.25\n"
        "        w.add_line((i * 0.5, y, 0), (i * 0.5 + 1, y + 2, 1))\n"
        "    for i in range(" + std::to_string(kPolylines) + "):\n"
        "        w.add_polyline([(k * 1.5, i * 0.1, 100.0 + i % 50) for k in range(10)], layer='CONTOUR')\n"
        "print(time.perf_counter() - t)\n\"";
    return bench::RunTool(cmd);
}

// ogr2ogr converting the same geometries, written first as a CSV file of WKT (read by its
// CSV driver: the WKT column is the geometry, the Layer column the DXF layer).
bench::ToolRun Ogr2ogr(const std::filesystem::path& dir) {
    if (!bench::HaveTool("ogr2ogr")) return {};
    const std::string csv = (dir / "drawing.csv").string();
    std::FILE* f = std::fopen(csv.c_str(), "w");
    if (!f) return {};
    std::fprintf(f, "WKT,Layer\n");
    for (int i = 0; i < kLines; ++i) {
        const double y = (i % 1000) * 0.25;
        std::fprintf(f, "\"LINESTRING Z (%.17g %.17g 0,%.17g %.17g 1)\",0\n", i * 0.5, y, i * 0.5 + 1, y + 2);
    }
    for (int i = 0; i < kPolylines; ++i) {
        std::fprintf(f, "\"LINESTRING Z (");
        for (int k = 0; k < 10; ++k)
            std::fprintf(f, "%s%.17g %.17g %.17g", k ? "," : "", k * 1.5, i * 0.1, 100.0 + i % 50);
        std::fprintf(f, ")\",CONTOUR\n");
    }
    if (std::fclose(f) != 0) return {};
    return bench::RunTool("ogr2ogr -f DXF -oo KEEP_GEOM_COLUMNS=NO '" + (dir / "ogr.dxf").string() + "' '" + csv +
                          "'");
}

}  // namespace

int main(int argc, char** argv) {
    if (argc > 1 && std::strcmp(argv[1], "quick") == 0) kEntities = 100000, kPolylines = 1000;
    kLines = kEntities - kPolylines;
    MakeDrawing();
    const auto dir = bench::ScratchDir("dxfout_bench");
    std::string path = (dir / "ours.dxf").string(), ref = (dir / "ezdxf.dxf").string();
    auto t = std::chrono::steady_clock::now();
    int16_t status = DxfOutProc(HXWI_GetGlobalData(), path.c_str(), 0);
    double ours = Seconds(t);
    const double oursMb = bench::PeakMb();
    std::printf("DxfOutProc: %d entities (%d lines, %d contour polylines) in %.3f s, status %d\n",
                kEntities, kLines, kPolylines, ours, status);
    const bench::ToolRun ezdxf = Ezdxf(ref);
    const double theirs = ezdxf.ok ? std::atof(ezdxf.firstLine.c_str()) : -1;
    if (theirs > 0) std::printf("ezdxf r12writer: same lines in %.3f s; ratio %.1f\n", theirs, theirs / ours);
    else std::printf("ezdxf r12writer: not available, comparison skipped\n");
    const std::string name = "dxf_write_" + std::to_string(kEntities) + "_entities";
    bench::Result((name + "_r12writer").c_str(), ours, oursMb, "ezdxf", ezdxf, theirs);
    const bench::ToolRun ogr = Ogr2ogr(dir);
    if (ogr.ok) std::printf("ogr2ogr CSV to DXF: same geometries in %.3f s\n", ogr.seconds);
    else std::printf("ogr2ogr: not available, comparison skipped\n");
    bench::Result((name + "_ogr2ogr").c_str(), ours, oursMb, "ogr2ogr", ogr, ogr.seconds);
    std::filesystem::remove_all(dir);
    return status == 0 ? 0 : 1;
}
