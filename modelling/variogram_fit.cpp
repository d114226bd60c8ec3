// The command `vario`: the experimental variogram of a surface's points drawn as a graph of
// temporary vectors, and the fit of the variogram model to it by picks on the graph.
//
//   y2 +                              graph point of lag h, semivariance g:
//      |        ----------- sill      (x1 + sx h, y1 + sy g)
//      |     /                        sx = (x2 - x1) / max(D, largest mean lag)
//      |   /    experimental          sy = (y2 - y1) / max(variance, largest semivariance)
//   ---+ /      variogram
//  nug |/
//   y1 +------------------------+ x2
//      x1
//
// Each round asks the model type, then the nugget (picked or none), the range and sill (one
// pick), and for the exponential and Gaussian models a point on the curve that fixes the
// coefficient; the model curve is drawn and the user says whether the fit is done.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <strings.h>

#include "host/hst.h"
#include "ormesa/dialogs.h"
#include "ormesa/krige.h"
#include "ormesa/messages.h"
#include "ormesa/numbers.h"
#include "ormesa/options.h"
#include "ormesa/prompts.h"
#include "ormesa/surface.h"
#include "ormesa/surface_select.h"

namespace {

constexpr int MsgNoPoints = 16, MsgYes = 394, MsgNo = 446, MsgCorner = 461, MsgYesNoKeywords = 462;
constexpr int MsgFirstCorner = 710, MsgClassCount = 711, MsgNuggetPoint = 713;
constexpr int MsgHolePoint = 714, MsgRangePoint = 715, MsgCurvePoint = 716, MsgFitDone = 717;
constexpr int MsgModelPrompt = 1168, MsgNuggetBelowAxis = 1216;
constexpr int MsgNuggetPrompt = 1301, MsgNuggetKeep = 1302, MsgNuggetNone = 1303, MsgNuggetIs = 1304;
constexpr int MsgOutsideAxes = 1306, MsgBelowNugget = 1307, MsgAboveSill = 1308, MsgSillIs = 1309;
constexpr int AxisColour = 7, NuggetColour = 2, SillColour = 3, CurveColour = 1;
constexpr double TwoPi = 6.283185307179586;

// The model types `vario` offers, with the messages of their keywords.
struct OfferedModel {
    int16_t type;
    int keyword;
};
constexpr OfferedModel OfferedModels[] = {{0, 1171}, {1, 1172}, {2, 1173}, {3, 1174}, {4, 1175}, {7, 1176}};

struct Graph {
    double x1, y1, x2, y2;  // lower-left and upper-right corners
    double sx, sy;          // drawing units per lag and per semivariance
    double diagonal;        // D

