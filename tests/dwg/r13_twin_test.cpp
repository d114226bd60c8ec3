// The R13 sample against its DXF twin, read independently with python3-ezdxf: every entity of
// a kind the library keeps (model space, paper space and block definitions), matched by
// handle, with its type, layer, colour and key numbers; the tables; and the header values that
// the twin's later save did not change.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "dwg_testutil.h"
#include "dwgint.h"

namespace {

// A Python script turns the DXF twin into tagged text lines, and the tests check the library's
// reading of the DWG against that text. The fixture runs the script and opens the drawing anew for
// each test; each test then rescans the text and takes the tags it needs: E and S for entities, T
// for tables, V and N for header values. An entity line gives handle, type, layer, colour, block
// name or "-", then its numbers. Those numbers are matched by position, so the script's nums() and
// the C++ Numbers() must change together, in order and in count.
const char* kR13TwinDump = R"PY(
import sys, math, ezdxf
doc = ezdxf.readfile(sys.argv[1])
def p(v, n=3): return list(v)[:n]
def nums(e):
    t = e.dxftype(); g = e.dxf.get
    if t == 'POINT': return p(g('location'))
    if t == 'LINE': return p(g('start')) + p(g('end'))
    if t == 'CIRCLE': return p(g('center')) + [g('radius')]
    if t == 'ARC': return p(g('center')) + [g('radius'), g('start_angle'), g('end_angle')]
    if t in ('TEXT', 'ATTDEF', 'ATTRIB'): return p(g('insert')) + [g('height'), g('rotation', 0)]
    if t in ('SOLID', 'TRACE', '3DFACE'): return sum((p(g('vtx%d' % i)) for i in range(4)), [])
    if t == 'INSERT': return p(g('insert')) + [g('xscale', 1), g('yscale', 1), g('zscale', 1), g('rotation', 0)]
    if t == 'POLYLINE': return [g('flags', 0)]
    if t == 'VERTEX': return p(g('location'), 2)
    if t == 'DIMENSION': return p(g('defpoint'))
    if t == 'ELLIPSE': return p(g('center')) + p(g('major_axis')) + [g('ratio'), g('start_param'), g('end_param')]
    if t in ('RAY', 'XLINE'): return p(g('start')) + p(g('unit_vector'))
    if t == 'MTEXT': return p(g('insert')) + [g('char_height')]
    return None
def dump(e, tag='E'):
    n = nums(e)
    if n is None: return
    name = e.dxf.get('name', '') if e.dxftype() == 'INSERT' else e.dxf.get('geometry', '') if e.dxftype() == 'DIMENSION' else ''
    print(tag, e.dxf.handle, e.dxftype(), e.dxf.layer, e.dxf.get('color', 256), name or '-',
          ' '.join('%.15g' % v for v in n))
    # Sub-entities got new handles in the twin's save: they follow their owner in order.
    subs = e.vertices if e.dxftype() == 'POLYLINE' else e.attribs if e.dxftype() == 'INSERT' else []
    for sub in subs: dump(sub, 'S')
for layout in doc.layouts:
    for e in layout: dump(e)
for b in doc.blocks:
    if b.name.upper() in ('*MODEL_SPACE', '*PAPER_SPACE'): continue
    for e in b: dump(e)
print('T LAYER', ' '.join('%s:%d' % (l.dxf.name, l.dxf.color) for l in doc.layers))
print('T STYLE', ' '.join(s.dxf.name for s in doc.styles))
print('T LTYPE', ' '.join(l.dxf.name for l in doc.linetypes))
print('T BLOCK', ' '.join(b.name for b in doc.blocks if not b.name.startswith('*')))
for name in ('EXTMIN', 'EXTMAX', 'LIMMIN', 'LIMMAX', 'INSBASE', 'LTSCALE', 'TEXTSIZE', 'LUNITS',
             'LUPREC', 'AUNITS', 'DIMSCALE', 'DIMASZ', 'DIMTXT', 'DIMGAP', 'PDMODE', 'PDSIZE',
             'FILLMODE', 'ORTHOMODE', 'ATTMODE', 'SURFTAB1', 'CHAMFERA', 'DIMTAD', 'DIMDEC',
             'UCSORG', 'PLIMMAX', 'PLIMMIN', 'PINSBASE', 'TRACEWID', 'ANGBASE', 'MIRRTEXT', 'TILEMODE'):
    v = doc.header.get('$' + name)
    if v is None: continue
    v = [v] if isinstance(v, (int, float)) else list(v)
    ours = 'P_' + name[1:] if name.startswith('PL') or name.startswith('PI') else name
    print('V', ours, ' '.join('%.15g' % c for c in v))
for name in ('CLAYER', 'CELTYPE', 'TEXTSTYLE', 'DIMSTYLE', 'DIMTXSTY'):
    print('N', name, doc.header.get('$' + name))
)PY";

