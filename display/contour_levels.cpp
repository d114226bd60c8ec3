// Contour levels and colours: the interval and its bounds, the levels by interval (each a
// product k x interval, never a running sum), the levels file (numbers, or pairs of level and
// colour after the file's keyword word), index, cycle and split colours.
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <strings.h>
#include <vector>

#include "host/hst.h"
#include "host/hxpath.h"
#include "ormesa/color_map.h"
#include "ormesa/contours.h"
#include "ormesa/drawmode.h"
#include "ormesa/messages.h"
#include "ormesa/numbers.h"
#include "ormesa/options.h"
#include "ormesa/polyline_out.h"

ContourState Contours;

namespace {

constexpr int MsgLevelsFileOpen = 97;  // "%s" file
constexpr int MsgColorPairs = 470;     // first word of a file of level and colour pairs
constexpr int MsgIndexColoring = 529, MsgCycleColoring = 530, MsgSplitColoring = 531;
constexpr int MsgBadInterval = 1660;   // "%s" interval
constexpr int MsgTooManyLevels = 1661; // "%s" level count, "%s" interval
constexpr int MsgBadLevels = 1662;     // "%d" levels

// The numbers of a levels file: maximal runs of number characters, converted with atof.
std::vector<double> FileNumbers(const std::string& text) {
    std::vector<double> numbers;
    std::string token;
    for (size_t k = 0; k <= text.size(); ++k) {
        if (k < text.size() && IsNumberChar(text[k])) {
            token += text[k];
        } else if (!token.empty()) {
            numbers.push_back(std::atof(token.c_str()));
            token.clear();
        }
    }
    return numbers;
}

bool ReadWholeFile(const char* name, std::string& text) {
    std::FILE* file = hxpath::Open(name, "rb");
    if (!file) return false;
    char buffer[65536];
    size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) text.append(buffer, got);
    std::fclose(file);
    return true;
}

std::string FirstWordOf(const std::string& text) {
    size_t a = 0;
    while (a < text.size() && std::isspace(static_cast<unsigned char>(text[a]))) ++a;
    size_t b = a;
    while (b < text.size() && !std::isspace(static_cast<unsigned char>(text[b]))) ++b;
    return text.substr(a, b - a);
}

bool IsIndexLevel(double level, double indexInterval) {
    return indexInterval != 0 && std::fmod(std::fabs(level), indexInterval) == 0;
}

// Announces to the tracer (when it takes a plan) the levels of `all` that will be traced;
// false (and the run marked out of memory) when the tracer cannot take them.
template <class Traced>
bool PlanLevels(ContourLevelRun& run, const std::vector<double>& all, Traced traced) {
    if (!run.plan) return true;
    std::vector<double> planned;
    for (const double level : all)
        if (traced(level)) planned.push_back(level);
    if (run.plan(planned)) return true;
    run.outOfMemory = true;
    return false;
}

}  // namespace

ContourColoring CurrentColoring() {
    if (!color) return ContourColoring::None;
    if (std::strcmp(colcont, GetMsg(MsgIndexColoring)) == 0) return ContourColoring::Index;
    if (std::strcmp(colcont, GetMsg(MsgCycleColoring)) == 0) return ContourColoring::Cycle;
    if (std::strcmp(colcont, GetMsg(MsgSplitColoring)) == 0) return ContourColoring::Split;
    return ContourColoring::None;
}

int16_t HostColor(int value) {
    const int wrapped = ((value - 1) % 255 + 255) % 255;  // 1..255 -> 0..254, others wrap
    return ColorRemap[wrapped];
}

void SetContourColor(int value) {
    Contours.ContourColorIndex = static_cast<int16_t>(value);
    showcolor = HostColor(value);
}

void SetSplitColor(double level) {
    if (CurrentColoring() == ContourColoring::Split) SetContourColor(level <= cesplit ? c1split : c2split);
}

void AdvanceCycleColor() {
    if (CurrentColoring() != ContourColoring::Cycle) return;
    // Colours run 1..255: a step beyond that range (or not a number) is no step at all.
    const double t = std::trunc(colintvl);
    const int step = std::isfinite(t) && std::fabs(t) <= 255 ? static_cast<int>(t) : 0;
    int next = Contours.ContourColorIndex + step;
    const double end = scolcyc + ncolcyc * colintvl;
    if ((colintvl > 0 && next >= end) || (colintvl < 0 && next <= end)) next = scolcyc;
    SetContourColor(next);
}

