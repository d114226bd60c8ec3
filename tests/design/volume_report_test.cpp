// Volume report output: the column layout of both report forms on the command line and in
// the report file, the header lines, the row numbers and the sum line, the area labels, the
// volume factor, and the report codes.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "../modelling/grid_fixture.h"
#include "host/hst.h"
#include "ormesa/options.h"
#include "ormesa/volumes.h"

namespace {

// Checks the volume report by running it on hand-made rows and reading back what reached the file
// and the command line. The fixture sets the global settings, units and surface description that
// the report reads; TriangleReport then runs header, rows and end in that order. FigureLines picks
// the number lines out of the text and EndingAt reads single columns from them. Report code "A"
// writes to both screen and file, "N" to the screen only.
class VolumeReportTest : public gridfix::SurfaceTest {
protected:
    void SetUp() override {
        gridfix::SurfaceTest::SetUp();
        VolumeSettings = VolumeSettingsRecord{};
        // The process id keeps test processes running at the same time from sharing one report
        // file.
        path_ = std::string(HX_BINARY_DIR) + "/volume_report_" + std::to_string(::getpid()) + ".txt";
        std::snprintf(VolumeSettings.fileName, sizeof VolumeSettings.fileName, "%s", path_.c_str());
        std::strcpy(volunit, "m3");
        std::strcpy(arunit, "m2");
        WorkingSurface.Desc = strdup("Volume of TOP by triangles");
        CurrentSurface = &WorkingSurface;
    }
    void TearDown() override {
        // Does no harm when the test wrote no file, as with code "N".
        std::remove(path_.c_str());
        VolumeSettings = VolumeSettingsRecord{};
        gridfix::SurfaceTest::TearDown();
    }
    // The report file, line by line (without the line feeds); empty when absent.
    std::vector<std::string> FileLines() const {
        // A missing file makes the first read fail, so the list stays empty; tests use that to
        // show that nothing was written.
        std::vector<std::string> lines;
        std::ifstream in(path_);
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    }
    std::string path_;
};

// A whole triangle report over `rows` (n area rows); false when its header refused.
bool TriangleReport(const char* code, VolumeRow* rows, int n, bool zoned, int accepted, double tolerance) {
    // `rows` must hold more than the `n` area rows: `rows[n]` is for triangles outside every area,
    // and the one after it for the sum over everything. With `n` 0 the whole result is in
    // `rows[0]`.
    VolumeReport report;
    if (!report.BeginTriangleReport(code)) return false;
    report.TriangleRows(rows, n, zoned, accepted, tolerance);
    report.EndTriangleReport();
    return true;
}

// The lines of a text.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// The word of `line` that ends in `column` (columns from 1), or "" when the column is blank.
std::string EndingAt(const std::string& line, int column) {
    if (static_cast<int>(line.size()) < column || line[column - 1] == ' ') return "";
    // A character right after the column means the text is not aligned to end there, so a marker
    // that is no number comes back instead of a wrong value.
    if (column < static_cast<int>(line.size()) && line[column] != ' ') return "(runs on)";
    // Walks back to the blank before the word: for "  12.5" and column 6 it stops at index 2 and
    // returns "12.5".
    int begin = column - 1;
    while (begin > 0 && line[begin - 1] != ' ') --begin;
    return line.substr(begin, column - begin);
}

// The lines holding a number that ends in column 30 (the figure lines).
std::vector<std::string> FigureLines(const std::vector<std::string>& lines) {
    std::vector<std::string> figures;
    for (const std::string& l : lines) {
        const std::string word = EndingAt(l, 30);
        char* end = nullptr;
        std::strtod(word.c_str(), &end);
        // The whole word must parse, which rejects header words and the "(runs on)" marker. The
        // test for an empty word is needed because parsing "" also ends at the terminator.
        if (!word.empty() && end && *end == '\0') figures.push_back(l);
    }
    return figures;
}

TEST_F(VolumeReportTest, CutFillFormPutsCutFillAndNetInTheirColumns) {
    VolumeRow rows[2] = {};
    rows[0] = {0, 120.5, -20.25, 50, 0, 0, 0, 0};
    // With `n` 0 and no zones there is a single figure line, without a row number or a sum.
    ASSERT_TRUE(TriangleReport("A", rows, 0, false, 0, 1.0));
    const auto file = FileLines();
    ASSERT_GE(file.size(), 9u);
    EXPECT_EQ(file[0], "Cut and fill volumes");
    EXPECT_EQ(file[1], "Volumes in m3");
    // The text takes 22 characters and the factor line is filled with blanks to the full 128
    // columns, unlike the two lines before it.
    EXPECT_EQ(file[2], "Volume factor: 1. (m3)" + std::string(128 - 22, ' '));
    EXPECT_EQ(file[3], "");
    EXPECT_EQ(file[4], "Volume of TOP by triangles");
    EXPECT_EQ(file[5], "");
    const auto figures = FigureLines(file);
    ASSERT_EQ(figures.size(), 1u);
    EXPECT_EQ(figures[0].size(), 128u);
    EXPECT_EQ(EndingAt(figures[0], 30), "120.5000");
    EXPECT_EQ(EndingAt(figures[0], 54), "-20.2500");
    // Net is cut plus the negative fill: 120.5 - 20.25 = 100.25.
    EXPECT_EQ(EndingAt(figures[0], 78), "100.2500");
    const auto screen = FigureLines(Lines(hxtest::Host::Transcript()));
    ASSERT_EQ(screen.size(), 1u);
    EXPECT_EQ(screen[0], figures[0]);
    EXPECT_TRUE(gridfix::Transcribed("Report written to " + path_));
}

TEST_F(VolumeReportTest, AverageFormShowsNetAreaAndAverageOnScreenAndAllInTheFile) {
    // Selects the form with net, area and average; the cut and fill form is the one tested above.
    vol_report = 1;
    volconv = 2.0;
    arconv = 0.5;
    VolumeRow rows[2] = {};
    rows[0] = {0, 30, -10, 8, 0, 0, 0, 0};
    ASSERT_TRUE(TriangleReport("A", rows, 0, false, 0, 1.0));
    const auto file = FigureLines(FileLines());
    ASSERT_EQ(file.size(), 1u);
    // Volumes doubled by `volconv`; the area by `arconv`; the average unconverted (20 / 8).
    EXPECT_EQ(EndingAt(file[0], 30), "40.0000");
    // Area 8 times the area factor 0.5.
    EXPECT_EQ(EndingAt(file[0], 54), "4.0000");
    EXPECT_EQ(EndingAt(file[0], 78), "2.5000");
    // Cut 30 times the volume factor 2; the fill of -10 becomes -20 in the same way.
    EXPECT_EQ(EndingAt(file[0], 102), "60.0000");
    EXPECT_EQ(EndingAt(file[0], 126), "-20.0000");
    const auto screen = FigureLines(Lines(hxtest::Host::Transcript()));
    ASSERT_EQ(screen.size(), 1u);
    // The screen gets the first 79 columns, which end just after the average, so cut and fill
    // appear in the file only.
    EXPECT_EQ(screen[0], file[0].substr(0, 79));
    // The header carries the area unit and factor lines of this form.
    const std::string all = hxtest::Host::Transcript();
    EXPECT_NE(all.find("Areas in m2"), std::string::npos);
    EXPECT_NE(all.find("Area factor: 0.5 (m2)"), std::string::npos);
    EXPECT_NE(all.find("Volume factor: 2. (m3)"), std::string::npos);
}

TEST_F(VolumeReportTest, AreaRowsAreNumberedSummedAndLabelled) {
    // Three selected entities, the second of them not an area; the triangles outside every
    // area have cut, so the sum line follows.
    VolumeRow rows[5] = {};
    // The order is id, cut, fill, area, then smallest and largest x and smallest and largest y.
    rows[0] = {1, 10, -1, 4, 0, 2, 0, 2};
    // An id of -1 marks an entity that is not an area. Its large figures would show up in the
    // total if the row were not skipped.
    rows[1] = {-1, 99, -99, 99, 0, 0, 0, 0};
    rows[2] = {2, 5, -3, 6, 10, 14, 20, 30};
    rows[3] = {0, 1, 0, 1, 0, 0, 0, 0};
    // Sums the two areas and the outside row: cut 10 + 5 + 1 = 16, fill -1 - 3 = -4, area 4 + 6 +
    // 1 = 11.
    rows[4] = {0, 16, -4, 11, 0, 0, 0, 0};
    ASSERT_TRUE(TriangleReport("N", rows, 3, true, 2, 0.25));
    EXPECT_TRUE(FileLines().empty());
    // The call changes the caller's rows: the outside row and the sum row come back marked -1, so
    // they are not taken for areas.
    EXPECT_EQ(rows[3].id, -1);
    EXPECT_EQ(rows[4].id, -1);
    const auto screen = FigureLines(Lines(hxtest::Host::Transcript()));
    ASSERT_EQ(screen.size(), 3u);
    EXPECT_EQ(EndingAt(screen[0], 4), "1");
    EXPECT_EQ(EndingAt(screen[0], 30), "10.0000");
    EXPECT_EQ(EndingAt(screen[1], 4), "3");  // its position in the selection
    EXPECT_EQ(EndingAt(screen[1], 78), "2.0000");
    EXPECT_EQ(screen[2].substr(0, 5), "Total");
    // The total covers the areas alone: 10 + 5 = 15, without the cut of 1 outside them.
    EXPECT_EQ(EndingAt(screen[2], 30), "15.0000");
    EXPECT_EQ(EndingAt(screen[2], 54), "-4.0000");
    EXPECT_EQ(EndingAt(screen[2], 78), "11.0000");
    EXPECT_FALSE(gridfix::Transcribed("Report written to"));

    // One TEXT per printed area: its id at the middle of its extents.
    std::vector<std::vector<double>> labels;
    std::vector<std::string> texts;
    hst_name e, next;
    // The following name is fetched into `next` and copied afterwards, so `e` stays intact while
    // the host searches from it.
    for (int st = hst_entnext(nullptr, e); st == RTNORM; st = hst_entnext(e, next), std::memcpy(e, next, sizeof e)) {
        hst_resbuf* list = hst_entget(e);
        for (hst_resbuf* rb = list; rb; rb = rb->rbnext) {
            // Group 1 is the text itself, 10 its insertion point and 40 its height.
            if (rb->restype == 1) texts.push_back(rb->resval.rstring);
            if (rb->restype == 10) labels.push_back({rb->resval.rpoint[0], rb->resval.rpoint[1], rb->resval.rpoint[2]});
            if (rb->restype == 40) {
                EXPECT_DOUBLE_EQ(rb->resval.rreal, LabelHeight(0.25));
            }
        }
        hst_relrb(list);
    }
    // Labels carry the row's id, not its place in the selection: the area printed as 3 is labelled
    // 2.
    ASSERT_EQ(texts, (std::vector<std::string>{"1", "2"}));
    ASSERT_EQ(labels.size(), 2u);
    EXPECT_EQ(labels[0], (std::vector<double>{1, 1, 0}));
    // The middle of x 10 to 14 and y 20 to 30.
    EXPECT_EQ(labels[1], (std::vector<double>{12, 25, 0}));
}

TEST_F(VolumeReportTest, NoSumLineWithoutCutOutsideTheAreasAndNoLabelsWhenOff) {
    VolumeSettings.labelAreas = 0;
    VolumeRow rows[3] = {};
    rows[0] = {1, 10, -1, 4, 0, 2, 0, 2};
    // Fill of -5 outside the area is not enough for a sum line; only cut outside brings one.
    rows[1] = {0, 0, -5, 3, 0, 0, 0, 0};
    ASSERT_TRUE(TriangleReport("N", rows, 1, true, 1, 1.0));
    EXPECT_EQ(FigureLines(Lines(hxtest::Host::Transcript())).size(), 1u);
    hst_name e;
    // No first entity means the drawing is empty, so no label was made.
    EXPECT_NE(hst_entnext(nullptr, e), RTNORM);
}

TEST_F(VolumeReportTest, EmptyVolumeUnitLeavesAnEmptyLineInTheFile) {
    volunit[0] = '\0';
    VolumeRow rows[2] = {};
    ASSERT_TRUE(TriangleReport("A", rows, 0, false, 0, 1.0));
    const auto file = FileLines();
    ASSERT_GE(file.size(), 3u);
    EXPECT_EQ(file[1], "");
    // Without a unit the wording changes to "Conversion factor" and the unit in brackets is left
    // out.
    EXPECT_EQ(file[2].substr(0, 23), "Conversion factor: 1.  ");
}

TEST_F(VolumeReportTest, GridReportWritesTheSums) {
    // BeginGridReport takes no argument and reads its report code from the settings, so this must
    // be set first.
    std::strcpy(VolumeSettings.reportCode, "A");
    {
        // The inner block destroys the report before the file is read below.
        VolumeReport report;
        ASSERT_TRUE(report.BeginGridReport());
        report.GridSums(7, -2, 9);
    }
    const auto file = FileLines();
    ASSERT_GE(file.size(), 4u);
    EXPECT_EQ(file[0], "Cut and fill volumes");
    EXPECT_EQ(file[1], "");
    EXPECT_EQ(file[2].substr(0, 13), "Volumes in m3");
    const auto figures = FigureLines(file);
    ASSERT_EQ(figures.size(), 1u);
    // Net of the sums: 7 - 2 = 5.
    EXPECT_EQ(EndingAt(figures[0], 78), "5.0000");
    EXPECT_TRUE(gridfix::Transcribed("Report written to"));
}

TEST_F(VolumeReportTest, UnopenableFileEndsTheReportSilently) {
    std::snprintf(VolumeSettings.fileName, sizeof VolumeSettings.fileName, "%s",
                  (std::string(HX_BINARY_DIR) + "/no_such_folder_here/v.txt").c_str());
    const std::string before = hxtest::Host::Transcript();
    // One object serves both attempts, so a refused start must leave it fit for another.
    VolumeReport report;
    EXPECT_FALSE(report.BeginTriangleReport("A"));
    std::strcpy(VolumeSettings.reportCode, "A");
    EXPECT_FALSE(report.BeginGridReport());
    // An unchanged transcript shows that the file is opened before any header line reaches the
    // screen.
    EXPECT_EQ(hxtest::Host::Transcript(), before);
}

TEST(VolumeText, ConvertsByTheVolumeFactor) {
    // The factor is global and this test has no fixture to reset it, so it is put back by hand.
    // The checks between do not leave the function on failure, so the last line still runs.
    const double saved = volconv;
    volconv = 2.0;
    char text[64] = "";
    VolumeText(1.25, text, sizeof text);
    EXPECT_STREQ(text, "2.5000");
    // A null buffer of size 0 must be accepted without a write.
    VolumeText(1.25, nullptr, 0);
    volconv = saved;
}

TEST(ReportLine, TextsAreCutAtTheLineEnds) {
    char line[ReportLineSize];
    ClearReportLine(line);
    PutRightAt(line, 4, "123456");
    PutAtColumn(line, 126, "abcdef");
    // Right alignment drops the start of a long text: only the last four characters fit in columns
    // 1 to 4.
    EXPECT_EQ(std::string(line, 4), "3456");
    // Column 126 leaves room for three characters, so "def" is dropped and the line feed at index
    // 128 survives.
    EXPECT_EQ(std::string(line + 125, 4), "abc\n");
    EXPECT_EQ(std::strlen(line), ReportLineColumns + 1);
}

}  // namespace
