// The LISP status functions with the add-on loaded: the surface list, properties by key,
// description and layer changes, long names, and the current surface left as it was.
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "omopt_fixture.h"
#include "stats_fixture.h"
#include "ormesa/omb_file.h"
#include "ormesa/surface.h"

using hxtest::Host;

namespace {

class StatusFunctions : public LoadedAddin {
protected:
    // Imports three points into the surface `name`.
    void Import(const std::string& name) {
        std::ofstream(folder_ + "/pts.om") << "10 20 5\n11 21 6\n12 20 7\n";
        ASSERT_EQ(Host::Call("(OMI_OML \"" + folder_ + "/pts\" \"" + name + "\")"), "3.0") << Host::Transcript();
    }
    static std::string Stat(const std::string& args) { return Host::Call("(OMI_GETSTAT " + args + ")"); }
};

TEST_F(StatusFunctions, ListAndProperties) {
    EXPECT_EQ(Host::Call("(OMI_SURFLIST)"), "(1 \".\")");
    Import("HILL");
    Import("DALE");
    EXPECT_EQ(Host::Call("(OMI_SURFLIST)"), "(3 \".\" \"DALE\" \"HILL\")");
    Host::Call("(OMI_CSURF \".\")");
    const struct { const char* args; const char* result; } cases[] = {
        {"\"Name\" \"hill\"", "\"HILL\""},
        {"\"points\" \"HILL\"", "1"},
        {"\"PCount\" \"HILL\"", "3.0"},
        {"\"Pextents\" \"HILL\"", "(10.0 20.0 5.0 12.0 21.0 7.0)"},
        {"\"Tin\" \"HILL\"", "0"},
        {"\"Method\" \"HILL\"", "0"},
        {"\"Desc\" \"HILL\"", "nil"},
        {"\"Tareas\" \"HILL\"", "nil"},      // no TIN
        {"\"Gslopes\" \"HILL\"", "nil"},     // no grid
        {"\"Gextents\" \"HILL\"", "nil"},
        {"\"Points\"", "0"},                 // the current surface: "." without points
        {"\"Name\" \"NOSUCH\"", "nil"},
        {"\"Bogus\" \"HILL\"", "nil"},
        {"\"Tbogus\" \"HILL\"", "nil"},
        {"5", "nil"},
    };
    for (const auto& c : cases) EXPECT_EQ(Stat(c.args), c.result) << c.args;
    EXPECT_NE(Host::Transcript().find("There is no surface property Bogus"), std::string::npos);
    EXPECT_NE(Host::Transcript().find("There is no surface property Tbogus"), std::string::npos);
    EXPECT_EQ(Host::Call("(OMI_OPT \"get\" \"curname\")"), "\"\"");  // "." stayed current
}

TEST_F(StatusFunctions, SetDescriptionAndLayer) {
    Import("HILL");
    Host::Call("(OMI_CSURF \".\")");
    Host::Call("(OMI_SETSTAT \"Desc\" \"north slope\" \"HILL\")");  // void: nil in LISP
    EXPECT_EQ(Stat("\"Desc\" \"HILL\""), "\"north slope\"");
    Host::Call("(OMI_SETSTAT \"layer\" \"TERRAIN\" \"HILL\")");
    EXPECT_EQ(Stat("\"Layer\" \"HILL\""), "\"TERRAIN\"");
    Host::Call("(OMI_SETSTAT \"Desc\" \".\" \"HILL\")");  // "." removes it
    EXPECT_EQ(Stat("\"Desc\" \"HILL\""), "nil");
    EXPECT_EQ(Host::Call("(OMI_SETSTAT \"Name\" \"X\" \"HILL\")"), "nil");
    EXPECT_NE(Host::Transcript().find("The surface property Name cannot be set"), std::string::npos);
    EXPECT_EQ(Host::Call("(OMI_SETSTAT \"Desc\" \"x\" \"NOSUCH\")"), "nil");
    EXPECT_EQ(Host::Call("(OMI_OPT \"get\" \"curname\")"), "\"\"");
}

TEST_F(StatusFunctions, LongNamesAreNotCut) {
    const std::string shortName = "ABCDEFGHIJKLMNO", longName = shortName + "PQRSTUVWXYZ0123";  // 15 and 30
    Import(shortName);
    Import(longName);
    Host::Call("(OMI_SETSTAT \"Desc\" \"long\" \"" + longName + "\")");
    EXPECT_EQ(Stat("\"Desc\" \"" + longName + "\""), "\"long\"");
    EXPECT_EQ(Stat("\"Desc\" \"" + shortName + "\""), "nil");  // the prefix is another surface
    EXPECT_EQ(Stat("\"Name\" \"" + longName + "\""), "\"" + longName + "\"");
}

// The numbers of a LISP list of reals.
std::vector<double> Numbers(const std::string& list) {
    std::vector<double> v;
    const char* p = list.c_str();
    while (*p && (*p == '(' || *p == ' ')) ++p;
    for (char* end = nullptr;; p = end) {
        const double d = std::strtod(p, &end);
        if (end == p) break;
        v.push_back(d);
    }
    return v;
}

// A surface file holding "PLANE": z = x over x -1 to 1 and y 0 to 1 with its TIN, written by
// this process and read by the loaded add-on. (The grid half is checked in-process: the
// grid's node-coordinate cache outlives an unloaded library.)
TEST_F(StatusFunctions, StatisticsThroughLisp) {
    SurfaceRecord* plane = NewSurfaceRecord();
    ASSERT_NE(plane, nullptr);
    plane->Name = strdup("PLANE");
    SetTin(*plane, Lattice(4, 2, -1, 0, 0.5, PlaneX));
    plane->Flags |= SURF_GRID_TREND;
    InsertSurface(plane, false);
    const std::string file = folder_ + "/plane.omb";
    ASSERT_EQ(SaveOmbFile("PLANE", file.c_str(), 0), 0);
    CurrentSurface = &WorkingSurface;
    FreeAllSurfaces();
    Host::Call("(OMI_SOP \"REAd\" \"" + file + "\" 0)");
    ASSERT_EQ(Stat("\"Tin\" \"PLANE\""), "1") << Host::Transcript();
    const double root2 = std::sqrt(2.0);
    const struct { const char* key; std::vector<double> want; } cases[] = {
        {"Tslopes", {45, 45}}, {"Tareas", {2, 2 * root2}}, {"Tvolumes", {0.5, -0.5}},
        {"tAREAS", {2, 2 * root2}},  // the stored block again
    };
    for (const auto& c : cases) {
        const std::vector<double> got = Numbers(Stat(std::string("\"") + c.key + "\" \"PLANE\""));
        ASSERT_EQ(got.size(), c.want.size()) << c.key;
        for (size_t k = 0; k < got.size(); ++k) EXPECT_NEAR(got[k], c.want[k], 1e-5) << c.key;
    }
    EXPECT_EQ(Stat("\"Method\" \"PLANE\""), "2");  // a trend grid
    EXPECT_EQ(Stat("\"Rslopes\" \"PLANE\""), "nil");  // no triangle grid
    EXPECT_EQ(Stat("\"Gareas\" \"PLANE\""), "nil");   // no grid
    EXPECT_EQ(Host::Call("(OMI_OPT \"get\" \"curname\")"), "\"\"");
}

}  // namespace