    double X(double h) const { return x1 + sx * h; }
    double Y(double g) const { return y1 + sy * g; }
    double NuggetLevel() const { return Y(nugget); }
    void Line(double ax, double ay, double bx, double by, int colour) const {
        const double a[3] = {ax, ay, 0}, b[3] = {bx, by, 0};
        hst_grdraw(a, b, colour, 0);
    }
};

// The graph rectangle from two picked corners; false unless both are given and differ in
// x and in y.
bool AskRectangle(Graph& g) {
    double a[3] = {0, 0, 0}, b[3] = {0, 0, 0};
    if (GetPointDefault(0, nullptr, nullptr, GetMsg(MsgFirstCorner), nullptr, a) != PROMPT_VALUE) return false;
    hst_initget(1 | 32, nullptr);
    if (hst_getcorner(a, GetMsg(MsgCorner), b) != RTNORM || a[0] == b[0] || a[1] == b[1]) return false;
    g.x1 = std::min(a[0], b[0]), g.x2 = std::max(a[0], b[0]);
    g.y1 = std::min(a[1], b[1]), g.y2 = std::max(a[1], b[1]);
    return true;
}

void ScaleGraph(Graph& g, const VariogramHistogram& v) {
    double lag = v.diagonal, gamma = v.variance;
    for (int32_t t = 0; t < v.classCount; ++t) {
        lag = std::max(lag, v.classes[t].lag);
        gamma = std::max(gamma, v.classes[t].semivariance);
    }
    g.diagonal = v.diagonal;
    g.sx = (g.x2 - g.x1) / (lag > 0 ? lag : 1.0);
    g.sy = (g.y2 - g.y1) / (gamma > 0 ? gamma : 1.0);
}

// The axes and the experimental variogram through classes 0 to n - 3.
void DrawExperimental(const Graph& g, const VariogramHistogram& v) {
    g.Line(g.x1, g.y1, g.x2, g.y1, AxisColour);
    g.Line(g.x1, g.y1, g.x1, g.y2, AxisColour);
    for (int32_t t = 1; t + 2 < v.classCount; ++t) {
        const VariogramLagClass &a = v.classes[t - 1], &b = v.classes[t];
        g.Line(g.X(a.lag), g.Y(a.semivariance), g.X(b.lag), g.Y(b.semivariance), AxisColour);
    }
}

// Sets `variotype` from the keyword answered; false when the prompt failed.
bool AskModel() {
    std::string keywords;
    const char* current = GetMsg(OfferedModels[0].keyword);
    for (const OfferedModel& m : OfferedModels) {
        keywords += (keywords.empty() ? "" : " ") + std::string(GetMsg(m.keyword));
        if (m.type == variotype) current = GetMsg(m.keyword);
    }
    const std::string dflt = current;
    char answer[PromptReplySize] = "";
    if (GetKeywordDefault(GetMsg(MsgModelPrompt), keywords.c_str(), dflt.c_str(), answer) != 0) return false;
    variotype = 0;
    for (const OfferedModel& m : OfferedModels)
        if (strcasecmp(answer, GetMsg(m.keyword)) == 0) variotype = m.type;
    return true;
}

// A picked point; false when the prompt did not give one.
bool Pick(const char* prompt, int bits, double* point) {
    if (bits) hst_initget(bits, nullptr);
    return hst_getpoint(nullptr, prompt, point) == RTNORM;
}

// The nugget: picked on the graph, none, or kept on Enter; false on a cancel.
bool AskNugget(const Graph& g) {
    const std::string prompt = std::string(GetMsg(MsgNuggetPrompt)) + GetMsg(nugget > 0 ? MsgNuggetKeep : MsgNuggetNone);
    hst_initget(256, GetMsg(MsgYesNoKeywords));
    char reply[PromptReplySize] = "";
    const int status = hst_getkword(prompt.c_str(), reply);
    if (status != RTNORM && status != RTNONE) return false;
    if (status == RTNORM && strcasecmp(reply, GetMsg(MsgYes)) == 0) {
        double p[3] = {0, 0, 0};
        if (!Pick(GetMsg(MsgNuggetPoint), 0, p)) return false;
        bool accepted = p[1] >= g.y1;
        if (!accepted) {
            AlertBox(GetMsg(MsgNuggetBelowAxis), "");
            if (!Pick(GetMsg(MsgNuggetPoint), 0, p)) return false;
            accepted = p[1] > g.y1;
        }
        if (accepted) nugget = (p[1] - g.y1) / g.sy;
    } else if (status == RTNORM) {
        nugget = 0;
    }
    g.Line(g.x1 - 0.08 * (g.x2 - g.x1), g.NuggetLevel(), g.x1, g.NuggetLevel(), NuggetColour);
    char text[NumberTextSize];
    RealToTextMaxPrec(text, sizeof text, nugget);
    PrintMsg(MsgNuggetIs, text);
    return true;
}

// Range and sill from one pick right of or above the axes and above the nugget level, asked
// once more after a rejected or missing point; false when none is accepted.
bool AskRangeAndSill(const Graph& g) {
    int prompt = variotype == 7 ? MsgHolePoint : MsgRangePoint;
    double p[3] = {0, 0, 0};
    bool accepted = false;
    for (int attempt = 0; attempt < 2 && !accepted; ++attempt, prompt = MsgRangePoint) {
        hst_initget(1, nullptr);
        const int status = hst_getpoint(nullptr, GetMsg(prompt), p);
        if (status == RTCAN) return false;
        if (status != RTNORM) continue;
        if (!(p[0] > g.x1 || p[1] > g.y1)) AlertBox(GetMsg(MsgOutsideAxes), "");
        else if (!(p[1] > g.NuggetLevel())) AlertBox(GetMsg(MsgBelowNugget), "");
        else accepted = true;
    }
    if (!accepted) return false;
    sill = (p[1] - g.y1) / g.sy;
    range = (p[0] - g.x1) / g.sx;
    g.Line(g.x1, g.Y(sill), g.x2, g.Y(sill), SillColour);
    char text[NumberTextSize];
    RealToTextMaxPrec(text, sizeof text, sill);
    PrintMsg(MsgSillIs, text);
    return true;
}

// A point on the model curve: inside the axes, between the nugget and the sill levels; one
// retry. False when none is accepted.
bool PickCurvePoint(const Graph& g, double* p) {
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (!Pick(GetMsg(MsgCurvePoint), 1, p)) continue;
        if (!(p[0] > g.x1 && p[1] > g.y1)) AlertBox(GetMsg(MsgOutsideAxes), GetMsg(MsgAboveSill));
        else if (!(p[1] > g.NuggetLevel())) AlertBox(GetMsg(MsgBelowNugget), "");
        else if (!(p[1] < g.Y(sill))) AlertBox(GetMsg(MsgAboveSill), "");
        else return true;
    }
    return false;
}

