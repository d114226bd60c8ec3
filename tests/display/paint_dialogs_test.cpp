// The paint command and its dialogs: the date rules and the sun direction against Python's
// calendar and the textbook solar altitude and azimuth; the command-line questions; scripted
// runs of "spaint", "paint_colors", "pnt_interval" and "setup_sun"; the contour colouring
// question.
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <sstream>

#include "contour_fixture.h"
#include "hxdialog_runs.h"
#include "ormesa/dialogs.h"
#include "ormesa/paint_dialogs.h"
#include "ormesa/paint_mode.h"

using contourtest::HostFixture;
using hxtest::Host;

namespace {

std::string Python(const std::string& script) {
    std::string out;
    const std::string command = "/usr/bin/python3 -c '" + script + "' 2>&1";
    if (std::FILE* p = popen(command.c_str(), "r")) {
        char line[4096];
        while (std::fgets(line, sizeof line, p)) out += line;
        pclose(p);
    }
    return out;
}

TEST(SunPosition, DatesAgreeWithPythonCalendar) {
    if (!contourtest::HavePython("calendar")) GTEST_SKIP() << "python3 is missing";
    // Every day of a few years, with the day after each month's end and month 13.
    std::ostringstream ours;
    const int years[] = {4, 99, 1900, 2000, 2001, 2004, 2100, 2400, 9999};
    for (int y : years)
        for (int m = 0; m <= 13; ++m)
            for (int d = 0; d <= 32; ++d) ours << DateCheck(y, m, d) << ' ' << DayOfYear(y, m, d) << '\n';
    const std::string theirs = Python(
        "import datetime\n"
        "for y in (4, 99, 1900, 2000, 2001, 2004, 2100, 2400, 9999):\n"
        "  for m in range(14):\n"
        "    for d in range(33):\n"
        "      try:\n"
        "        t = datetime.date(1900 + y if y < 100 else y, m, d).timetuple().tm_yday\n"
        "        print(0, t)\n"
        "      except ValueError:\n"
        "        print(-1, -1)\n");
    EXPECT_EQ(ours.str(), theirs);
    EXPECT_EQ(DateCheck(-1, 1, 1), -1);
    EXPECT_EQ(DateCheck(10000, 1, 1), -1);
}

TEST(SunPosition, DirectionAgreesWithAltitudeAndAzimuth) {
    if (!contourtest::HavePython("math")) GTEST_SKIP() << "python3 is missing";
    // Altitude and azimuth (from north, clockwise) by the textbook formulas, for the same
    // declination model: sin a = sin p sin d + cos p cos d cos w (w the hour angle from noon).
    struct Case { double t, latitude; };
    const Case cases[] = {{80.5, 0}, {172.25, 47.5}, {172.75, 47.5}, {355.5, -33.9}, {10.3, 60}, {200.9, 89.9},
                          {80.0, 10}, {120.6, -80}};
    std::ostringstream ours, args;
    ours.precision(12);
    for (const Case& c : cases) {
        double v[3];
        SunVector(c.t, c.latitude, v);
        ours << std::fixed << v[0] << ' ' << v[1] << ' ' << v[2] << ' ' << std::hypot(v[0], std::hypot(v[1], v[2])) << '\n';
        args << "(" << c.t << "," << c.latitude << "),";
    }
    const std::string theirs = Python(
        "from math import *\n"
        "for t, lat in [" + args.str() + "]:\n"
        "  p = radians(lat); d = radians(23.45) * sin(radians(360 / 366 * (t - 80)))\n"
        "  w = 2 * pi * (t - int(t)) - pi\n"
        "  alt = asin(sin(p) * sin(d) + cos(p) * cos(d) * cos(w))\n"
        "  az = atan2(-sin(w) * cos(d), cos(p) * sin(d) - sin(p) * cos(d) * cos(w))\n"
        "  print(\"%.12f %.12f %.12f %.12f\" % (cos(alt) * sin(az), cos(alt) * cos(az), sin(alt), 1.0))\n");
    std::istringstream a(ours.str()), b(theirs);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.t << " " << c.latitude);
        for (int k = 0; k < 4; ++k) {
            double x = 0, y = 1e9;
            a >> x;
            b >> y;
            EXPECT_NEAR(x, y, 1e-5) << theirs;  // the model's rounded angle factors differ by ~1e-6
        }
    }
    double v[3];
    SunVector(80, 0, v);  // midnight of day 80: no declination, the sun straight below
    EXPECT_NEAR(v[2], -1, 1e-9);
    SunVector(172.25, 47.5, v);
    EXPECT_GT(v[0], 0) << "in the morning the sun stands in the east";
}

