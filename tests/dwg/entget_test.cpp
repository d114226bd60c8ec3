// Entities as result-buffer lists: the lists of the sample drawings equal the groups that
// python3-ezdxf reads from their DXF twins, and the head, the MTEXT pieces and the extended
// data follow their rules.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "dwg_testutil.h"
#include "dwgint.h"

namespace {

const char* kGroupDump = R"PY(
import sys, ezdxf
doc = ezdxf.readfile(sys.argv[1])
for e in doc.modelspace():
    out = [e.dxftype()]
    for name, v in e.dxf.all_existing_dxf_attribs().items():
        a = e.DXFATTRIBS.get(name)
        if a is None or a.code in (5, 330, 100, 102): continue
        if hasattr(v, '__len__') and not isinstance(v, str): v = ','.join('%.12g' % c for c in v)
        elif isinstance(v, float): v = '%.12g' % v
        out.append('%d=%s' % (a.code, v))
    print(' '.join(out))
)PY";

// The value of a buffer as the dump shows it (angles of codes 50..58 in degrees).
std::vector<double> Numbers(const DwgResbuf* rb) {
  // The value type follows from the group code alone, and it decides which member of the value
  // union may be read.
  int type = dwg_rbtype(rb->code);
  if (type == DWG_RTPOINT || type == DWG_RT3DPOINT)
    return {rb->value.point[0], rb->value.point[1], rb->value.point[2]};
  if (type == DWG_RTREAL) {
    double v = rb->value.realValue;
    // The lists hold angles in radians and DXF holds degrees, so pi/2 in group 50 becomes 90.
    return {rb->code >= 50 && rb->code <= 58 ? v * 180.0 / M_PI : v};
  }
  if (type == DWG_RTSHORT) return {static_cast<double>(rb->value.shortValue)};
  // Any other type gives no numbers, which ExpectGroup reports as too few values.
  return {};
}

// Splits "1,2.5" into 1 and 2.5. An item that is not a number makes std::stod throw, which fails
// the test.
std::vector<double> Parse(const std::string& s) {
  std::vector<double> v;
  std::istringstream in(s);
  std::string item;
  while (std::getline(in, item, ',')) v.push_back(std::stod(item));
  return v;
}

// Compares the first buffer with this code against the text of the twin. A failed ASSERT here
// leaves only this helper, so the caller goes on with the next group.
void ExpectGroup(const DwgResbuf* list, int code, const std::string& want, const std::string& what) {
  const DwgResbuf* rb = list;
  while (rb && rb->code != code) rb = rb->next;
  ASSERT_NE(rb, nullptr) << what << " lacks group " << code;
  if (dwg_rbtype(code) == DWG_RTSTR) {
    std::string ours = rb->value.text ? rb->value.text : "";
    // For "AB  " the last other character is at 1, so erasing starts at 2. For blanks only, npos +
    // 1 is 0 and the whole text goes.
    ours.erase(ours.find_last_not_of(' ') + 1);  // DXF lines lose their trailing blanks
    if (want.size() > 1 && want[0] == '*') {  // anonymous blocks are renumbered on loading
      // With "*D3" against "*D0" only "*D" is compared.
      EXPECT_EQ(ours.substr(0, 2), want.substr(0, 2)) << what;
    } else {
      EXPECT_EQ(ours, want) << what << " group " << code;
    }
    return;
  }
  std::vector<double> ours = Numbers(rb), theirs = Parse(want);
  // The twin may give fewer coordinates, such as a 2D point against our three. The surplus ones
  // are not compared.
  ASSERT_LE(theirs.size(), ours.size()) << what << " group " << code;
  for (size_t i = 0; i < theirs.size(); ++i) {
    double a = ours[i], b = theirs[i];
    // Both angles are brought into 0 to 360 first, so -90 equals 270 and 360 equals 0.
    if (rb->code >= 50 && rb->code <= 58) a = std::fmod(a + 360.0, 360.0), b = std::fmod(b + 360.0, 360.0);
    // The tolerance grows with the value: 0.00001 around 0, about 0.01 around 1000.
    EXPECT_NEAR(a, b, 1e-5 * (1 + std::fabs(b))) << what << " group " << code;
  }
}