constexpr double kDeg = 57.29577951308232;

// Looked up with at(), so a type not listed here throws and fails the test. SEQEND and the block
// markers have no numbers to compare, but listing them lets a step past the last vertex show up as
// a type mismatch.
const std::map<int, std::string> kTypeNames = {
    {DWG_T_POINT, "POINT"},   {DWG_T_LINE, "LINE"},       {DWG_T_CIRCLE, "CIRCLE"},
    {DWG_T_ARC, "ARC"},       {DWG_T_TEXT, "TEXT"},       {DWG_T_ATTDEF, "ATTDEF"},
    {DWG_T_ATTRIB, "ATTRIB"}, {DWG_T_SOLID, "SOLID"},     {DWG_T_TRACE, "TRACE"},
    {DWG_T_3DFACE, "3DFACE"}, {DWG_T_INSERT, "INSERT"},   {DWG_T_POLYLINE, "POLYLINE"},
    {DWG_T_VERTEX, "VERTEX"}, {DWG_T_DIMENSION, "DIMENSION"}, {DWG_T_ELLIPSE, "ELLIPSE"},
    {DWG_T_RAY, "RAY"},       {DWG_T_XLINE, "XLINE"},     {DWG_T_MTEXT, "MTEXT"},
    {DWG_T_BLOCK, "BLOCK"},   {DWG_T_ENDBLK, "ENDBLK"},   {DWG_T_SEQEND, "SEQEND"}};