TEST(PaintUnits, DisplayUnitsByModeAndHugeValueUntouched) {
    struct Case {
        int16_t mode;
        double stored, shown;
    } cases[] = {
        {PAINT_ELEVATION, 123.5, 123.5}, {PAINT_SLOPE_PERCENT, 0.25, 25}, {PAINT_SLOPE_ANGLE, 0.5, 0.5 * 57.29577951308232},
        {PAINT_DIRECTION, 1.5, 270},     {PAINT_LIGHT, 0.5, 45},          {PAINT_OTHER_SURFACE, -7, -7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        EXPECT_NEAR(PaintShownValue(c.mode, c.stored), c.shown, 1e-12);
        EXPECT_NEAR(PaintStoredValue(c.mode, c.shown), c.stored, 1e-12);
    }
    EXPECT_EQ(PaintShownValue(PAINT_SLOPE_ANGLE, 1.6), 90);
    EXPECT_EQ(PaintStoredValue(PAINT_SLOPE_ANGLE, 90), 1.58);
    // Rows beyond the count hold HUGE_VAL in every mode and keep it through any number of
    // openings of the colour dialog.
    for (int16_t mode = 0; mode <= PAINT_SHADOW; ++mode) {
        double v = HUGE_VAL;
        for (int k = 0; k < 3; ++k) v = PaintStoredValue(mode, PaintShownValue(mode, v));
        EXPECT_EQ(v, HUGE_VAL) << mode;
    }
}

class Paint : public HostFixture {
protected:
    void SetUp() override {
        HostFixture::SetUp();
        DialogsOn = 0;
        UsePaintIntervals = 0;
        std::memset(PaintIntervalTable, 0, sizeof PaintIntervalTable);
    }
    void TearDown() override {
        UnloadDialogFiles();
        DialogsOn = 0;
        std::free(PaintOtherSurfaceName);
        PaintOtherSurfaceName = nullptr;
        PaintOtherSurface = nullptr;
        HostFixture::TearDown();
    }
    void Dialogs() {
        ASSERT_TRUE(LoadDialogFiles());
        DialogsOn = 1;
    }
    static int Run(const std::vector<std::string>& answers) {
        Host::Feed(answers);
        return ompaint();
    }
};

TEST_F(Paint, CommandLineSlopePercentFillsTheTable) {
    ncolors = 20;
    EXPECT_EQ(Run({"Slope", "Percent", "", "", ""}), RTNORM) << Host::Transcript();
    EXPECT_EQ(PaintMode, PAINT_SLOPE_PERCENT);
    EXPECT_STREQ(howcolor, "Slope");
    EXPECT_EQ(usecrange, 1);
    EXPECT_EQ(UsePaintIntervals, 1);
    for (int r = 0; r < 20; ++r) {
        EXPECT_DOUBLE_EQ(PaintIntervalTable[r][0], (19 - r) * 0.5) << r;  // 50 % per colour
        EXPECT_DOUBLE_EQ(PaintIntervalTable[r][1], (20 - r) * 0.5) << r;
    }
    for (int r = 20; r < PaintIntervalRows; ++r) EXPECT_EQ(PaintIntervalTable[r][1], HUGE_VAL);
}

TEST_F(Paint, CommandLineCases) {
    // 30 colours in degrees with 3 degrees a colour: a range, no table.
    EXPECT_EQ(Run({"Slope", "Degrees", "3", "4", "30"}), RTNORM);
    EXPECT_EQ(PaintMode, PAINT_SLOPE_ANGLE);
    EXPECT_EQ(startcol, 4);
    EXPECT_EQ(ncolors, 30);
    EXPECT_DOUBLE_EQ(cmaxv, 90 * 0.017453292519943295);
    EXPECT_EQ(cminv, 0);
    EXPECT_EQ(UsePaintIntervals, 0);
    // A count of 0 or less becomes 1; "none" in any case turns painting off.
    Run({"Elevation", "", "-3"});
    EXPECT_EQ(ncolors, 1);
    EXPECT_EQ(PaintMode, PAINT_ELEVATION);
    Run({"nONE"});
    EXPECT_EQ(PaintMode, PAINT_NONE);
    EXPECT_STREQ(howcolor, "");
    EXPECT_NE(Host::Transcript().find("Surfaces are not painted."), std::string::npos);
    // Light: the light and the target are asked; a cancel of the start colour keeps them.
    Run({"Light", "1,2,3", "4,5,6", "^C"});
    EXPECT_EQ(PaintMode, PAINT_LIGHT);
    EXPECT_EQ(viewpnt[2], 3);
    EXPECT_EQ(targetpnt[0], 4);
    // Another surface that does not exist: the message, and painting goes on in mode 7.
    Run({"Surface", "nothere", "", ""});
    EXPECT_EQ(PaintMode, PAINT_OTHER_SURFACE);
    EXPECT_STREQ(PaintOtherSurfaceName, "NOTHERE");
    EXPECT_NE(Host::Transcript().find("No surface is named NOTHERE"), std::string::npos);
}

TEST_F(Paint, ColorsDialogFillsTheTableAndSpaintSetsTheType) {
    Dialogs();
    // Elevation, then the colours: 5 colours over 100..200 with the range in use.
    Run({"press pnt_elev", "press pnt_cfg_clr", "set pnt_nclrs 5 2", "set pnt_userange 1", "set pnt_maxz 200 2",
         "set pnt_minz 100 2", "ok", "ok"});
    EXPECT_EQ(PaintMode, PAINT_ELEVATION);
    EXPECT_STREQ(howcolor, "Elevation");
    EXPECT_EQ(ncolors, 5);
    EXPECT_EQ(usecrange, 1);
    EXPECT_EQ(cminv, 100);
    EXPECT_EQ(cmaxv, 200);
    const double want[5][2] = {{180, 200}, {160, 180}, {140, 160}, {120, 140}, {100, 120}};
    for (int r = 0; r < 5; ++r) {
        EXPECT_DOUBLE_EQ(PaintIntervalTable[r][0], want[r][0]) << r;
        EXPECT_DOUBLE_EQ(PaintIntervalTable[r][1], want[r][1]) << r;
    }
    for (int r = 5; r < PaintIntervalRows; ++r) EXPECT_EQ(PaintIntervalTable[r][0], HUGE_VAL) << r;
    // The preview drew its bars.
    const hxdialog::DialogRun* colors = nullptr;
    for (const hxdialog::DialogRun& r : hxdialog::Runs())
        if (r.key == "paint_colors") colors = &r;
    ASSERT_NE(colors, nullptr);
    const hxdialog::TileState* preview = hxdialog::FindTile(colors->final, "pnt_legend");
    ASSERT_NE(preview, nullptr);
    EXPECT_GE(preview->image.size(), 6u);  // the clearing fill and five bars
}

TEST_F(Paint, CancelledColorsLeaveTheOptionsAndTheCommandLineAgrees) {
    Dialogs();
    ncolors = 7;
    PaintIntervalTable[0][1] = 0.5;
    Run({"press pnt_slp_deg", "press pnt_cfg_clr", "set pnt_nclrs 9 2", "cancel", "ok"});
    EXPECT_EQ(ncolors, 7);
    EXPECT_DOUBLE_EQ(PaintIntervalTable[0][1], 0.5) << "converted back on cancel";
    EXPECT_EQ(PaintMode, PAINT_SLOPE_ANGLE);
    const std::string type = howcolor, unit = slmeth;
    // The command line gives the same settings.
    DialogsOn = 0;
    Run({"Slope", "Degrees", "", "", ""});
    EXPECT_EQ(PaintMode, PAINT_SLOPE_ANGLE);
    EXPECT_EQ(type, howcolor);
    EXPECT_EQ(unit, std::string(slmeth) == "DEGREES" ? "Degrees" : slmeth);
}

TEST_F(Paint, IntervalDialogEditsRowsAndOkSwitchesTheTableOn) {
    Dialogs();
    // Four colours over 0..100, stale intervals: the rows are proposed as equal quarters;
    // a high typed in row 3 becomes the low of row 2.
    Run({"press pnt_elev", "press pnt_cfg_clr", "set pnt_nclrs 4 2", "set pnt_userange 1", "set pnt_minz 0 2",
         "set pnt_maxz 100 2", "press pnt_irreg", "set pi_3h 55 2", "ok", "ok", "ok"});
    EXPECT_EQ(UsePaintIntervals, 1);
    EXPECT_EQ(PaintIntervalTable[0][0], 75);
    EXPECT_EQ(PaintIntervalTable[1][0], 55);
    EXPECT_EQ(PaintIntervalTable[2][1], 55);
    EXPECT_EQ(PaintIntervalTable[3][0], 0);
    EXPECT_EQ(PaintIntervalTable[4][0], HUGE_VAL);
}

TEST_F(Paint, SunPlacesTheLightAndRefusesBadEntries) {
    Dialogs();
    // A bad date (30 February), then a good one: the dialog stays open until all is valid.
    Run({"press pnt_light", "press pnt_ssun", "set sun_day 30", "select sun_mon 1", "set sun_yr 2001", "set sun_tim 9",
         "set sun_lat 45", "ok", "set sun_day 28", "ok", "ok"});
    EXPECT_NE(Host::Transcript().find("The date is not valid."), std::string::npos) << Host::Transcript();
    EXPECT_EQ(SunSettings.month, 2);
    EXPECT_EQ(SunSettings.day, 28);
    EXPECT_EQ(SunSettings.afternoon, 0);
    EXPECT_EQ(PaintMode, PAINT_LIGHT);
    double sun[3];
    SunVector(DayOfYear(2001, 2, 28) + 9.0 / 24, 45, sun);
    const double l[3] = {viewpnt[0] - targetpnt[0], viewpnt[1] - targetpnt[1], viewpnt[2] - targetpnt[2]};
    const double n = std::sqrt(l[0] * l[0] + l[1] * l[1] + l[2] * l[2]);
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(l[k] / n, sun[k], 1e-5) << k;  // the tiles keep 6 decimals
}

TEST_F(Paint, ContourColoringQuestion) {
    colcont[0] = '\0';
    Host::Feed({""});
    EXPECT_EQ(PromptContourColoring(), 0);
    EXPECT_STREQ(colcont, "Index");
    Host::Feed({"Cycle"});
    EXPECT_EQ(PromptContourColoring(), 0);
    EXPECT_STREQ(colcont, "Cycle");
    Host::Feed({"^C"});
    EXPECT_EQ(PromptContourColoring(), 1);
    EXPECT_STREQ(colcont, "Cycle");
}

// The whole way through the host program: a TIN painted by slope in percent, 10 % a colour
// over 20 colours, drawn as 3D faces and written as DXF. ezdxf reads the faces back and each
// carries the colour of the interval table row its slope falls in (the row of (c - 1) 10 %,
// c 10 %] has colour c; steeper faces the colour above the table).
const char* const PaintCheck = R"(import sys, math
import ezdxf
doc = ezdxf.readfile(sys.argv[1])
faces = list(doc.modelspace().query("3DFACE"))
match = edge = 0
for f in faces:
    a, b, c = f.dxf.vtx0, f.dxf.vtx1, f.dxf.vtx2
    u, v = b - a, c - a
    n = u.cross(v)
    slope = math.hypot(n.x, n.y) / abs(n.z)
    k = slope / 0.1
    if abs(k - round(k)) < 1e-9:
        edge += 1
        continue
    want = min(math.ceil(k), 21)
    match += f.dxf.color == want
print("audit", len(doc.audit().errors), "faces", len(faces), "edge", edge, "match", match)
)";

