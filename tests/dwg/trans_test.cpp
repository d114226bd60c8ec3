// Coordinate transforms between world, user, display and entity systems.
#include <gtest/gtest.h>

#include <cstdlib>
#include <numbers>

#include "dwgint.h"

namespace {

// The drawing here is just a buffer of header variables with their default values, without tables
// or objects. That is enough because dwg_trans takes the user and display systems from those
// variables.
class DwgTrans : public ::testing::Test {
 protected:
  DwgDrawing d{};
  void SetUp() override { ASSERT_GT(dwg_makesvbuf(0, &d.header, nullptr), 0); }
  void TearDown() override { std::free(d.header.data); }
  // Writes three reals in a row, 8 bytes each. The name must be that of an existing point
  // variable: a scalar one would have the fields behind it overwritten.
  void Put(const char* name, double x, double y, double z) {
    const DwgSysvarRow* r = dwg_findsysvar(name);
    dwg_wrreal(d.header.data + r->offset, x);
    dwg_wrreal(d.header.data + r->offset + 8, y);
    dwg_wrreal(d.header.data + r->offset + 16, z);
  }
  // Names a system by number: 0 world, 1 user, 2 display.
  static DwgResbuf Sys(int16_t s) {
    DwgResbuf rb{};
    rb.code = DWG_RTSHORT;
    rb.value.shortValue = s;
    return rb;
  }
  // Names an entity system by its extrusion direction, which need not have unit length.
  static DwgResbuf Normal(double x, double y, double z) {
    DwgResbuf rb{};
    rb.code = DWG_RT3DPOINT;
    rb.value.point[0] = x;
    rb.value.point[1] = y;
    rb.value.point[2] = z;
    return rb;
  }
  // With disp set the point is taken as a displacement: it is turned, but no origin is added or
  // taken away.
  void Expect(const DwgResbuf& from, const DwgResbuf& to, int disp, double x, double y, double z,
              double ex, double ey, double ez) {
    const double p[3] = {x, y, z};
    double r[3];
    ASSERT_EQ(dwg_trans(p, &from, &to, disp, r, &d), DWG_OK);
    EXPECT_NEAR(r[0], ex, 1e-12);
    EXPECT_NEAR(r[1], ey, 1e-12);
    EXPECT_NEAR(r[2], ez, 1e-12);
  }
};

TEST_F(DwgTrans, SameSystemNeedsNoVariables) {
  DwgDrawing bare{};
  // The buffer is only borrowed, and TearDown frees it once through d.
  bare.header.data = d.header.data;  // size 0: any variable read would fail
  const double p[3] = {1, 2, 3};
  double r[3];
  for (int16_t s : {0, 1, 2}) {
    DwgResbuf a = Sys(s);
    ASSERT_EQ(dwg_trans(p, &a, &a, 0, r, &bare), DWG_OK);
    EXPECT_EQ(r[2], 3.0);
  }
  DwgResbuf w = Sys(0), u = Sys(1);
  EXPECT_EQ(dwg_trans(p, &w, &u, 0, r, &bare), DWG_FAIL);
  EXPECT_EQ(dwg_trans(nullptr, &w, &u, 0, r, &d), DWG_FAIL);
}

TEST_F(DwgTrans, UserSystem) {
  Put("UCSORG", 10, 0, 0);
  // The axes are still those of the world, so only the origin counts: 12 - 10 = 2. The
  // displacement on the next line keeps its 12.
  Expect(Sys(0), Sys(1), 0, 12, 3, 0, 2, 3, 0);
  Expect(Sys(0), Sys(1), 1, 12, 3, 0, 12, 3, 0);
  // Turns the user system by a quarter: its X runs along world Y. The point (1, 0, 0) becomes (0,
  // 1, 0), and the origin makes it (10, 1, 0).
  Put("UCSXDIR", 0, 1, 0);
  Put("UCSYDIR", -1, 0, 0);
  Expect(Sys(1), Sys(0), 0, 1, 0, 0, 10, 1, 0);
}

TEST_F(DwgTrans, DisplaySystem) {
  Expect(Sys(0), Sys(2), 0, 1, 2, 3, 1, 2, 3);
  // Seen from below, display X runs against world X.
  Put("VIEWDIR", 0, 0, -1);
  Expect(Sys(2), Sys(0), 1, 1, 0, 0, -1, 0, 0);
  // Back to the view from above, so that the twist is tested alone.
  Put("VIEWDIR", 0, 0, 1);
  dwg_wrreal(d.header.data + dwg_findsysvar("VIEWTWIST")->offset, std::numbers::pi / 2);
  Expect(Sys(2), Sys(0), 1, 1, 0, 0, 0, -1, 0);
}

TEST_F(DwgTrans, EntitySystem) {
  Expect(Normal(0, 0, 1), Sys(0), 0, 1, 2, 3, 1, 2, 3);
  Expect(Normal(0, 0, -1), Sys(0), 0, 1, 2, 3, -1, 2, -3);
  // Normal (0.01, 0, 1): both horizontal parts below 1/64, so X = Wy x N.
  double n1[3] = {0.01, 0, 1}, x1[3] = {n1[2], 0, -n1[0]};
  // Called for its side effect of scaling the vector to unit length in place; the results are not
  // needed.
  dwg_isdefextrusion(n1);
  dwg_isdefextrusion(x1);
  Expect(Normal(0.01, 0, 1), Sys(0), 1, 1, 0, 0, x1[0], x1[1], x1[2]);
  // Normal (0.02, 0, 1): X = Wz x N = (0, 0.02, 0) normalised = (0, 1, 0).
  Expect(Normal(0.02, 0, 1), Sys(0), 1, 1, 0, 0, 0, 1, 0);
  // An entity with no stored extrusion leaves the point as it is.
  DwgLineData line{};
  DwgEntity e{};
  e.type = DWG_T_LINE;
  e.data = &line;
  DwgResbuf name{};
  name.code = DWG_RTENAME;
  name.value.entityName = {&e, &d};
  Expect(name, Sys(0), 0, 1, 2, 3, 1, 2, 3);
  double down[3] = {0, 0, -1};
  // The extrusion is a pointer, null while none is stored. The result now equals that for
  // Normal(0, 0, -1).
  line.extrusion = down;
  Expect(name, Sys(0), 0, 1, 2, 3, -1, 2, -3);
}

}  // namespace
