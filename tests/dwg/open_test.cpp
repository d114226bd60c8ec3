// Opening R10/R12 drawings: every sample opens, the refused ones are refused with their
// status, and header values, tables and entities equal what the DXF twins say (read with
// python3-ezdxf).
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "dwg_testutil.h"
#include "dwgint.h"

namespace {

// Opens drawings with dwg_opendwg and checks the status, the error number and the contents. Sample
// files cover the plain cases, and files patched at their section addresses cover refusal. The
// largest test runs a Python script over a DXF twin, reads its output line by line and walks the
// drawing's entity chain in step with it, while layers, styles, linetypes and header variables are
// looked up by name. Tests that need the samples or ezdxf skip themselves when these are absent.
TEST(DwgOpen, EverySampleOpens) {
  auto files = dwgtest::R12Samples();
  if (files.empty()) GTEST_SKIP() << "sample data absent";
  for (const std::string& f : files) {
    // 99 is not a status expected here, so a call that leaves the variable untouched is noticed.
    int16_t status = 99;
    DwgDrawing* d = dwg_opendwg(f.c_str(), &status);
    EXPECT_NE(d, nullptr) << f;
    EXPECT_EQ(status, 0) << f;
    // The failure is already recorded, so the loop goes on and the remaining samples are still
    // tried.
    if (!d) continue;
    EXPECT_TRUE(d->version == DWG_V_R10 || d->version == DWG_V_R12);
    // The expected version comes from the path: "ac1006" or "r10_" marks an R10 sample. The
    // comparison works both ways, so an R12 file read as R10 fails too.
    EXPECT_EQ(d->version == DWG_V_R10, f.find("ac1006") != std::string::npos ||
                                           f.find("r10_") != std::string::npos)
        << f;
    dwg_freefilell(d);
  }
}

TEST(DwgOpen, RefusedFilesAndBadArguments) {
  std::string dir = dwgtest::DataDir();
  if (dir.empty()) GTEST_SKIP() << "sample data absent";
  for (const char* name : {"/samples/r2.10_block.dwg", "/samples/example_r14.dwg"}) {
    int16_t status = 0;
    // Cleared for each file, or the error number left by the one before would satisfy the check.
    DwgErrno = 0;
    EXPECT_EQ(dwg_opendwg((dir + name).c_str(), &status), nullptr) << name;
    EXPECT_EQ(status, -5) << name;
    EXPECT_EQ(DwgErrno, DWG_E_NOT_DWG) << name;
  }
  int16_t status = 0;
  // The status tells the causes apart where the error number does not: an empty name gives -1 and
  // a missing file -3, both with DWG_E_OPEN, while a file of another release gives -5 with
  // DWG_E_NOT_DWG.
  EXPECT_EQ(dwg_opendwg("", &status), nullptr);
  EXPECT_EQ(status, -1);
  EXPECT_EQ(DwgErrno, DWG_E_OPEN);
  EXPECT_EQ(dwg_opendwg((dir + "/no_such_file.dwg").c_str(), &status), nullptr);
  EXPECT_EQ(status, -3);
  EXPECT_EQ(DwgErrno, DWG_E_OPEN);
  // The status pointer is optional, so null must be accepted for it as well.
  EXPECT_EQ(dwg_opendwg(nullptr, nullptr), nullptr);
}

// A drawing the library writes, with its section addresses rewritten: a section that starts
// near the top of 32-bit addresses or runs past the end of the file is refused, never walked.
TEST(DwgOpen, SectionsPastTheFileAreRefused) {
  dwgtest::ScratchDir dir;
  DwgDrawing* made = dwg_newdwg(nullptr);
  ASSERT_NE(made, nullptr);
  const std::string good = dir.File("good.dwg");
  ASSERT_EQ(dwg_savedwg(good.c_str(), made, 12), DWG_OK);
  dwg_freefilell(made);
  std::ifstream in(good, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  auto put32 = [](std::string& b, size_t at, uint32_t v) {
    // Writes the lowest byte first, whatever the byte order of the host: 0x7FFFFF00 becomes 00 FF
    // FF 7F.
    for (int k = 0; k < 4; ++k) b[at + k] = static_cast<char>(v >> (8 * k));
  };
  // The first two cases are about overflow: 0x7FFFFF00 plus 0x1FFFFFFF is 0x9FFFFEFF, which is
  // negative as a signed 32-bit number, so a check that adds start and length in that width would
  // take the end for a small one. In the last case the start itself is negative when read as
  // signed.
  struct Case {
    const char* name;
    size_t at;           // the start word; the length word follows it
    uint32_t start, length;
  } cases[] = {
      {"blocks at the top of the addresses", 28, 0x7FFFFF00u, 0x1FFFFFFFu},
      {"extras at the top of the addresses", 36, 0x7FFFFFF0u, 0x1FFFFFFFu},
      {"blocks longer than the file", 28, 64, 0x1FFFFFFFu},
      {"extras longer than the file", 36, 64, 0x00100000u},
      {"entities ending past the file", 20, 64, 0x7FFFFFFFu},  // the entities store an end
      {"entities starting before the file", 20, 0x80000000u, 64},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case patches its own copy, so just one section is wrong at a time.
    std::string b = bytes;
    put32(b, c.at, c.start);
    put32(b, c.at + 4, c.length);
    const std::string path = dir.File("bad.dwg");
    // The unnamed stream is closed at the end of this statement, so the file is complete before it
    // is opened below.
    std::ofstream(path, std::ios::binary) << b;
    int16_t status = 0;
    DwgErrno = 0;
    DwgDrawing* d = dwg_opendwg(path.c_str(), &status);
    EXPECT_EQ(d, nullptr);
    EXPECT_EQ(status, -5);
    EXPECT_EQ(DwgErrno, DWG_E_NOT_DWG);
    if (d) dwg_freefilell(d);
  }
  // The unpatched file must still open, which shows that the refusals above come from the
  // rewritten words and not from the file as saved.
  int16_t status = 99;
  DwgDrawing* d = dwg_opendwg(good.c_str(), &status);
  EXPECT_NE(d, nullptr);
  EXPECT_EQ(status, 0);
  if (d) dwg_freefilell(d);
}

// ---- Comparison with the DXF twins -----------------------------------------------------------------

// The main entities of the twin, one a line: type, layer, colour, then the key numbers.
const char* kTwinDump = R"PY(
import sys, math, ezdxf
doc = ezdxf.readfile(sys.argv[1])
def nums(e):
    t = e.dxftype(); g = e.dxf.get
    if t == 'POINT': return list(g('location'))
    if t == 'LINE': return list(g('start')) + list(g('end'))
    if t in ('ARC',): return list(g('center')) + [g('radius'), math.radians(g('start_angle')), math.radians(g('end_angle'))]
    if t == 'CIRCLE': return list(g('center')) + [g('radius')]
    if t in ('TEXT', 'ATTDEF'): return list(g('insert')) + [g('height'), math.radians(g('rotation', 0))]
    if t in ('TRACE', 'SOLID', '3DFACE'): return sum((list(g('vtx%d' % i)) for i in range(4)), [])
    if t == 'INSERT': return list(g('insert')) + [g('xscale', 1), g('yscale', 1), math.radians(g('rotation', 0))]
    if t == 'SHAPE': return list(g('insert')) + [g('size')]
    if t == 'POLYLINE': return [g('elevation')[2], g('flags', 0)]
    if t == 'DIMENSION': return list(g('defpoint'))
    return []
for e in doc.modelspace():
    print(e.dxftype(), e.dxf.layer, e.dxf.get('color', 256), ' '.join('%.12g' % v for v in nums(e)))
print('LAYERS', ' '.join('%s:%d:%s' % (l.dxf.name, l.dxf.color, l.dxf.linetype.upper()) for l in doc.layers))
print('STYLES', ' '.join('%s:%.12g' % (s.dxf.name, s.dxf.get('height', 0)) for s in doc.styles))
print('LTYPES', ' '.join(l.dxf.name.upper() for l in doc.linetypes))
for name in doc.header.varnames():
    v = doc.header[name]
    if isinstance(v, (int, float)): print('VAR', name[1:], '%.15g' % v)
    elif hasattr(v, '__len__') and not isinstance(v, str) and len(v) in (2, 3): print('VAR', name[1:], ' '.join('%.15g' % c for c in v))
)PY";

// The names must be spelled as the script prints them, since they are compared as text. A type
// missing here gives "?", which matches no line and so fails the comparison. Vertices, attributes
// and sequence ends are left out because the walk passes over them.
const char* TypeName(int type) {
  static const std::map<int, const char*> names = {
      {DWG_T_POINT, "POINT"}, {DWG_T_LINE, "LINE"}, {DWG_T_ARC, "ARC"}, {DWG_T_CIRCLE, "CIRCLE"},
      {DWG_T_TEXT, "TEXT"}, {DWG_T_TRACE, "TRACE"}, {DWG_T_SOLID, "SOLID"},
      {DWG_T_INSERT, "INSERT"}, {DWG_T_SHAPE, "SHAPE"}, {DWG_T_ATTDEF, "ATTDEF"},
      {DWG_T_POLYLINE, "POLYLINE"}, {DWG_T_DIMENSION, "DIMENSION"}, {DWG_T_3DFACE, "3DFACE"}};
  auto it = names.find(type);
  return it == names.end() ? "?" : it->second;
}

// The order of the values must be the same as in the script's nums function, as they are compared
// by position alone. A new type has to be added in both places and in TypeName. Angles are used as
// stored, in radians; the script converts its degrees.
std::vector<double> Numbers(const DwgEntity* e) {
  auto pt = [](const double* p) { return std::vector<double>{p[0], p[1], p[2]}; };
  auto cat = [](std::vector<double> a, const std::vector<double>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
  };
  switch (e->type) {
    case DWG_T_POINT: return pt(static_cast<DwgPointData*>(e->data)->point);
    case DWG_T_LINE: {
      auto* l = static_cast<DwgLineData*>(e->data);
      return cat(pt(l->start), pt(l->end));
    }
    case DWG_T_ARC: {
      auto* a = static_cast<DwgArcData*>(e->data);
      return cat(pt(a->center), {a->radius, a->startAngle, a->endAngle});
    }
    case DWG_T_CIRCLE: {
      auto* c = static_cast<DwgCircleData*>(e->data);
      return cat(pt(c->center), {c->radius});
    }
    case DWG_T_TEXT: {
      auto* t = static_cast<DwgTextData*>(e->data);
      return cat(pt(t->insertion), {t->height, t->rotation});
    }
    case DWG_T_ATTDEF: {
      auto* t = static_cast<DwgAttdefData*>(e->data);
      return cat(pt(t->insertion), {t->height, t->rotation});
    }
    case DWG_T_TRACE: case DWG_T_SOLID: {
      auto* t = static_cast<DwgTraceData*>(e->data);
      std::vector<double> v;
      // Four corners of three coordinates make twelve numbers, in the order of the script's vtx0
      // to vtx3.
      for (const auto& c : t->corners) v = cat(v, pt(c));
      return v;
    }
    case DWG_T_3DFACE: {
      auto* t = static_cast<DwgFaceData*>(e->data);
      std::vector<double> v;
      for (const auto& c : t->corners) v = cat(v, pt(c));
      return v;
    }
    case DWG_T_INSERT: {
      auto* i = static_cast<DwgInsertData*>(e->data);
      return cat(pt(i->insertion), {i->xScale, i->yScale, i->rotation});
    }
    case DWG_T_SHAPE: {
      auto* s = static_cast<DwgShapeData*>(e->data);
      return cat(pt(s->insertion), {s->size});
    }
    case DWG_T_POLYLINE: {
      auto* p = static_cast<DwgPolylineData*>(e->data);
      // The flags are widened to double so that they fit the same list as the elevation.
      return {p->elevation, static_cast<double>(p->flags)};
    }
    case DWG_T_DIMENSION: return pt(static_cast<DwgDimensionData*>(e->data)->defPoint);
    default: return {};
  }
}

// Null from dwg_recname must be replaced, since a std::string cannot be built from a null pointer.
std::string LayerName(DwgDrawing* d, int index) {
  const char* n = dwg_recname(d, DWG_TBL_LAYER, index);
  return n ? n : "?";
}

// Takes as many numbers from the line as we have and then tries for one more, so both a missing
// and a surplus number fail. A missing one ends only this helper, and the caller goes on with the
// next line of the twin.
void ExpectNumbers(std::istringstream& in, const std::vector<double>& ours, const std::string& what) {
  for (double v : ours) {
    double want;
    ASSERT_TRUE(in >> want) << what;
    // The tolerance grows with the value: about 0.001 for 1000, and 0.000001 near zero, where a
    // purely relative one would shrink to nothing.
    EXPECT_NEAR(v, want, 1e-6 * (1 + std::fabs(want))) << what;  // the twin has 6 digits
  }
  double extra;
  EXPECT_FALSE(in >> extra) << what << " has more numbers in the twin";
}

class DwgTwin : public ::testing::TestWithParam<const char*> {};

TEST_P(DwgTwin, HeaderTablesAndEntitiesMatchTheDxfTwin) {
  std::string dir = dwgtest::DataDir();
  if (dir.empty()) GTEST_SKIP() << "sample data absent";
  if (!dwgtest::HavePython("ezdxf")) GTEST_SKIP() << "python3-ezdxf not installed";
  std::string base = dir + "/samples/" + GetParam();
  std::istringstream twin(dwgtest::RunPython(kTwinDump, base + ".dxf"));
  DwgDrawing* d = dwg_opendwg((base + ".dwg").c_str(), nullptr);
  ASSERT_NE(d, nullptr);
  // Moves on only when an entity line has been matched; the table and variable lines leave it
  // where it is.
  DwgEntity* e = d->entities;
  std::string line;
  int entities = 0, vars = 0;
  // The first word of a line selects how it is read: a table name, VAR, or else an entity type.
  while (std::getline(twin, line)) {
    std::istringstream in(line);
    std::string type;
    in >> type;
    if (type == "LAYERS" || type == "STYLES" || type == "LTYPES") {
      int table = type == "LAYERS" ? DWG_TBL_LAYER : type == "STYLES" ? DWG_TBL_STYLE : DWG_TBL_LTYPE;
      std::string item;
      while (in >> item) {
        // Layer items look like "WALLS:7:CONTINUOUS" and style items like "STANDARD:0". Linetype
        // items have no colon; find then gives npos and substr returns the whole item.
        std::string name = item.substr(0, item.find(':'));
        // Entries the DXF reader adds by itself on loading; unnamed records (shape-file
        // styles) at a table's end are trimmed from the table when a drawing is loaded.
        if (name == "BYBLOCK" || name == "BYLAYER" || name == "Defpoints" || name.empty()) continue;
        int idx = dwg_recindex(d, table, name.c_str());
        EXPECT_GE(idx, 0) << type << " " << name;
        // For styles and linetypes only the presence of the name is checked. A layer that was not
        // found has no record to compare.
        if (idx < 0 || table != DWG_TBL_LAYER) continue;
        auto* rec = static_cast<DwgLayerRec*>(dwg_tabrec(&d->tables[table], table, idx));
        // For "WALLS:7:CONTINUOUS" this leaves "7:CONTINUOUS". std::stoi stops at the colon and
        // gives 7, and the part after it is the linetype name.
        std::string rest = item.substr(item.find(':') + 1);
        EXPECT_EQ(std::abs(rec->color), std::stoi(rest)) << name;
        std::string lt = rest.substr(rest.find(':') + 1);
        // The layer holds its linetype as an index, so it is turned into a name first. The script
        // prints linetypes in capitals, hence the comparison without regard to case.
        const char* ours = dwg_recname(d, DWG_TBL_LTYPE, rec->ltype);
        EXPECT_EQ(dwg_stricmp(ours, lt.c_str()), 0) << name << " linetype " << lt;
      }
      continue;
    }
    if (type == "VAR") {
      std::string name;
      in >> name;
      // Only numbers and points stored with the drawing are compared. Variables unknown to the
      // library, computed or converted ones and texts are passed over, so rb below holds no text
      // that would have to be freed.
      const DwgSysvarRow* row = dwg_findsysvar(name.c_str());
      if (!row || row->storageClass != 0 || (row->flags & (DWG_SV_COMPUTED | DWG_SV_CONVERT)) ||
          row->offset >= 1727 || row->valueType == DWG_RTSTR)
        continue;
      DwgResbuf rb{};
      ASSERT_EQ(dwg_getvar(name.c_str(), &rb, d, nullptr, nullptr), DWG_OK) << name;
      // The result code decides how many numbers there are: one for a real, short or long, two for
      // a DWG_RTPOINT and three for the remaining kind.
      std::vector<double> ours;
      if (rb.code == DWG_RTREAL) ours = {rb.value.realValue};
      else if (rb.code == DWG_RTSHORT) ours = {static_cast<double>(rb.value.shortValue)};
      else if (rb.code == DWG_RTLONG) ours = {static_cast<double>(rb.value.longValue)};
      else if (rb.code == DWG_RTPOINT) ours = {rb.value.point[0], rb.value.point[1]};
      else ours = {rb.value.point[0], rb.value.point[1], rb.value.point[2]};
      std::vector<double> want;
      double v;
      while (in >> v) want.push_back(v);
      // The twin may write a 2D point with a third number or a 3D point without one. The surplus
      // coordinate is dropped on whichever side has it and is not compared.
      if (want.size() == 3 && ours.size() == 2) want.pop_back();
      if (want.size() == 2 && ours.size() == 3) ours.pop_back();  // given as 2D in the twin
      // Must hold before the loop, which indexes want by the size of ours.
      ASSERT_EQ(want.size(), ours.size()) << name;
      for (size_t i = 0; i < ours.size(); ++i)
        EXPECT_NEAR(ours[i], want[i], 1e-6 * (1 + std::fabs(want[i]))) << "$" << name;
      ++vars;
      continue;
    }
    // The chain keeps vertices, attributes and sequence ends as records of their own, while the
    // script lists only main entities. After a polyline of three vertices this passes over four
    // records: three VERTEX and one SEQEND.
    while (e && (e->type == DWG_T_VERTEX || e->type == DWG_T_ATTRIB || e->type == DWG_T_SEQEND))
      e = e->next;
    // Has to end the test, because the lines below read through e.
    ASSERT_NE(e, nullptr) << "twin has more entities: " << line;
    EXPECT_EQ(type, TypeName(e->type)) << line;
    std::string layer;
    int color;
    in >> layer >> color;
    EXPECT_EQ(LayerName(d, e->layer), layer) << line;
    EXPECT_EQ(e->color, color) << line;
    ExpectNumbers(in, Numbers(e), line);
    e = e->next;
    ++entities;
  }
  // The last main entity may have such records behind it too, and they must not count as surplus
  // entities.
  while (e && (e->type == DWG_T_VERTEX || e->type == DWG_T_ATTRIB || e->type == DWG_T_SEQEND))
    e = e->next;
  EXPECT_EQ(e, nullptr) << "the drawing has more entities than its twin";
  EXPECT_GT(entities, 0);
  // Guards against an empty comparison: if the conditions above passed over nearly all variables,
  // the test would otherwise succeed without having checked them.
  EXPECT_GT(vars, 40);
  dwg_freefilell(d);
}

// The sample names hold "_" and "-", which test names may not contain, so the third character
// picks the name: '0' in "r10_tmp_line" gives R10, '1' in "r11_entities-2d" gives R11. Test names
// must be unique, so a second sample of the same release needs another rule.
INSTANTIATE_TEST_SUITE_P(Samples, DwgTwin, ::testing::Values("r10_tmp_line", "r11_entities-2d"),
                         [](const auto& info) { return std::string(info.param[2] == '0' ? "R10" : "R11"); });

// ---- Files whose names state one header value ------------------------------------------------------

TEST(DwgOpen, HeaderValuesNamedBySampleFiles) {
  std::string dir = dwgtest::DataDir();
  if (dir.empty()) GTEST_SKIP() << "sample data absent";
  struct { const char* file; const char* var; double value; } cases[] = {
      {"header_unit_mode_UM0.DWG", "UNITMODE", 0}, {"header_unit_mode_UM1.DWG", "UNITMODE", 1},
      {"header_world_view_WV_OFF.DWG", "WORLDVIEW", 0}, {"header_sketch_type_SP1.DWG", "SKPOLY", 1},
  };
  for (const auto& c : cases) {
    DwgDrawing* d = dwg_opendwg((dir + "/ac1009/" + c.file).c_str(), nullptr);
    ASSERT_NE(d, nullptr) << c.file;
    DwgResbuf rb{};
    ASSERT_EQ(dwg_getvar(c.var, &rb, d, nullptr, nullptr), DWG_OK);
    // The variables in the list are short integers, so shortValue is the member to read; a
    // variable of another type would need its own case.
    EXPECT_EQ(rb.value.shortValue, c.value) << c.file;
    dwg_freefilell(d);
  }
  DwgDrawing* d = dwg_opendwg((dir + "/ac1009/header_menu_MENU1.DWG").c_str(), nullptr);
  ASSERT_NE(d, nullptr);
  DwgResbuf rb{};
  ASSERT_EQ(dwg_getvar("MENUNAME", &rb, d, nullptr, nullptr), DWG_OK);
  // The file's own menu name must have been read: neither the text "cvad" nor an empty one will
  // do.
  EXPECT_STRNE(rb.value.text, "cvad");
  EXPECT_GT(std::strlen(rb.value.text), 0u);
  // The text handed out by dwg_getvar belongs to the caller and is not released with the drawing.
  std::free(rb.value.text);
  dwg_freefilell(d);
}

}  // namespace