TEST(PaintHost, PaintedTinCarriesTheTableColoursInDxf) {
    const std::string bin = HX_BINARY_DIR "/out";
    if (!std::filesystem::exists(bin + "/hxhost") || !std::filesystem::exists(bin + "/libhxdxfport.so") ||
        !contourtest::HavePython("ezdxf"))
        GTEST_SKIP() << "the host program, the DXF module or ezdxf is missing";
    const std::string dir = std::string(HX_BINARY_DIR "/paint_dxf_") + std::to_string(::getpid());
    std::filesystem::create_directories(dir);
    {
        std::ofstream out(dir + "/pts.om");
        out.precision(12);
        std::mt19937 rng(3);
        std::uniform_real_distribution<double> u(0, 100);
        for (int k = 0; k < 80; ++k) {
            const double x = u(rng), y = u(rng);
            out << x << ' ' << y << ' ' << 0.002 * x * x + 0.3 * y << '\n';
        }
    }
    std::ofstream(dir + "/run.scr") << "@set FILEDIA 0\n@load ormesa\n@module hxdxfport\n(OMI_OML \"pts.om\" \"SITE\")\n"
                                       "PAINT\nSlope\nPercent\n10\n1\n20\n(OMI_TIN 2 \"F\" \"\" \"SITE\")\n"
                                       "DXFOUT\nsite\n";
    std::ofstream(dir + "/check.py") << PaintCheck;
    const std::string out = contourtest::RunHostAndCheck(dir, "SITE.DXF");
    std::filesystem::remove_all(dir);
    std::map<std::string, long> facts;
    std::istringstream line(out.substr(std::min(out.size(), out.find("audit "))));
    for (std::string word; line >> word;) line >> facts[word];
    ASSERT_EQ(facts.count("match"), 1u) << out;
    EXPECT_EQ(facts["audit"], 0) << out;
    EXPECT_GT(facts["faces"], 100) << out;
    EXPECT_EQ(facts["match"] + facts["edge"], facts["faces"]) << out;
}