class DwgEntgetTwin : public ::testing::TestWithParam<const char*> {};

// Walks the drawing and the lines of the twin in step, one entity per line, so both must list
// their entities in the same order.
TEST_P(DwgEntgetTwin, ListsMatchTheGroupsOfTheDxfTwin) {
  std::string dir = dwgtest::DataDir();
  if (dir.empty()) GTEST_SKIP() << "sample data absent";
  if (!dwgtest::HavePython("ezdxf")) GTEST_SKIP() << "python3-ezdxf not installed";
  std::string base = dir + "/samples/" + GetParam();
  std::istringstream twin(dwgtest::RunPython(kGroupDump, base + ".dxf"));
  DwgDrawing* d = dwg_opendwg((base + ".dwg").c_str(), nullptr);
  ASSERT_NE(d, nullptr);
  DwgEname e{};
  // A null start asks for the first entity.
  int st = dwg_entnext(nullptr, &e, d);
  std::string line;
  int compared = 0;
  while (std::getline(twin, line)) {
    // The twin does not list vertices, attributes and sequence ends as entities of their own, so
    // they are stepped over to keep the two walks aligned. The status is tested first, since e is
    // only meaningful after a successful step.
    while (st == DWG_OK && (e.entity->type == DWG_T_VERTEX || e.entity->type == DWG_T_ATTRIB ||
                            e.entity->type == DWG_T_SEQEND))
      st = dwg_entnext(&e, &e, d);
    ASSERT_EQ(st, DWG_OK) << "twin has more entities: " << line;
    DwgResbuf* list = dwg_entgetx(&e, nullptr);
    ASSERT_NE(list, nullptr) << line;
    std::istringstream in(line);
    std::string type, group;
    in >> type;
    // The list starts with the entity name (-1), so the type is the second buffer.
    ASSERT_EQ(list->next->code, 0);
    EXPECT_EQ(std::string(list->next->value.text), type) << line;
    while (in >> group) {
      // The cut is at the first equals sign: "10=1,2,0" gives code 10 and the value "1,2,0".
      int code = std::stoi(group.substr(0, group.find('=')));
      if (type == "SHAPE" && code == 2) continue;  // shape names are not resolved
      ExpectGroup(list, code, group.substr(group.find('=') + 1), line);
    }
    dwg_relrb(list);
    ++compared;
    st = dwg_entnext(&e, &e, d);
  }
  // If the Python program prints nothing, the loop never runs. This check keeps such a run from
  // passing.
  EXPECT_GT(compared, 0);
  dwg_freefilell(d);
}

// The third character of the sample name tells the two apart: '0' in "r10_tmp_line" gives R10,
// anything else R11.
INSTANTIATE_TEST_SUITE_P(Samples, DwgEntgetTwin, ::testing::Values("r10_tmp_line", "r11_entities-2d"),
                         [](const auto& info) { return std::string(info.param[2] == '0' ? "R10" : "R11"); });

// ---- Fixtures built in memory ---------------------------------------------------------------------

struct Fixture {
  // Owns the drawing and, through it, everything added with Add, so tests free only the lists they
  // ask for.
  DwgDrawing* d = dwg_newdwg(nullptr);
  ~Fixture() { dwg_freefilell(d); }
  // Appends a node and takes over data. Linetype and colour are set because the zeros of calloc
  // would be real values, not "by layer". Head and tail are updated together, since the next call
  // links to the tail.
  DwgEntity* Add(uint8_t type, void* data) {
    auto* n = static_cast<DwgEntity*>(std::calloc(1, sizeof(DwgEntity)));
    n->type = type;
    n->data = data;
    n->ltype = DWG_LT_BYLAYER;
    n->color = DWG_COLOR_BYLAYER;
    if (d->entitiesTail) d->entitiesTail->next = n;
    else d->entities = n;
    d->entitiesTail = n;
    return n;
  }
  template <typename T>
  T* Data() { return static_cast<T*>(std::calloc(1, sizeof(T))); }
};

std::vector<int> Codes(const DwgResbuf* list) {
  std::vector<int> codes;
  for (; list; list = list->next) codes.push_back(list->code);
  return codes;
}

