// Helpers of the volume report tests: surfaces made from functions, area polylines in the
// drawing, selection sets in a chosen order, and the figures read back from the report file
// (average-value form: net, area, average, cut and fill of every figure line).
#pragma once
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "../modelling/grid_fixture.h"
#include "host/hst.h"
#include "ormesa/breaks.h"
#include "ormesa/volumes.h"

namespace volfix {

// One figure line of a report: the row number (0 for the unnumbered and total lines), the
// text at column 1 ("Total") and the five figures of the average-value form.
struct Figures {
    int number = 0;
    std::string label;
    double net = 0, area = 0, average = 0, cut = 0, fill = 0;
};

class VolumeTest : public gridfix::SurfaceTest {
public:
    void SetUp() override {
        gridfix::SurfaceTest::SetUp();
        VolumeSettings = VolumeSettingsRecord{};
        report = std::string(HX_BINARY_DIR) + "/volume_report_" + std::to_string(::getpid()) + ".txt";
        std::snprintf(VolumeSettings.fileName, sizeof VolumeSettings.fileName, "%s", report.c_str());
        std::strcpy(VolumeSettings.reportCode, "A");
        VolumeSettings.labelAreas = 0;
        vol_report = 1;
        hst_resbuf v{};
        v.restype = RTSHORT;
        v.resval.rint = 8;
        hst_setvar("LUPREC", &v);
    }
    void TearDown() override {
        std::remove(report.c_str());
        FreeBreakStore();
        VolumeSettings = VolumeSettingsRecord{};
        gridfix::SurfaceTest::TearDown();
    }
    // A named surface holding the points and their TIN.
    static SurfaceRecord* Named(const char* name, const std::vector<double>& pts) {
        SurfaceRecord* s = NewSurfaceRecord();
        gridfix::LoadTin(pts, s);
        s->Name = strdup(name);
        InsertSurface(s, false);
        return s;
    }
    // The figure lines of the report file.
    std::vector<Figures> Read() const {
        std::vector<Figures> rows;
        std::ifstream in(report);
        for (std::string line; std::getline(in, line);) {
            if (line.size() < 126) continue;
            Figures f;
            double* fields[5] = {&f.net, &f.area, &f.average, &f.cut, &f.fill};
            const int ends[6] = {4, 30, 54, 78, 102, 126};
            bool ok = true;
            for (int k = 0; k < 5 && ok; ++k) {
                std::istringstream field(line.substr(size_t(ends[k]), size_t(ends[k + 1] - ends[k])));
                std::string word, last;
                while (field >> word) last = word;
                char* end = nullptr;
                *fields[k] = std::strtod(last.c_str(), &end);
                ok = !last.empty() && *end == '\0';
            }
            if (!ok) continue;
            f.number = std::atoi(line.substr(0, 4).c_str());
            std::istringstream head(line.substr(0, 20));
            head >> f.label;
            rows.push_back(f);
        }
        return rows;
    }
    std::string report;
};

// Makes an entity from a list built by hst_buildlist.
inline void Make(hst_resbuf* list) {
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(hst_entmake(list), RTNORM);
    hst_relrb(list);
}
// The same, with the name of the entity made.
inline void Make(hst_resbuf* list, hst_name name) {
    Make(list);
    ASSERT_EQ(hst_entlast(name), RTNORM);
}

struct Vertex {
    double x, y, bulge = 0;
    int flags = 0;
};

// A POLYLINE of plan vertices at z 0 (closed unless `open`), with an extrusion direction
// when `normal` is given; its header's name.
inline void Polyline(const std::vector<Vertex>& vertices, hst_name name, bool open = false,
                     const double* normal = nullptr) {
    const double origin[3] = {0, 0, 0};
    hst_resbuf* head = normal ? hst_buildlist(RTDXF0, "POLYLINE", 66, 1, 10, origin, 70, open ? 0 : 1, 210, normal, 0)
                              : hst_buildlist(RTDXF0, "POLYLINE", 66, 1, 10, origin, 70, open ? 0 : 1, 0);
    Make(head);
    for (const Vertex& v : vertices) {
        const double p[3] = {v.x, v.y, 0};
        Make(hst_buildlist(RTDXF0, "VERTEX", 10, p, 42, v.bulge, 70, v.flags, 0));
    }
    Make(hst_buildlist(RTDXF0, "SEQEND", 0), name);
}

// A selection set of the entities in this order.
inline void SetOf(const std::vector<const int64_t*>& names, hst_name set) {
    ASSERT_EQ(hst_ssadd(nullptr, nullptr, set), RTNORM);
    for (const int64_t* n : names) {
        hst_name result;
        ASSERT_EQ(hst_ssadd(n, set, result), RTNORM);
    }
}

}  // namespace volfix
