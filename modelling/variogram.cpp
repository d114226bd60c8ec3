// Variogram models and the experimental variogram of a surface's points.
//
// The models are a table of functions keyed by `variotype` (any other type is the plain
// distance). The experimental variogram sorts every pair of points into lag classes whose
// widths grow geometrically, the last one four times as wide as the first, ending at the
// plan diagonal D of the point extents:
//
//   |-w0-|--w0 q--|---w0 q^2---| ... |------ w0 q^(n-1) = 4 w0 ------|
//   0   upper0   upper1      upper2                                    D
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "host/hst.h"
#include "ormesa/krige.h"
#include "ormesa/numbers.h"
#include "ormesa/options.h"
#include "ormesa/surface.h"

VariogramState Variogram;

namespace {

constexpr double TwoPi = 6.283185307179586;

double Sill(double f) { return nugget + (sill - nugget) * f; }

double NoModel(double h, double) { return h; }
double Linear(double h, double k) { return h <= range ? nugget + k * h : sill; }
double Exponential(double h, double k) { return Sill(1.0 - std::exp(-k * h)); }
double Gaussian(double h, double k) { return Sill(1.0 - std::exp(-k * h * h)); }
double Spherical(double h, double) {
    const double r = range > 0 ? h / range : h > 0 ? 2.0 : 0.0;
    return Sill(r <= 1.0 ? r * (1.5 - 0.5 * r * r) : 1.0);
}
double Logarithmic(double h, double k) { return h <= range ? std::log(h + k) : sill; }
double Power(double h, double k) { return h <= 0 ? nugget : h <= range ? nugget + std::pow(h, k) : sill; }
double HoleEffect(double h, double k) {
    const double x = k * h;
    return x > 0 ? Sill(1.0 - std::sin(x) / x) : nugget;
}

double (*const Models[])(double, double) = {NoModel,     Linear, Exponential, Gaussian,
                                            Spherical,   Logarithmic, Power,  HoleEffect};

double Diagonal(const SurfaceRecord* s) {
    return std::sqrt(Square(s->Pextents[3] - s->Pextents[0]) + Square(s->Pextents[4] - s->Pextents[1]));
}

// Class widths growing by q = 4^(1 / (n - 1)), summing to D; the last bound is D exactly.
void SetClassBounds(VariogramHistogram& v) {
    const int32_t n = v.classCount;
    const double q = std::pow(4.0, 1.0 / (n - 1));
    double widths = 0, w = 1;
    for (int32_t t = 0; t < n; ++t, w *= q) widths += w;
    const double w0 = v.diagonal / widths;
    double end = 0;
    w = w0;
    for (int32_t t = 0; t < n; ++t, w *= q) v.upper[t] = end += w;
    v.upper[n - 1] = v.upper[n] = v.diagonal;
}

// The class of a pair at plan distance d: from the proportional guess trunc(n d / D), up
// while the class ends below d, down while d does not pass the end of the class before;
// class t holds (upper[t - 1], upper[t]].
int32_t ClassOf(const VariogramHistogram& v, double d) {
    const int32_t n = v.classCount;
    const double guess = v.diagonal > 0 ? n * d / v.diagonal : 0.0;
    int32_t t = guess >= n - 1 ? n - 1 : guess > 0 ? static_cast<int32_t>(guess) : 0;
    while (t < n - 1 && v.upper[t] < d) ++t;
    while (t > 0 && d <= v.upper[t - 1]) --t;
    return t;
}

// Pairs every point with every later one; false after a user break.
bool PairPoints(VariogramHistogram& v, const SurfaceRecord* s, double& varianceSum) {
    const double* p = s->Points;
    const uint32_t count = s->PCount;
    double zbar = 0;
    for (uint32_t i = 0; i < count; ++i) zbar += p[3 * size_t(i) + 2];
    zbar /= count;
    char status[24];
    for (uint32_t i = 0; i < count; ++i) {
        const double* a = p + 3 * size_t(i);
        std::snprintf(status, sizeof status, "%d", static_cast<int>(i));
        hst_grtext(status);
        varianceSum += Square(a[2] - zbar);
        for (uint32_t j = i + 1; j < count; ++j) {
            const double* b = p + 3 * size_t(j);
            const double d = std::sqrt(Square(b[0] - a[0]) + Square(b[1] - a[1]));
            VariogramLagClass& c = v.classes[ClassOf(v, d)];
            c.lag += d;
            c.semivariance += Square(b[2] - a[2]);
            ++c.count;
        }
        if (hst_usrbrk()) return false;
    }
    return true;
}

// Sums become means; an empty class repeats the class before it (class 0: zeros).
void FinishClasses(VariogramHistogram& v) {
    for (int32_t t = 0; t < v.classCount; ++t) {
        VariogramLagClass& c = v.classes[t];
        if (c.count > 0) {
            c.lag /= c.count;
            c.semivariance /= 2.0 * c.count;
        } else if (t > 0) {
            c.lag = v.upper[t - 1];
            c.semivariance = v.classes[t - 1].semivariance;
        }
    }
}

}  // namespace

void VariogramCoef() {
    if (!(range > 0)) return;
    double& k = Variogram.VariogramCoefficient;
    switch (variotype) {
    case 1: k = (sill - nugget) / range; break;
    case 2: k = 3.0 / range; break;
    case 3: k = 3.0 / (range * range); break;
    case 7: k = TwoPi / range; break;
    default: break;
    }
}

double VariogramValue(double h) {
    VariogramCoef();
    const int type = variotype >= 1 && variotype <= 7 ? variotype : 0;
    return Models[type](h, Variogram.VariogramCoefficient);
}

void FreeVariogramHistogram() {
    std::free(Variogram.histogram.classes);
    Variogram.histogram = VariogramHistogram{};
}

bool ComputeVariogramHistogram(int32_t classCount) {
    FreeVariogramHistogram();
    const SurfaceRecord* s = CurrentSurface;
    VariogramHistogram& v = Variogram.histogram;
    const int32_t n = classCount < 3 ? 3 : classCount;
    const size_t bytes = size_t(n) * sizeof(VariogramLagClass) + (size_t(n) + 1) * sizeof(double);
    void* block = std::calloc(1, bytes);
    if (!block) {
        ReportNoMemory();
        return false;
    }
    v.classes = static_cast<VariogramLagClass*>(block);
    v.upper = reinterpret_cast<double*>(v.classes + n);
    v.classCount = n;
    v.diagonal = Diagonal(s);
    SetClassBounds(v);
    double varianceSum = 0;
    if (s->PCount > 0) PairPoints(v, s, varianceSum);
    hst_grtext("");
    v.variance = s->PCount > 0 ? varianceSum / s->PCount : 0.0;
    FinishClasses(v);
    return true;
}