double IndexInterval(double step) {
    if (chintvl != 0) return step * chintvl;
    double m = std::fabs(step);
    if (m == 0 || !std::isfinite(m)) return 0;
    while (m < 1) m *= 10;
    while (m >= 10) m *= 0.1;
    return m < 2.5 ? step * 5 : step * 4;
}

bool ContourInterval(double zmin, double zmax, double* used) {
    if (levels < 0) {
        PrintMsg(MsgBadLevels, static_cast<int>(levels));
        return false;
    }
    if (levels == 0) levels = 16;
    if (std::isnan(interval)) {  // not a number: neither a given interval nor Auto
        PrintMsg(MsgBadInterval, RealToText(interval));
        return false;
    }
    const double step = interval > 0 ? interval : NiceNumber((zmax - zmin) / levels);
    if (!(step > 0) || !std::isfinite(step)) {
        PrintMsg(MsgBadInterval, RealToText(interval));
        return false;
    }
    const double count = std::floor(zmax / step) - std::ceil(zmin / step) + 1;
    if (!(count <= MaxContourLevels)) {
        PrintMsg(MsgTooManyLevels, RealToText(count), RealToText(step));
        return false;
    }
    *used = step;
    return true;
}

bool LevelDrawn(double level) { return !usecntrg || (level >= mincont && level <= maxcont); }

void TraceLevel(ContourLevelRun& run, double level, bool indexColors) {
    Contours.ContourLevel = level;
    if (indexColors && CurrentColoring() == ContourColoring::Index)
        SetContourColor(IsIndexLevel(level, run.indexInterval) ? c2intvl : c1intvl);
    if (!LevelDrawn(level)) return;
    PolylineOutput.ClosedAsPlain = true;
    run.trace();
    PolylineOutput.ClosedAsPlain = false;
}

bool LevelsByInterval(ContourLevelRun& run) {
    const double step = run.interval;
    double k = std::trunc(run.zmin / step) - 1;
    while (k * step < run.zmin) k += 1;
    std::vector<double> all;
    for (double level = k * step; level <= run.zmax; k += 1, level = k * step) all.push_back(level);
    if (!PlanLevels(run, all, LevelDrawn)) return false;
    for (const double level : all) {
        TraceLevel(run, level, true);
        if (hst_usrbrk()) return false;
    }
    return true;
}

bool LevelsFromFile(ContourLevelRun& run) {
    std::string text;
    if (!ReadWholeFile(elevfile, text)) {
        PrintMsg(MsgLevelsFileOpen, elevfile);
        return false;
    }
    const bool pairs = strcasecmp(FirstWordOf(text).c_str(), GetMsg(MsgColorPairs)) == 0;
    const std::vector<double> numbers = FileNumbers(text);
    if (run.gridRun && Contours.CloseContours) {
        for (size_t k = 0; k < numbers.size(); ++k) {
            if (numbers[k] == 0) continue;
            interval = k + 1 < numbers.size() ? std::fabs(numbers[k] - numbers[k + 1]) : numbers[k];
            break;
        }
    }
    if (run.gridRun) run.indexInterval = IndexInterval(interval);
    const bool colors = color != 0;
    auto accepted = [&run](double level) { return level >= run.zmin && level <= run.zmax; };
    std::vector<double> fileLevels;
    for (size_t k = 0; k < numbers.size(); k += pairs ? 2 : 1) fileLevels.push_back(numbers[k]);
    if (!PlanLevels(run, fileLevels, [&](double level) { return accepted(level) && LevelDrawn(level); }))
        return true;
    for (size_t k = 0; k < numbers.size(); ++k) {
        const double level = numbers[k];
        if (pairs && ++k < numbers.size() && colors) {
            const double c = std::trunc(numbers[k]);
            if (c >= 1 && c <= 255) SetContourColor(static_cast<int>(c));  // others are no colours
        }
        if (accepted(level)) TraceLevel(run, level, !pairs);
        if (hst_usrbrk()) break;
    }
    return true;
}