TEST(PaintHost, AnswersTypedAndFromLispWithDialogsOnAndOff) {
    const std::string bin = HX_BINARY_DIR "/out";
    if (!std::filesystem::exists(bin + "/hxhost")) GTEST_SKIP() << "the host program is missing";
    const std::string dir = std::string(HX_BINARY_DIR "/paint_host_") + std::to_string(::getpid());
    std::filesystem::create_directories(dir);
    std::ofstream(dir + "/run.scr") << "@set FILEDIA 0\n@load ormesa\nPAINT\nShadow\n1,2,3\n^C\n(C:PAINT)\nnone\n"
                                       "(OMI_OPT \"filedia\")\n";
    std::ofstream(dir + "/check.py") << "print('done')\n";
    const std::string off = contourtest::RunHostAndCheck(dir, "");
    std::ofstream(dir + "/run.scr") << "@load ormesa\nPAINT\npress pnt_visible\npress pnt_ppick\n4,5,6\nok\n"
                                       "(C:PAINT)\ncancel\n";
    const std::string on = contourtest::RunHostAndCheck(dir, "");
    std::filesystem::remove_all(dir);
    for (const std::string& out : {off, on}) {
        EXPECT_EQ(out.find("unknown function"), std::string::npos) << out;
        EXPECT_EQ(out.find("not available"), std::string::npos) << out;
        EXPECT_NE(out.find("done"), std::string::npos) << out;
    }
    EXPECT_NE(off.find("Light position <"), std::string::npos) << off;
    EXPECT_NE(off.find("Surfaces are not painted."), std::string::npos) << off;
    EXPECT_NE(on.find("Eye point <"), std::string::npos) << on;  // the pick hands back to the command line
}

}  // namespace
