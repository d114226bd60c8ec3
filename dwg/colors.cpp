// Colour names and plane arc geometry: the colour number of a current-colour text, the arc
// through three points, the intersection of two lines and the normalisation of angles into
// one turn. Points are three doubles; the geometry works in the xy plane.
#include <cmath>
#include <cstdlib>
#include <strings.h>

#include "dwgint.h"

namespace {

constexpr double kTwoPi = 6.283185307179586;
constexpr double kAngleLimit = 628.3185307179587;  // 100 turns
constexpr double kParallel = 1e-10;

struct ColorName {
  const char* prefix;  // first three characters
  const char* letter;  // or exactly this text (null: none)
  int16_t color;
};

// In the order they are tried.
constexpr ColorName kColorNames[] = {
    {"byb", nullptr, 0}, {"red", "r", 1}, {"yel", "y", 2}, {"gre", "g", 3}, {"cya", "c", 4},
    {"blu", "b", 5},     {"mag", "m", 6}, {"whi", "w", 7}, {"byl", nullptr, 256},
};

double Dist2d(const double a[3], const double b[3]) { return std::hypot(b[0] - a[0], b[1] - a[1]); }

// Direction angle of `p` seen from `c`, by the quadrant rule of the arc construction.
double DirAngle(const double c[3], const double p[3]) {
  double vx = p[0] - c[0], vy = p[1] - c[1];
  if (vx == 0.0) return vy < 0.0 ? 4.71238898038469 : 1.5707963267948966;
  double a = std::atan(vy / vx);
  return vx < 0.0 ? a + M_PI : a;
}

// True when v lies between the two ends (inclusive).
bool Between(double v, double e1, double e2) { return (v - e1) * (v - e2) <= 0.0; }

// Whether the point `p` lies on the segment s1 s2, measured along its longer coordinate.
bool OnSegment(const double p[3], const double s1[3], const double s2[3]) {
  double dx = s2[0] - s1[0], dy = s2[1] - s1[1];
  int axis = std::fabs(dx) <= std::fabs(dy) ? 1 : 0;
  return Between(p[axis], s1[axis], s2[axis]);
}

void WrapTurn(double* a) {
  while (*a < 0.0) *a += kTwoPi;
  while (*a >= kTwoPi) *a -= kTwoPi;
}

}  // namespace

DWG_EXPORT int16_t dwg_colorbyname(const char* text) {
  if (!text || !*text) return 7;
  for (const ColorName& c : kColorNames)
    if (strncasecmp(text, c.prefix, 3) == 0 || (c.letter && strcasecmp(text, c.letter) == 0))
      return c.color;
  int16_t v = static_cast<int16_t>(std::atoi(text));
  return v >= 0 && v <= 256 ? v : 7;
}

DWG_EXPORT int dwg_intersect2d(const double a[3], const double b[3], const double c[3],
                               const double d[3], double out[3]) {
  double dx1 = b[0] - a[0], dy1 = b[1] - a[1];
  double dx2 = d[0] - c[0], dy2 = d[1] - c[1];
  double det = dy2 * dx1 - dx2 * dy1;
  if (std::fabs(det) < kParallel) return -1;
  double x = (c[0] * dy2 * dx1 - (c[1] - a[1]) * dx2 * dx1 - a[0] * dx2 * dy1) / det;
  double y = std::fabs(dx1) <= std::fabs(dx2) ? (x - c[0]) / dx2 * dy2 + c[1]
                                              : (x - a[0]) / dx1 * dy1 + a[1];
  double p[3] = {x, y, a[2]};
  dwg_copypoint(out, p);
  return (OnSegment(p, a, b) ? 1 : 0) + (OnSegment(p, c, d) ? 2 : 0);
}

DWG_EXPORT void dwg_normangles(double* a, double* b) {
  if (!a || std::fabs(*a) > kAngleLimit || (b && std::fabs(*b) > kAngleLimit)) return;
  WrapTurn(a);
  if (!b) return;
  WrapTurn(b);
  if (*b < *a) *b += kTwoPi;
}

DWG_EXPORT int dwg_arc3points(const double p1[3], const double p2[3], const double p3[3],
                              double centre[3], double* radius, double* start, double* end) {
  if (!p1 || !p2 || !p3 || !centre || !radius || !start || !end) return -1;
  double m1[3] = {(p1[0] + p2[0]) / 2, (p1[1] + p2[1]) / 2, 0};
  double n1[3] = {m1[0] + (p2[1] - p1[1]), m1[1] - (p2[0] - p1[0]), 0};
  double m2[3] = {(p2[0] + p3[0]) / 2, (p2[1] + p3[1]) / 2, 0};
  double n2[3] = {m2[0] + (p3[1] - p2[1]), m2[1] - (p3[0] - p2[0]), 0};
  double c[3];
  if (dwg_intersect2d(m1, n1, m2, n2, c) < 0) {
    if (Dist2d(p1, p3) != 0.0 || Dist2d(p1, p2) == 0.0) return -1;
    double mid[3] = {m1[0], m1[1], p2[2]};
    dwg_copypoint(centre, mid);
    *radius = Dist2d(p1, p2) / 2;
    return -2;
  }
  c[2] = p2[2];
  double a1 = DirAngle(c, p1), a2 = DirAngle(c, p2), a3 = DirAngle(c, p3);
  dwg_normangles(&a1, &a3);
  while (a2 < a1) a2 += kTwoPi;
  double s = a3 <= a2 ? a3 : a1, e = a3 <= a2 ? a1 : a3;
  dwg_normangles(&s, nullptr);
  dwg_normangles(&e, nullptr);
  dwg_copypoint(centre, c);
  *radius = Dist2d(c, p2);
  *start = s;
  *end = e;
  return 0;
}