// Returns the first match or null. Several callers read the result without a check, so they rely
// on the group being there.
const DwgResbuf* Find(const DwgResbuf* list, int code) {
  while (list && list->code != code) list = list->next;
  return list;
}

TEST(DwgEntget, HeadRules) {
  Fixture f;
  ASSERT_NE(f.d, nullptr);
  DwgEntity* end = f.Add(DWG_T_ENDBLK, nullptr);
  DwgEname name{end, f.d};
  DwgResbuf* list = dwg_entgetx(&name, nullptr);
  // An ENDBLK needs no type data to give a list, unlike the LINE without data at the end of this
  // test.
  EXPECT_EQ(Codes(list), (std::vector<int>{-1, 0, 8, 6, 62, 48, 39, 67}));
  dwg_relrb(list);

  DwgEntity* line = f.Add(DWG_T_LINE, f.Data<DwgLineData>());
  line->common = static_cast<DwgCommonData*>(std::calloc(1, sizeof(DwgCommonData)));
  line->common->ltscale = static_cast<double*>(std::malloc(sizeof(double)));
  name.entity = line;
  for (double scale : {1.0, 2.5}) {
    *line->common->ltscale = scale;
    list = dwg_entgetx(&name, nullptr);
    // A stored scale of 1 is reported as 0, other values as they are.
    EXPECT_EQ(Find(list, 48)->value.realValue, scale == 1.0 ? 0.0 : 2.5);
    // Without a stored extrusion the list gives the default direction 0,0,1.
    EXPECT_EQ(Find(list, 210)->value.point[2], 1.0);  // no stored extrusion
    dwg_relrb(list);
  }
  auto* pl = f.Data<DwgPolylineData>();
  pl->elevation = 4.0;
  name.entity = f.Add(DWG_T_POLYLINE, pl);
  list = dwg_entgetx(&name, nullptr);
  std::vector<int> head = Codes(list);
  // A polyline puts its groups 66 and 10 inside the head, between 48 and 39, so only the first ten
  // codes are compared. Its elevation becomes the Z of group 10.
  EXPECT_EQ(std::vector<int>(head.begin(), head.begin() + 10),
            (std::vector<int>{-1, 0, 8, 6, 62, 48, 66, 10, 39, 67}));
  EXPECT_EQ(Find(list, 10)->value.point[2], 4.0);
  dwg_relrb(list);
  name.entity->type |= DWG_T_ERASED;
  EXPECT_EQ(dwg_entgetx(&name, nullptr), nullptr);
  name.entity = f.Add(DWG_T_LINE, nullptr);  // no type data
  EXPECT_EQ(dwg_entgetx(&name, nullptr), nullptr);
  EXPECT_EQ(dwg_entgetx(nullptr, nullptr), nullptr);
}

// Leading pieces use code 3 and the last one code 1. So 600 characters give 250, 250 and 100,
// while exactly 250 give a single code 1 piece and no empty one after it. A null text gives
// "INVALID".
TEST(DwgEntget, MtextIsCutIntoPiecesOf250) {
  Fixture f;
  for (size_t n : {600u, 250u, 0u}) {
    auto* m = f.Data<DwgMtextData>();
    if (n) m->text = strdup(std::string(n, 'x').c_str());
    DwgEname name{f.Add(DWG_T_MTEXT, m), f.d};
    DwgResbuf* list = dwg_entgetx(&name, nullptr);
    std::vector<size_t> pieces;
    std::vector<int> codes;
    for (const DwgResbuf* rb = list; rb; rb = rb->next)
      if (rb->code == 1 || rb->code == 3) codes.push_back(rb->code), pieces.push_back(strlen(rb->value.text));
    if (n == 600) {
      EXPECT_EQ(codes, (std::vector<int>{3, 3, 1}));
      EXPECT_EQ(pieces, (std::vector<size_t>{250, 250, 100}));
    } else if (n == 250) {
      EXPECT_EQ(codes, (std::vector<int>{1}));
    } else {
      EXPECT_STREQ(Find(list, 1)->value.text, "INVALID");
    }
    dwg_relrb(list);
  }
}

