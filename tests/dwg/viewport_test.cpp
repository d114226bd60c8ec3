// Viewports and coordinate transforms: the viewports of the active configuration, briefly and
// in full, and the entity and user systems against python3-ezdxf's OCS (arbitrary axis) and
// UCS for a table of normals and user systems.
#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "dwg_testutil.h"
#include "dwgint.h"
#include "entmake_fixture.h"

namespace {

// Exercises dwg_vports, which returns the active viewports as a linked list of result nodes, and
// dwg_trans, which converts a point between coordinate systems. The fixture flattens a list to its
// codes, so a test can compare the shape of the whole list at once and then step along next to
// read single values. The transform test sends all its inputs to one Python run and reads the
// printed rows back in the same sequence, so the tables, the script's loops and the reading loops
// must stay in step.
class DwgVports : public dwgtest::NewDrawing {
 protected:
  std::vector<int> Codes(const DwgResbuf* l) {
    std::vector<int> c;
    for (; l; l = l->next) c.push_back(l->code);
    return c;
  }
};

TEST_F(DwgVports, ActiveViewportsBriefAndFull) {
  DwgTable* t = dwg_table(d, DWG_TBL_VPORT);
  ASSERT_EQ(dwg_growtab(&t->records, t, sizeof(DwgVportRec)), 0);
  // The pointer is taken after the growth because dwg_growtab gets the address of records and can
  // replace the block. For the same reason it is not used again after the next growth.
  auto* second = static_cast<DwgVportRec*>(t->records) + 1;
  second->name = strdup("*active");
  second->viewportId = 7;
  second->flags = 0x80;  // erased records are listed too
  second->upperRight[0] = 0.5;
  ASSERT_EQ(dwg_growtab(&t->records, t, sizeof(DwgVportRec)), 0);
  static_cast<DwgVportRec*>(t->records)[2].name = strdup("OTHER");
  DwgResbuf* l = nullptr;
  ASSERT_EQ(dwg_vports(&l, d, 0), DWG_OK);
  // One brief group is five nodes. The expected list holds two such groups, so the record named
  // OTHER must not appear.
  std::vector<int> brief = {DWG_RTLB, DWG_RTSHORT, DWG_RTPOINT, DWG_RTPOINT, DWG_RTLE};
  std::vector<int> both = brief;
  both.insert(both.end(), brief.begin(), brief.end());
  EXPECT_EQ(Codes(l), both);
  const DwgResbuf* s = l;
  // Six steps from the head pass the first group's five nodes and the second group's opening node,
  // landing on its number. Two nodes further on is its upper right corner.
  for (int i = 0; i < 6; ++i) s = s->next;
  EXPECT_EQ(s->value.shortValue, 7);
  EXPECT_EQ(s->next->next->value.point[0], 0.5);
  dwg_relrb(l);
  ASSERT_EQ(dwg_vports(&l, d, 1), DWG_OK);
  std::vector<int> full = Codes(l);
  // Each viewport gives 29 nodes in full, so index 28 closes the first group and index 27 is its
  // last data node.
  ASSERT_EQ(full.size(), 2u * 29);
  EXPECT_EQ(full[1], 0);
  EXPECT_STREQ(l->next->value.text, "VPORT");
  EXPECT_EQ(full[28], DWG_RTLE);
  EXPECT_EQ(full[27], 78);
  dwg_relrb(l);

  DwgResbuf tile{};
  tile.code = DWG_RTSHORT;
  ASSERT_EQ(dwg_setvar("TILEMODE", &tile, d, nullptr, nullptr, 0), DWG_OK);
  // A non-null start value shows that the call itself stores null when there is nothing to list.
  l = reinterpret_cast<DwgResbuf*>(1);
  EXPECT_EQ(dwg_vports(&l, d, 0), DWG_OK);
  EXPECT_EQ(l, nullptr);
  EXPECT_EQ(dwg_vports(nullptr, d, 0), DWG_FAIL);
  l = reinterpret_cast<DwgResbuf*>(1);
  EXPECT_EQ(dwg_vports(&l, nullptr, 0), DWG_FAIL);
  EXPECT_EQ(l, nullptr);
}

TEST(DwgVportsBare, DrawingWithoutTablesHasNoViewports) {
  DwgDrawing bare{};
  DwgResbuf* l = nullptr;
  EXPECT_EQ(dwg_vports(&l, &bare, 1), DWG_OK);
  EXPECT_EQ(l, nullptr);
}

// ---- Transforms against the independent arbitrary-axis and UCS code of ezdxf ----------------

TEST(DwgTransOracle, EntityAndUserSystemsMatchEzdxf) {
  if (!dwgtest::HavePython("ezdxf")) GTEST_SKIP() << "python3-ezdxf not installed";
  // The arbitrary axis rule changes its reference axis where x and y of the unit normal are both
  // below 1/64 (0.015625). 0.01 lies below that and 0.0157 just above, still 0.015698 once
  // normalised.
  const double normals[][3] = {{0, 0, 1},   {0, 0, -1},      {0.01, 0, 1}, {0.02, 0, 1},
                               {1, 1, 1},   {0, 1, 0},       {-1, 0, 0},   {0.3, -0.7, -0.2},
                               {0, 0.015, 2}, {0.0157, 0, 1}};
  // UCS: origin, x direction, y direction (orthogonal, not unit length).
  const double ucs[][9] = {{10, 0, 0, 1, 0, 0, 0, 1, 0},  {1, 2, 3, 0, 2, 0, -3, 0, 0},
                           {0, 0, 5, 1, 1, 0, -1, 1, 1e-17}, {-4, 2, 1, 0, 0, 1, 1, 0, 0},
                           {2, -1, 0, 1, 2, 2, 2, 1, -2}};
  const double p[3] = {1.5, -2.25, 3.0};
  std::ostringstream args;
  args.precision(17);
  for (const auto& n : normals) args << n[0] << ' ' << n[1] << ' ' << n[2] << ' ';
  for (const auto& u : ucs)
    for (double v : u) args << v << ' ';
  // Ten normals use the first 30 arguments, so the user systems start at v[30:], nine numbers
  // each. The counts 10 and 5 and the point p are repeated in the script and must change together
  // with the C++ tables.
  std::string out = dwgtest::RunPython(R"(
import sys
from ezdxf.math import OCS, UCS, Vec3
v = [float(x) for x in sys.argv[1:]]
p = Vec3(1.5, -2.25, 3.0)
for i in range(10):
    n = Vec3(v[3*i:3*i+3])
    o = OCS(n)
    w = o.to_wcs(p); b = o.from_wcs(p)
    print(repr(w.x), repr(w.y), repr(w.z), repr(b.x), repr(b.y), repr(b.z))
u = v[30:]
for i in range(5):
    q = u[9*i:9*i+9]
    ux = Vec3(q[3:6]).normalize()
    uz = ux.cross(Vec3(q[6:9])).normalize()
    s = UCS(origin=q[0:3], ux=ux, uz=uz)
    w = s.to_wcs(p); b = s.from_wcs(p); dw = s.direction_to_wcs(p)
    print(repr(w.x), repr(w.y), repr(w.z), repr(b.x), repr(b.y), repr(b.z), repr(dw.x), repr(dw.y), repr(dw.z))
)", args.str());
  std::istringstream in(out);
  DwgDrawing d{};
  ASSERT_GT(dwg_makesvbuf(0, &d.header, nullptr), 0);
  DwgResbuf wcs{}, ecs{}, user{};
  wcs.code = DWG_RTSHORT;
  user.code = DWG_RTSHORT;
  user.value.shortValue = 1;
  ecs.code = DWG_RT3DPOINT;
  auto expectNear = [&](const double* got, const double* want, const std::string& what) {
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(got[k], want[k], 1e-12) << what << " axis " << k;
  };
  for (const auto& n : normals) {
    double want[6];
    ASSERT_TRUE(in >> want[0] >> want[1] >> want[2] >> want[3] >> want[4] >> want[5]) << out;
    dwg_copypoint(ecs.value.point, n);
    double r[3];
    std::string what = "normal " + std::to_string(n[0]) + "," + std::to_string(n[1]) + "," + std::to_string(n[2]);
    ASSERT_EQ(dwg_trans(p, &ecs, &wcs, 0, r, &d), DWG_OK) << what;
    expectNear(r, want, what + " to WCS");
    ASSERT_EQ(dwg_trans(p, &wcs, &ecs, 0, r, &d), DWG_OK) << what;
    expectNear(r, want + 3, what + " from WCS");
  }
  for (const auto& u : ucs) {
    double want[9];
    ASSERT_TRUE(in >> want[0] >> want[1] >> want[2] >> want[3] >> want[4] >> want[5] >> want[6] >>
                want[7] >> want[8]) << out;
    const char* vars[3] = {"UCSORG", "UCSXDIR", "UCSYDIR"};
    // Each variable is three doubles, 8 bytes apart. For k = 1 and j = 2, u[5] goes 16 bytes into
    // UCSXDIR.
    for (int k = 0; k < 3; ++k)
      for (int j = 0; j < 3; ++j)
        dwg_wrreal(d.header.data + dwg_findsysvar(vars[k])->offset + 8 * j, u[3 * k + j]);
    double r[3];
    std::string what = "UCS origin " + std::to_string(u[0]);
    ASSERT_EQ(dwg_trans(p, &user, &wcs, 0, r, &d), DWG_OK);
    expectNear(r, want, what + " to WCS");
    ASSERT_EQ(dwg_trans(p, &wcs, &user, 0, r, &d), DWG_OK);
    expectNear(r, want + 3, what + " from WCS");
    // With 1 as the fourth argument the origin is left out. In the first system p becomes (1.5,
    // -2.25, 3) instead of (11.5, -2.25, 3).
    ASSERT_EQ(dwg_trans(p, &user, &wcs, 1, r, &d), DWG_OK);
    expectNear(r, want + 6, what + " displacement");
  }
  std::free(d.header.data);
}

}  // namespace