// The coefficient of the model (and for the exponential and Gaussian models the range
// that goes with it); false ends the fit.
bool FitCoefficient(const Graph& g) {
    double& k = Variogram.VariogramCoefficient;
    switch (variotype) {
    case 1:
        if (!(range > 0)) return false;
        k = (sill - nugget) / range;
        return true;
    case 2:
    case 3: {
        double p[3] = {0, 0, 0};
        if (!PickCurvePoint(g, p)) return false;
        const double h = (p[0] - g.x1) / g.sx, gamma = (p[1] - g.y1) / g.sy;
        const double l = std::log(1.0 - (gamma - nugget) / (sill - nugget));
        k = variotype == 2 ? -l / h : -l / (h * h);
        range = variotype == 2 ? 3.0 / k : std::sqrt(3.0 / k);
        return true;
    }
    case 4: return true;
    case 7:
        if (!(range > 0)) return false;
        k = TwoPi / range;
        return true;
    default: return false;
    }
}

// The model curve from the nugget at h = 0, in steps of D / 100 while h < D.
void DrawModel(const Graph& g) {
    const double step = 0.01 * g.diagonal;
    double x = g.x1, y = g.NuggetLevel();
    if (!(step > 0)) return;
    for (double h = step; h < g.diagonal; h += step) {
        const double nx = g.X(h), ny = g.Y(VariogramValue(h));
        g.Line(x, y, nx, ny, CurveColour);
        x = nx, y = ny;
    }
}

// The rounds of fitting until the user is done; false when the model prompt failed.
bool FitRounds(const Graph& g) {
    const VariogramHistogram& v = Variogram.histogram;
    for (uint8_t done = 0; !done;) {
        DrawExperimental(g, v);
        if (!AskModel()) return false;
        if (variotype != 0) {
            if (!AskNugget(g) || !AskRangeAndSill(g) || !FitCoefficient(g)) return true;
            DrawModel(g);
        }
        if (GetYesNo(GetMsg(MsgFitDone), GetMsg(MsgNo), &done) != 0) done = 0;
        hst_redraw(nullptr, 0);
    }
    return true;
}

}  // namespace

OM_EXPORT int vario(void) {
    const int status = ResolveSurface(nullptr, 1);
    if (status != 0) return status;
    if (CurrentSurface->PCount == 0) {
        PrintMsg(MsgNoPoints);
        return RTNORM;
    }
    VariogramCoef();
    char dflt[16];
    std::snprintf(dflt, sizeof dflt, "%d", static_cast<int>(histintvl));
    if (GetIntDefault(0, nullptr, GetMsg(MsgClassCount), dflt, &histintvl, nullptr) != PROMPT_VALUE) return RTNORM;
    if (histintvl < 3) histintvl = 3;
    Graph g{};
    if (!AskRectangle(g) || !ComputeVariogramHistogram(histintvl)) return RTNORM;
    ScaleGraph(g, Variogram.histogram);
    const bool finished = FitRounds(g);
    FreeVariogramHistogram();
    if (finished && debug) {
        hst_printf("Variogram: type %d\n", static_cast<int>(variotype));
        hst_printf("           varia %.4lf, varisill %.4lf, varinug %.4lf, varir %.4lf\n",
                   Variogram.VariogramCoefficient, sill, nugget, range);
    }
    return RTNORM;
}