// An extended-data block: an orphan item, then ACAD (0) and APP2 (1) groups.
std::vector<unsigned char> XdataBlock() {
  std::vector<unsigned char> b = {0, 0,
                                  70, 5, 0,              // before any application: dropped
                                  1, 0, 0,               // ACAD
                                  0, 3, 0, 12, 'a', 'b', 'c',
                                  2, 0, 70, 7, 0, 2, 1,  // { 7 }
                                  1, 1, 0,               // APP2
                                  40, 0, 0, 0, 0, 0, 0, 0xf8, 0x3f};
  // The length does not count its own two bytes. It is written last, when the size is known.
  dwg_wr16(b.data(), static_cast<int16_t>(b.size() - 2));
  return b;
}

TEST(DwgEntget, ExtendedDataOfTheApplicationsAskedFor) {
  Fixture f;
  // The new drawing already has one application record, so APP2 becomes index 1, the index the
  // block refers to. The array is grown with realloc because the drawing frees it later.
  auto* apps = static_cast<DwgAppidRec*>(std::realloc(f.d->tables[DWG_TBL_APPID].records, 2 * sizeof(DwgAppidRec)));
  f.d->tables[DWG_TBL_APPID].records = apps;
  // realloc leaves the new record unset, so it is filled completely before the count makes it
  // visible.
  apps[1] = DwgAppidRec{0, strdup("APP2"), 0};
  f.d->tables[DWG_TBL_APPID].count = 2;
  std::vector<unsigned char> block = XdataBlock();
  struct Case { const char* pattern; std::vector<int> codes; };
  // The patterns cover a wildcard for all, a prefix, a comma list where one match is enough, and
  // no match. The item before the first application appears in none of the results.
  const Case cases[] = {
      {"*", {-3, 1001, 1000, 1002, 1070, 1002, 1001, 1040}},
      {"APP*", {-3, 1001, 1040}},
      {"nothing,ACAD", {-3, 1001, 1000, 1002, 1070, 1002}},
      {"OTHER", {}},
  };
  for (const Case& c : cases) {
    DwgResbuf* pattern = dwg_newrb(1, "S", c.pattern);
    // Starting at 9 proves that the call writes the status in both outcomes, 0 and -1.
    int st = 9;
    DwgResbuf* x = dwg_xdata2rb(block.data(), pattern, f.d, &st);
    EXPECT_EQ(Codes(x), c.codes) << c.pattern;
    EXPECT_EQ(st, c.codes.empty() ? -1 : 0) << c.pattern;
    if (x && c.codes.size() > 2 && c.codes[2] == 1000) {
      EXPECT_STREQ(x->next->next->value.text, "abc");
    }
    dwg_relrb(x);
    dwg_relrb(pattern);
  }
  // A stated length that cuts an item short ends the walk at the last whole item.
  std::vector<unsigned char> cut = block;
  // The length is three bytes short, so the last item no longer fits. The application name before
  // it is still returned.
  dwg_wr16(cut.data(), static_cast<int16_t>(cut.size() - 2 - 3));
  DwgResbuf* all = dwg_newrb(1, "S", "*");
  int st = 0;
  DwgResbuf* x = dwg_xdata2rb(cut.data(), all, f.d, &st);
  EXPECT_EQ(Codes(x), (std::vector<int>{-3, 1001, 1000, 1002, 1070, 1002, 1001}));
  dwg_relrb(x);
  // The entity list carries it only when applications are asked for.
  DwgEntity* n = f.Add(DWG_T_POINT, f.Data<DwgPointData>());
  n->common = static_cast<DwgCommonData*>(std::calloc(1, sizeof(DwgCommonData)));
  // The node needs its own malloc copy, as it is freed with the drawing while block is a vector.
  n->common->xdata = static_cast<unsigned char*>(std::malloc(block.size()));
  std::memcpy(n->common->xdata, block.data(), block.size());
  DwgEname name{n, f.d};
  DwgResbuf* plain = dwg_entgetx(&name, nullptr);
  EXPECT_EQ(Find(plain, -3), nullptr);
  DwgResbuf* withData = dwg_entgetx(&name, all);
  EXPECT_NE(Find(withData, -3), nullptr);
  dwg_relrb(plain);
  dwg_relrb(withData);
  dwg_relrb(all);
}

}  // namespace
