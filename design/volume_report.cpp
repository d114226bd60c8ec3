// Volume report output: the report lines of the triangle and grid reports, the report file
// and the area labels.
//
// A report line is 128 columns, a line feed and the end of the text; texts go in at column
// 1 or right-aligned on the column of their last character. The cut-fill form (`vol_report`
// 0) puts cut, fill and net in the columns 30, 54 and 78; the average-value form (1) puts
// net, area and average there and cut and fill in the columns 102 and 126, and shows only the
// first 79 columns on the command line. With the report code "A" every line also goes into
// the report file, which each report replaces.
#include <cstdio>
#include <cstring>
#include <string>

#include "host/hst.h"
#include "host/hxpath.h"
#include "host/winui.h"
#include "ormesa/dialogs.h"
#include "ormesa/messages.h"
#include "ormesa/numbers.h"
#include "ormesa/options.h"
#include "ormesa/surface.h"
#include "ormesa/volumes.h"

namespace {

// Last columns of the figures: net, area, average, cut, fill (average-value form) and cut,
// fill, net (cut-fill form).
constexpr int kAverageColumns[5] = {30, 54, 78, 102, 126};
constexpr int kCutFillColumns[3] = {30, 54, 78};
constexpr int kNumberColumn = 4;

bool AverageForm() { return vol_report == 1; }

// The report code "A" also writes the report file.
bool WritesFile(const char* code) { return code && *code == 'A'; }

// A blank line holding `text` at column 1.
void TextLine(char* line, const std::string& text) {
    ClearReportLine(line);
    PutAtColumn(line, 1, text.c_str());
}

std::string MaxPrecText(double value) {
    char text[NumberTextSize];
    RealToTextMaxPrec(text, sizeof text, value);
    return text;
}

// A factor line (message 1219 with the unit, else 1264).
std::string FactorText(double factor, const char* unit) {
    const std::string text = MaxPrecText(factor);
    return *unit ? FormatMsg(1219, text, unit) : FormatMsg(1264, text);
}

void FactorLine(char* line, double factor, const char* unit) { TextLine(line, FactorText(factor, unit)); }

// The volume unit text (message 1558 or 1220), empty without a unit.
std::string UnitText() {
    if (!*volunit) return {};
    return FormatMsg(AverageForm() ? 1558 : 1220, volunit);
}

}  // namespace

void VolumeText(double value, char* buffer, size_t size) {
    if (!buffer) return;
    RealToLuprecText(buffer, size, value * volconv);
}

std::string VolumeFactorText() { return FactorText(volconv, volunit); }

void ClearReportLine(char* line) {
    std::memset(line, ' ', ReportLineColumns);
    line[ReportLineColumns] = '\n';
    line[ReportLineColumns + 1] = '\0';
}

void PutAtColumn(char* line, int column, const char* text) {
    for (int c = column; *text && c <= ReportLineColumns; ++c, ++text)
        if (c >= 1) line[c - 1] = *text;
}

void PutRightAt(char* line, int column, const char* text) {
    PutAtColumn(line, column - static_cast<int>(std::strlen(text)) + 1, text);
}

void VolumeReport::FigureLine(char* line, double cut, double fill, double area) {
    char text[NumberTextSize];
    const double net = cut + fill;
    if (!AverageForm()) {
        const double volumes[3] = {cut, fill, net};
        for (int k = 0; k < 3; ++k) {
            VolumeText(volumes[k], text, sizeof text);
            PutRightAt(line, kCutFillColumns[k], text);
        }
        return;
    }
    VolumeText(net, text, sizeof text);
    PutRightAt(line, kAverageColumns[0], text);
    RealToLuprecText(text, sizeof text, area * arconv);
    PutRightAt(line, kAverageColumns[1], text);
    RealToLuprecText(text, sizeof text, area != 0.0 ? net / area : 0.0);
    PutRightAt(line, kAverageColumns[2], text);
    VolumeText(cut, text, sizeof text);
    PutRightAt(line, kAverageColumns[3], text);
    VolumeText(fill, text, sizeof text);
    PutRightAt(line, kAverageColumns[4], text);
}

VolumeReport::~VolumeReport() {
    if (file_) std::fclose(file_);
}

void VolumeReport::Screen(const char* line) {
    if (AverageForm())
        hst_printf("%.*s\n", ReportScreenColumns, line);
    else
        hst_printf("%s", line);
}

void VolumeReport::File(const char* text) {
    if (file_) std::fputs(text, file_);
}

void VolumeReport::Both(const char* line, bool fileExtraFeed) {
    Screen(line);
    if (fileExtraFeed) File("\n");
    File(line);
}

