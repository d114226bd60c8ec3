// Colour names and plane arc geometry: the colour table of the current-colour text, lines that
// cross, angles brought into one turn, and arcs through three points checked against exact
// geometry and against python3-ezdxf's ConstructionArc.from_3p.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

#include "dwg_testutil.h"
#include "dwgint.h"

namespace {

constexpr double kPi = std::numbers::pi;

TEST(DwgColors, NamesAndNumbers) {
  struct Case { const char* text; int color; };
  const Case cases[] = {
      {nullptr, 7}, {"", 7},      {"Blue", 5},  {"BLU", 5},      {"b", 5},     {"black", 0},
      {"grey", 3},  {"BYLAYER", 256}, {"ByBlock", 0}, {"256", 256}, {"257", 7}, {"-1", 7},
      {"12abc", 12}, {"bl", 0},   {"r", 1},     {"Yellow", 2},   {"c", 4},     {"MAGENTA", 6},
      {"w", 7},     {"rx", 0},    {"0", 0},     {"65537", 1},
  };
  for (const Case& c : cases)
    EXPECT_EQ(dwg_colorbyname(c.text), c.color) << (c.text ? c.text : "(null)");
}

TEST(DwgColors, IntersectionOfTwoLines) {
  const double a[3] = {0, 0, 4}, b[3] = {1, 1, 0}, c[3] = {0, 4, 0}, d[3] = {1, 3, 0};
  double p[3] = {-9, -9, -9};
  // y = x and y = 4 - x cross at (2, 2): outside both segments.
  EXPECT_EQ(dwg_intersect2d(a, b, c, d, p), 0);
  EXPECT_NEAR(p[0], 2, 1e-12);
  EXPECT_NEAR(p[1], 2, 1e-12);
  EXPECT_EQ(p[2], 4);
  const double b2[3] = {4, 4, 0}, d2[3] = {4, 0, 0};
  EXPECT_EQ(dwg_intersect2d(a, b2, c, d2, p), 3);
  EXPECT_EQ(dwg_intersect2d(a, b2, c, d, p), 1);
  const double e[3] = {0, 1, 0}, f[3] = {1, 2, 0};
  double q[3] = {7, 7, 7};
  EXPECT_EQ(dwg_intersect2d(a, b, e, f, q), -1);
  EXPECT_EQ(q[0], 7);  // untouched
  // A vertical line against a sloped one.
  const double v1[3] = {3, -1, 0}, v2[3] = {3, 5, 0};
  EXPECT_EQ(dwg_intersect2d(a, b2, v1, v2, p), 3);
  EXPECT_NEAR(p[0], 3, 1e-12);
  EXPECT_NEAR(p[1], 3, 1e-12);
}

TEST(DwgColors, NormalisedAngles) {
  double a = -0.5;
  dwg_normangles(&a, nullptr);
  EXPECT_NEAR(a, 2 * kPi - 0.5, 1e-12);
  double s = 3, e = 1;
  dwg_normangles(&s, &e);
  EXPECT_EQ(s, 3);
  EXPECT_NEAR(e, 1 + 2 * kPi, 1e-12);
  double big = 1000, other = 1;
  dwg_normangles(&big, &other);
  EXPECT_EQ(big, 1000);
  EXPECT_EQ(other, 1);
  double x = 1, y = -700;  // the second beyond 100 turns blocks both
  dwg_normangles(&x, &y);
  EXPECT_EQ(y, -700);
  double t = 5 * kPi;
  dwg_normangles(&t, nullptr);
  EXPECT_NEAR(t, kPi, 1e-12);
}

struct Arc { int status; double cx, cy, r, start, end; };

Arc ArcOf(std::initializer_list<double> pts) {
  std::vector<double> v(pts);
  double p1[3] = {v[0], v[1], 0}, p2[3] = {v[2], v[3], 5}, p3[3] = {v[4], v[5], 0};
  double c[3] = {0, 0, 0};
  Arc a{};
  a.status = dwg_arc3points(p1, p2, p3, c, &a.r, &a.start, &a.end);
  a.cx = c[0];
  a.cy = c[1];
  if (a.status == 0) {
    EXPECT_EQ(c[2], 5);  // the centre's z is the second point's
  }
  return a;
}

TEST(DwgColors, ArcThroughThreePointsEdgeCases) {
  Arc a = ArcOf({1, 0, 0, 1, -1, 0});
  EXPECT_EQ(a.status, 0);
  EXPECT_NEAR(a.cx, 0, 1e-12);
  EXPECT_NEAR(a.cy, 0, 1e-12);
  EXPECT_NEAR(a.r, 1, 1e-12);
  EXPECT_NEAR(a.start, 0, 1e-12);
  EXPECT_NEAR(a.end, kPi, 1e-12);
  Arc b = ArcOf({-1, 0, 0, 1, 1, 0});  // reversed: the same arc
  EXPECT_NEAR(b.start, 0, 1e-12);
  EXPECT_NEAR(b.end, kPi, 1e-12);
  Arc c = ArcOf({0, 0, 1, -1, 2, 0});  // the lower half
  EXPECT_NEAR(c.cx, 1, 1e-12);
  EXPECT_NEAR(c.cy, 0, 1e-12);
  EXPECT_NEAR(c.start, kPi, 1e-12);
  EXPECT_NEAR(c.end, 0, 1e-12);
  EXPECT_EQ(ArcOf({0, 0, 1, 1, 2, 2}).status, -1);
  EXPECT_EQ(ArcOf({1, 1, 1, 1, 1, 1}).status, -1);
  Arc d = ArcOf({0, 0, 2, 0, 0, 0});
  EXPECT_EQ(d.status, -2);
  EXPECT_NEAR(d.cx, 1, 1e-12);
  EXPECT_NEAR(d.r, 1, 1e-12);
}

// Whether angle `a` lies on the counter-clockwise sweep from s to e.
bool OnSweep(double s, double e, double a) {
  auto wrap = [](double x) { return std::fmod(std::fmod(x, 2 * kPi) + 2 * kPi, 2 * kPi); };
  return wrap(a - s) <= wrap(e - s) + 1e-9;
}

// Random-looking triples: the arc's ends are the outer points, it passes through the middle
// one, and every point lies on the circle.
TEST(DwgColors, ArcThroughThreePointsExactGeometry) {
  const double pts[][6] = {{3, 1, -2, 4, -5, -1}, {0.5, 0.1, 7, -3, 2, -8}, {10, 10, 11, 12, 9, 13},
                           {-1, -1, 1, -1.2, 2, 3}, {0, 5, 5, 0, 0, -5}, {0, -5, 5, 0, 0, 5}};
  for (const auto& q : pts) {
    double p[3][3] = {{q[0], q[1], 0}, {q[2], q[3], 0}, {q[4], q[5], 0}};
    double c[3], r, s, e;
    ASSERT_EQ(dwg_arc3points(p[0], p[1], p[2], c, &r, &s, &e), 0);
    for (auto& pt : p) EXPECT_NEAR(std::hypot(pt[0] - c[0], pt[1] - c[1]), r, 1e-9);
    double a[3];
    for (int i = 0; i < 3; ++i) a[i] = std::atan2(p[i][1] - c[1], p[i][0] - c[0]);
    EXPECT_TRUE(OnSweep(s, e, a[1])) << q[0];
    bool ends = (std::fabs(std::remainder(s - a[0], 2 * kPi)) < 1e-9 &&
                 std::fabs(std::remainder(e - a[2], 2 * kPi)) < 1e-9) ||
                (std::fabs(std::remainder(s - a[2], 2 * kPi)) < 1e-9 &&
                 std::fabs(std::remainder(e - a[0], 2 * kPi)) < 1e-9);
    EXPECT_TRUE(ends) << q[0];
    EXPECT_GE(s, 0);
    EXPECT_LT(s, 2 * kPi);
    EXPECT_GE(e, 0);
    EXPECT_LT(e, 2 * kPi);
  }
}

TEST(DwgColors, ArcThroughThreePointsMatchesEzdxf) {
  if (!dwgtest::HavePython("ezdxf")) GTEST_SKIP() << "python3-ezdxf not installed";
  const double pts[][6] = {{1, 0, 0, 1, -1, 0}, {3, 1, -2, 4, -5, -1}, {0.5, 0.1, 7, -3, 2, -8},
                           {10, 10, 11, 12, 9, 13}, {0, 0, 1, -1, 2, 0}, {-4, 2, 0, 6, 4, 2}};
  std::ostringstream args;
  args.precision(17);
  for (const auto& q : pts)
    for (double v : q) args << v << ' ';
  // The arc that ezdxf builds counter-clockwise from one outer point to the other, taking the
  // order whose sweep holds the middle point.
  std::string out = dwgtest::RunPython(R"(
import sys, math
from ezdxf.math import ConstructionArc
v = [float(x) for x in sys.argv[1:]]
def inside(a, p):
    t = lambda x: x % 360.0
    ang = math.degrees(math.atan2(p[1] - a.center.y, p[0] - a.center.x))
    return t(ang - a.start_angle) <= t(a.end_angle - a.start_angle)
for i in range(0, len(v), 6):
    p1, p2, p3 = v[i:i+2], v[i+2:i+4], v[i+4:i+6]
    a = ConstructionArc.from_3p(p1, p3, p2)
    if not inside(a, p2):
        a = ConstructionArc.from_3p(p3, p1, p2)
    print(repr(a.center.x), repr(a.center.y), repr(a.radius),
          repr(math.radians(a.start_angle) % (2*math.pi)), repr(math.radians(a.end_angle) % (2*math.pi)))
)", args.str());
  std::istringstream in(out);
  for (const auto& q : pts) {
    double ex[5];
    ASSERT_TRUE(in >> ex[0] >> ex[1] >> ex[2] >> ex[3] >> ex[4]) << out;
    double p1[3] = {q[0], q[1], 0}, p2[3] = {q[2], q[3], 0}, p3[3] = {q[4], q[5], 0};
    double c[3], r, s, e;
    ASSERT_EQ(dwg_arc3points(p1, p2, p3, c, &r, &s, &e), 0);
    EXPECT_NEAR(c[0], ex[0], 1e-9);
    EXPECT_NEAR(c[1], ex[1], 1e-9);
    EXPECT_NEAR(r, ex[2], 1e-9);
    EXPECT_NEAR(std::remainder(s - ex[3], 2 * kPi), 0, 1e-9) << q[0];
    EXPECT_NEAR(std::remainder(e - ex[4], 2 * kPi), 0, 1e-9) << q[0];
  }
}

}  // namespace