// Copies the first n values; v must point to at least that many.
std::vector<double> P(const double* v, int n = 3) { return std::vector<double>(v, v + n); }
// The first list is taken by value, so a caller can write v = Cat(v, more) to extend a list in a
// loop.
std::vector<double> Cat(std::vector<double> a, const std::vector<double>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// TEXT, ATTDEF and ATTRIB have separate data types with the same member names, so one template
// gives all three the same five numbers: x, y, z, height, rotation in degrees.
template <class T>
std::vector<double> TextNumbers(const T* t) {
  return Cat(P(t->insertion), {t->height, t->rotation * kDeg});
}

// The entity's key numbers in the order the script prints them. A kind without a case gives an
// empty list and its data is not touched; for the listed kinds the data must be present.
std::vector<double> Numbers(const DwgEntity* e) {
  const void* d = e->data;
  switch (e->type) {
    case DWG_T_POINT: return P(static_cast<const DwgPointData*>(d)->point);
    case DWG_T_LINE: {
      auto* l = static_cast<const DwgLineData*>(d);
      return Cat(P(l->start), P(l->end));
    }
    case DWG_T_CIRCLE: {
      auto* c = static_cast<const DwgCircleData*>(d);
      return Cat(P(c->center), {c->radius});
    }
    case DWG_T_ARC: {
      auto* a = static_cast<const DwgArcData*>(d);
      return Cat(P(a->center), {a->radius, a->startAngle * kDeg, a->endAngle * kDeg});
    }
    case DWG_T_TEXT: return TextNumbers(static_cast<const DwgTextData*>(d));
    case DWG_T_ATTDEF: return TextNumbers(static_cast<const DwgAttdefData*>(d));
    case DWG_T_ATTRIB: return TextNumbers(static_cast<const DwgAttribData*>(d));
    // Both kinds share one data type. The corners are joined in stored order, to match the twin's
    // vtx0 to vtx3: twelve numbers.
    case DWG_T_SOLID: case DWG_T_TRACE: {
      std::vector<double> v;
      for (const auto& c : static_cast<const DwgTraceData*>(d)->corners) v = Cat(v, P(c));
      return v;
    }
    case DWG_T_3DFACE: {
      std::vector<double> v;
      for (const auto& c : static_cast<const DwgFaceData*>(d)->corners) v = Cat(v, P(c));
      return v;
    }
    case DWG_T_INSERT: {
      auto* i = static_cast<const DwgInsertData*>(d);
      return Cat(P(i->insertion), {i->xScale, i->yScale, i->zScale, i->rotation * kDeg});
    }
    // Bit flags go through the same floating-point comparison as the rest; small integers are
    // exact in a double.
    case DWG_T_POLYLINE: return {static_cast<double>(static_cast<const DwgPolylineData*>(d)->flags)};
    // The script prints x and y for a vertex, so z is left out here too.
    case DWG_T_VERTEX: return P(static_cast<const DwgVertexData*>(d)->point, 2);
    case DWG_T_DIMENSION: return P(static_cast<const DwgDimensionData*>(d)->defPoint);
    // The start and end parameters are not converted: they are radians in DXF as well, unlike the
    // angles of an ARC.
    case DWG_T_ELLIPSE: {
      auto* el = static_cast<const DwgEllipseData*>(d);
      return Cat(Cat(P(el->center), P(el->majorAxis)), {el->axisRatio, el->startParam, el->endParam});
    }
    case DWG_T_RAY: case DWG_T_XLINE: {
      auto* r = static_cast<const DwgRayData*>(d);
      return Cat(P(r->point), P(r->direction));
    }
    case DWG_T_MTEXT: {
      auto* m = static_cast<const DwgMtextData*>(d);
      return Cat(P(m->insertion), {m->height});
    }
    default: return {};
  }
}

// Reads the name through DwgVxRec whatever the table, which relies on the name having the same
// place in each record type used here. A missing record or name gives "?", so a bad index fails as
// a mismatch. The pointer leads into the drawing and ends with it.
const char* RecordName(DwgDrawing* d, int table, int index) {
  auto* rec = static_cast<DwgVxRec*>(dwg_tabrec(dwg_table(d, table), table, index));
  return rec && rec->name ? rec->name : "?";
}

// The "-" for other kinds is the script's own placeholder for an entity that refers to no block.
std::string BlockName(DwgDrawing* d, const DwgEntity* e) {
  if (e->type == DWG_T_INSERT)
    return RecordName(d, DWG_TBL_BLOCK, static_cast<const DwgInsertData*>(e->data)->blockIndex);
  if (e->type == DWG_T_DIMENSION)
    return RecordName(d, DWG_TBL_BLOCK, static_cast<const DwgDimensionData*>(e->data)->blockIndex);
  return "-";
}

// Angles compare modulo a full turn; other numbers to the twin's precision.
void ExpectNear(double ours, double want, const std::string& what) {
  double diff = std::fabs(ours - want);
  // An angle can come out as 0 on one side and 359.9999999999 on the other: the difference is
  // close to 360 and counts as none.
  if (std::fabs(diff - 360.0) < 1e-6) diff = 0;
  // The added 1 keeps an absolute tolerance of 1e-9 near zero; for larger values it grows in
  // proportion, so 1000 allows about 1.001e-6.
  EXPECT_LE(diff, 1e-9 * (1 + std::fabs(want))) << what << ": " << ours << " vs " << want;
}

class R13Twin : public ::testing::Test {
 protected:
  // A skip or failed assertion returns at once and the test body does not run, so the tests can
  // rely on both the text and the drawing.
  void SetUp() override {
    std::string dir = dwgtest::DataDir();
    if (dir.empty()) GTEST_SKIP() << "sample data absent";
    if (!dwgtest::HavePython("ezdxf")) GTEST_SKIP() << "python3-ezdxf not installed";
    twin = dwgtest::RunPython(kR13TwinDump, dir + "/samples/example_r13.dxf");
    // Preset so that the failure message shows whether the open stored a status.
    int16_t status = -99;
    d = dwg_opendwg((dir + "/samples/example_r13.dwg").c_str(), &status);
    ASSERT_NE(d, nullptr) << "status " << status << " errno " << DwgErrno;
    // Model and paper space entities and those of block definitions go into one map. Entities
    // without a handle share the key "", where the last one stays.
    for (DwgEntity* list : {d->entities, d->blockEntities})
      for (DwgEntity* e = list; e; e = e->next) byHandle[e->handle ? e->handle : ""] = e;
  }
  void TearDown() override { dwg_freefilell(d); }
  std::string twin;
  // Starts as null because TearDown also runs after a skipped SetUp.
  DwgDrawing* d = nullptr;
  std::map<std::string, DwgEntity*> byHandle;
};

// An E line finds its entity by handle and sets the cursor; each S line after it moves the cursor
// one node on. A POLYLINE line followed by two VERTEX lines thus checks the polyline, its next
// node and the one after that.
TEST_F(R13Twin, EveryKeptEntityMatchesByHandle) {
  std::istringstream lines(twin);
  std::string line;
  int matched = 0;
  std::map<std::string, int> kinds;
  const DwgEntity* owner = nullptr;  // the last entity matched
  // Raised only once the other conditions on its line hold, so it counts unmatched anonymous
  // INSERTs: two are let through, and a third must pass the seed check or fail.
  int proxies = 0;
  DwgResbuf rb{};
  ASSERT_EQ(dwg_getvar("HANDSEED", &rb, d, nullptr, nullptr), DWG_OK);
  // Handles are hexadecimal text, so they are compared as numbers: as strings, "A0" would sort
  // after "1000".
  unsigned long long seed = std::stoull(rb.value.text, nullptr, 16);
  // The text that dwg_getvar returns belongs to the caller.
  std::free(rb.value.text);
  while (std::getline(lines, line)) {
    std::istringstream in(line);
    std::string tag, handle, type, layer, block;
    int color;
    if (!(in >> tag) || (tag != "E" && tag != "S")) continue;
    in >> handle >> type >> layer >> color >> block;
    const DwgEntity* e = nullptr;
    if (tag == "E") {
      auto it = byHandle.find(handle);
      // The twin's writer turned the drawing's arc dimension and table objects (kinds the
      // library does not keep) into INSERTs of anonymous blocks.
      if (it == byHandle.end() && type == "INSERT" && block[0] == '*' && ++proxies <= 2) continue;
      // Entities that the twin's writer made itself have handles from the drawing's seed on.
      if (it == byHandle.end() && std::stoull(handle, nullptr, 16) >= seed) continue;
      ASSERT_NE(it, byHandle.end()) << "missing: " << line;
      e = owner = it->second;
    } else {
      ASSERT_NE(owner, nullptr) << line;
      // Advancing the owner as well makes the next S line continue from here. This relies on the
      // list holding sub-entities directly behind their owner.
      e = owner = owner->next;
      ASSERT_NE(e, nullptr) << "missing sub-entity: " << line;
    }
    EXPECT_EQ(kTypeNames.at(e->type), type) << line;
    EXPECT_STREQ(RecordName(d, DWG_TBL_LAYER, e->layer), layer.c_str()) << line;
    // The script prints 256 (by layer) when the twin states no colour, so the library must hold
    // 256 there too.
    EXPECT_EQ(e->color, color) << line;
    // Anonymous blocks are numbered in read order: their kind letter must agree.
    if (block != "-") {
      std::string ours = BlockName(d, e);
      // For example "*D5" and "*D12" both shorten to "*D" and agree; ordinary names are compared
      // whole.
      EXPECT_EQ(block[0] == '*' ? ours.substr(0, 2) : ours, block[0] == '*' ? block.substr(0, 2) : block)
          << line;
    }
    std::vector<double> ours = Numbers(e);
    std::vector<double> want;
    for (double v; in >> v;) want.push_back(v);
    // Must stop the test on a mismatch, as the loop below indexes both lists by the size of one.
    ASSERT_EQ(ours.size(), want.size()) << line;
    for (size_t i = 0; i < ours.size(); ++i) ExpectNear(ours[i], want[i], line);
    ++matched;
    ++kinds[type];
  }
  // Without a minimum, an empty dump would run no comparison and pass.
  EXPECT_GT(matched, 3000);
  for (const char* kind : {"LINE", "ARC", "CIRCLE", "TEXT", "ATTDEF", "ATTRIB", "INSERT", "POLYLINE",
                           "VERTEX", "DIMENSION", "3DFACE", "SOLID", "ELLIPSE", "RAY", "XLINE", "MTEXT"})
    EXPECT_GT(kinds[kind], 0) << kind;
}

// Checks one direction: each record the twin lists must exist in the drawing, while additional
// records in the drawing are not reported. The script leaves out block names that start with "*".
TEST_F(R13Twin, TablesHoldTheTwinsRecords) {
  std::istringstream lines(twin);
  std::string line;
  const std::map<std::string, int> tables = {
      {"LAYER", DWG_TBL_LAYER}, {"STYLE", DWG_TBL_STYLE}, {"LTYPE", DWG_TBL_LTYPE}, {"BLOCK", DWG_TBL_BLOCK}};
  while (std::getline(lines, line)) {
    std::istringstream in(line);
    std::string tag, name;
    if (!(in >> tag) || tag != "T") continue;
    in >> name;
    int table = tables.at(name);
    DwgTable* t = dwg_table(d, table);
    for (std::string item; in >> item;) {
      // Layers come as name:colour, so "0:7" gives the record "0" and later the colour 7. Other
      // items have no colon, and substr then keeps the whole text.
      std::string rec = item.substr(0, item.find(':'));
      int found = -1;
      for (int i = 0; i < t->count; ++i)
        if (dwg_stricmp(RecordName(d, table, i), rec.c_str()) == 0) found = i;
      // The twin's later save added the arrow-head blocks ("_" names) of its dimensions.
      if (found < 0 && rec[0] == '_') continue;
      EXPECT_GE(found, 0) << name << " " << rec;
      // The check above does not stop the test, so a record not found must be kept from being used
      // as an index of -1.
      if (found >= 0 && table == DWG_TBL_LAYER) {
        EXPECT_EQ(static_cast<DwgLayerRec*>(t->records)[found].color,
                  std::stoi(item.substr(item.find(':') + 1)))
            << rec;
      }
    }
  }
}

TEST_F(R13Twin, HeaderValuesMatch) {
  std::istringstream lines(twin);
  std::string line;
  int compared = 0;
  while (std::getline(lines, line)) {
    std::istringstream in(line);
    std::string tag, name;
    if (!(in >> tag) || (tag != "V" && tag != "N")) continue;
    in >> name;
    DwgResbuf rb{};
    EXPECT_EQ(dwg_getvar(name.c_str(), &rb, d, nullptr, nullptr), DWG_OK) << name;
    // The result starts zeroed, so a code still at 0 means there is no value to read; the failed
    // call is already reported above.
    if (rb.code == 0) continue;
    if (tag == "N") {
      std::string want;
      in >> want;
      // The type is settled before the text pointer is read, since the value's members are valid
      // only for the matching code.
      ASSERT_EQ(rb.code, DWG_RTSTR) << name;
      EXPECT_EQ(dwg_stricmp(rb.value.text, want.c_str()), 0) << name << ": " << rb.value.text;
      std::free(rb.value.text);
    } else {
      std::vector<double> want;
      for (double v; in >> v;) want.push_back(v);
      std::vector<double> ours;
      if (rb.code == DWG_RTREAL) ours = {rb.value.realValue};
      else if (rb.code == DWG_RTSHORT) ours = {static_cast<double>(rb.value.shortValue)};
      else ours = P(rb.value.point, static_cast<int>(want.size()));
      ASSERT_EQ(ours.size(), want.size()) << name;
      for (size_t i = 0; i < ours.size(); ++i) ExpectNear(ours[i], want[i], "$" + name);
    }
    ++compared;
  }
  // The script omits numeric variables the twin's header lacks, so the check is a minimum and not
  // the full number of names.
  EXPECT_GT(compared, 25);
}

}  // namespace