// The title, the unit and factor lines, the description and the column headings; the
// triangle report takes hold of the drawing variables before the description.
void VolumeReport::Header(bool triangles) {
    const std::string title = FormatMsg(169) + "\n";
    File(title.c_str());
    hst_printf("%s", title.c_str());
    VolumeLines(triangles);
    if (AverageForm()) AreaLines(triangles);
    if (triangles) guard_.emplace();
    const char* desc = CurrentSurface && CurrentSurface->Desc ? CurrentSurface->Desc : "";
    hst_printf("%s\n\n", desc);
    File(desc);
    File("\n\n");
    const bool average = AverageForm();
    const int screenHeads[2] = {average ? 1562 : 1205, average ? 1563 : 1206};
    const int fileHeads[2] = {average ? 1560 : 1205, average ? 1561 : 1206};
    for (int k = 0; k < 2; ++k) {
        hst_printf("%s\n", FormatMsg(screenHeads[k]).c_str());
        File((FormatMsg(fileHeads[k]) + "\n").c_str());
    }
}

// The volume unit and the volume factor lines.
void VolumeReport::VolumeLines(bool triangles) {
    char line[ReportLineSize];
    const std::string unit = UnitText();
    TextLine(line, unit);
    if (triangles) {
        File((unit + "\n").c_str());
        hst_printf("\n");
        Screen(line);
    } else {
        File("\n");
        File(line);
        Screen(line);
        hst_printf("\n");
    }
    FactorLine(line, volconv, volunit);
    File(line);
    File("\n");
    Screen(line);
    hst_printf("\n");
}

// The area unit and the area factor lines of the average-value form.
void VolumeReport::AreaLines(bool triangles) {
    char line[ReportLineSize];
    TextLine(line, *arunit ? FormatMsg(1559, arunit) : std::string());
    if (!triangles) File("\n");
    File(line);
    if (!triangles) File("\n");
    Screen(line);
    if (triangles)
        TextLine(line, *arunit ? FormatMsg(1564, MaxPrecText(arconv), arunit) : std::string());
    else
        FactorLine(line, arconv, arunit);
    File(line);
    File("\n");
    Screen(line);
    hst_printf("\n");
}

bool VolumeReport::OpenFile(const char* code) {
    if (!WritesFile(code)) return true;
    file_ = hxpath::Open(VolumeSettings.fileName, "w");
    return file_ != nullptr;
}

bool VolumeReport::BeginTriangleReport(const char* code) {
    if (!OpenFile(code)) return false;
    Header(true);
    return true;
}

bool VolumeReport::BeginGridReport() {
    if (!OpenFile(VolumeSettings.reportCode)) return false;
    Header(false);
    return true;
}

void VolumeReport::TriangleRows(VolumeRow* rows, int n, bool zoned, int accepted,
                                double tolerance) {
    rows[n].id = rows[n + 1].id = -1;
    char line[ReportLineSize];
    ClearReportLine(line);
    if (!zoned) {
        FigureLine(line, rows[0].cut, rows[0].fill, rows[0].area);
        Both(line);
        return;
    }
    const double height = VolumeSettings.labelAreas ? LabelHeight(tolerance) : 0.0;
    double cut = 0, fill = 0, area = 0;
    for (int k = 0; k < n; ++k) {
        const VolumeRow& row = rows[k];
        if (row.id == -1) continue;
        ClearReportLine(line);
        if (accepted > 0) {
            char number[16];
            std::snprintf(number, sizeof number, "%d", k + 1);
            PutRightAt(line, kNumberColumn, number);
        }
        FigureLine(line, row.cut, row.fill, row.area);
        Both(line);
        cut += row.cut;
        fill += row.fill;
        area += row.area;
        if (VolumeSettings.labelAreas) MakeAreaLabel(row, height);
    }
    if (rows[n].cut > 0) {
        hst_printf("\n");
        TextLine(line, FormatMsg(37));
        FigureLine(line, cut, fill, area);
        Both(line, true);
    }
}

void VolumeReport::Finish() {
    if (!file_) return;
    PrintMsg(1295, VolumeSettings.fileName);
    std::fflush(file_);
    std::fclose(file_);
    file_ = nullptr;
}

void VolumeReport::EndTriangleReport() {
    guard_.reset();
    Finish();
}

void VolumeReport::GridSums(double cut, double fill, double area) {
    char line[ReportLineSize];
    ClearReportLine(line);
    FigureLine(line, cut, fill, area);
    Both(line);
    Finish();
}

double LabelHeight(double tolerance) {
    double styleHeight = 0;
    hst_resbuf size{};
    if (GetTextStyleHeight(&styleHeight, nullptr) == 0 && hst_getvar("TEXTSIZE", &size) == RTNORM &&
        size.restype == RTREAL)
        return size.resval.rreal;
    return 5.0 * tolerance;
}

void MakeAreaLabel(const VolumeRow& row, double height) {
    const std::string text = FormatMsg(423, row.id);
    const double point[3] = {(row.xmin + row.xmax) / 2, (row.ymin + row.ymax) / 2, 0.0};
    hst_resbuf* list = hst_buildlist(RTDXF0, "TEXT", 1, text.c_str(), 10, point, 40, height, 50, 0.0,
                                     72, 1, 73, 2, 0);
    if (!list || hst_entmake(list) != RTNORM)
        MessageBoxA(nullptr, "Error creating text resbuf", nullptr, MB_OK);
    hst_relrb(list);
}
