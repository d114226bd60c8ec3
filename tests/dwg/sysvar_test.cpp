// System variables: the table, storage sizes, every default and range, get/set with type
// folding, range refusal and the per-variable conversions.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <string>

#include "dwgint.h"

namespace {

// A drawing header and the host's configuration and session buffers, made with the defaults.
class DwgSysvars : public ::testing::Test {
 protected:
  // Value initialisation sets the pointers to null, so TearDown can run even when SetUp stops at
  // its first assertion.
  DwgDrawing drawing{};
  DwgSysvarBuffer config{}, session{};
  void SetUp() override {
    ASSERT_EQ(dwg_makesvbuf(0, &drawing.header, nullptr), 2823);
    ASSERT_EQ(dwg_makesvbuf(1, &config, nullptr), 2480);
    ASSERT_EQ(dwg_makesvbuf(2, &session, nullptr), 91);
    drawing.version = DWG_V_R12;
    // The error number is global and would otherwise carry over from an earlier test.
    DwgErrno = 0;
  }
  // Also frees what single tests add: the file name stored by DWGNAME and the tables from
  // AddTables. Most tests have no tables, so dwg_freetabdata has to accept null.
  void TearDown() override {
    std::free(drawing.header.data);
    std::free(config.data);
    std::free(session.data);
    std::free(drawing.fileName);
    dwg_freetabdata(drawing.tables);
  }
  int Get(const char* name, DwgResbuf* rb) {
    return dwg_getvar(name, rb, &drawing, &config, &session);
  }
  // Turns failure and a result that is not text into "<fail>", which no expected value equals. The
  // text read back belongs to the caller, so it is copied and freed here.
  std::string GetText(const char* name) {
    DwgResbuf rb{};
    if (Get(name, &rb) != DWG_OK || rb.code != DWG_RTSTR) return "<fail>";
    std::string s = rb.value.text;
    std::free(rb.value.text);
    return s;
  }
  // Folds short, long and real results into a double, so tests can compare numbers without knowing
  // the stored type.
  double GetReal(const char* name) {
    DwgResbuf rb{};
    EXPECT_EQ(Get(name, &rb), DWG_OK) << name;
    if (rb.code == DWG_RTSHORT) return rb.value.shortValue;
    if (rb.code == DWG_RTLONG) return rb.value.longValue;
    return rb.value.realValue;
  }
  // The cast lets a literal go into the buffer. The setter must read the text without changing or
  // freeing it.
  int SetText(const char* name, const char* text) {
    DwgResbuf rb{};
    rb.code = DWG_RTSTR;
    rb.value.text = const_cast<char*>(text);
    return dwg_setvar(name, &rb, &drawing, &config, &session, 0);
  }
  int SetReal(const char* name, double v) {
    DwgResbuf rb{};
    rb.code = DWG_RTREAL;
    rb.value.realValue = v;
    return dwg_setvar(name, &rb, &drawing, &config, &session, 0);
  }
  int SetLong(const char* name, int32_t v) {
    DwgResbuf rb{};
    rb.code = DWG_RTLONG;
    rb.value.longValue = v;
    return dwg_setvar(name, &rb, &drawing, &config, &session, 0);
  }
  // The code chooses a 2D or 3D point; z is filled in either way, which lets a test see whether a
  // 2D variable drops it.
  int SetPoint(const char* name, double x, double y, double z, int16_t code = DWG_RT3DPOINT) {
    DwgResbuf rb{};
    rb.code = code;
    rb.value.point[0] = x;
    rb.value.point[1] = y;
    rb.value.point[2] = z;
    return dwg_setvar(name, &rb, &drawing, &config, &session, 0);
  }
  // Gives the drawing tables with named records of LAYER, LTYPE, STYLE, UCS, DIMSTYLE.
  void AddTables() {
    drawing.tables = static_cast<DwgTable*>(std::calloc(DWG_TBL_COUNT, sizeof(DwgTable)));
    auto add = [this](int table, std::initializer_list<const char*> names) {
      // Record sizes differ between tables, so the step is asked for by table number. The cast to
      // DwgRecHead works because a named record begins with that head.
      size_t size = dwg_tabrecsize(table);
      char* recs = static_cast<char*>(std::calloc(names.size(), size));
      int i = 0;
      for (const char* n : names) reinterpret_cast<DwgRecHead*>(recs + size * i++)->name = strdup(n);
      drawing.tables[table] = {static_cast<int16_t>(names.size()), recs};
    };
    // The mixed case is deliberate: tests set "walls" and expect the table's spelling "Walls"
    // back.
    add(DWG_TBL_LAYER, {"0", "Walls"});
    add(DWG_TBL_LTYPE, {"CONTINUOUS", "DASHED"});
    add(DWG_TBL_STYLE, {"STANDARD", "Roman"});
    add(DWG_TBL_UCS, {"Front"});
    add(DWG_TBL_DIMSTYLE, {"STANDARD", "ISO"});
  }
};

TEST(DwgSysvarTable, RowsNamesAndLayout) {
  ASSERT_EQ(dwg_nvars, 354);
  ASSERT_EQ(dwg_Getnvars(), 354);
  ASSERT_NE(dwg_findsysvar("acadver"), nullptr);
  std::set<std::string> names;
  int classCount[3] = {0, 0, 0};
  for (int i = 0; i < dwg_nvars; ++i) {
    const DwgSysvarRow& r = dwg_sysvar[i];
    EXPECT_TRUE(names.insert(r.name).second) << "duplicate " << r.name;
    // Must hold before the class is used as an index into the three counters below.
    ASSERT_GE(r.storageClass, 0);
    ASSERT_LE(r.storageClass, 2);
    ++classCount[r.storageClass];
    // Compares addresses, so the search has to return the table row itself and not a copy or a row
    // of similar name.
    EXPECT_EQ(dwg_findsysvar(r.name), &r) << r.name;
    // The order must be strictly ascending without regard to case. Folded to upper case, '_'
    // (0x5F) sorts after 'Z' (0x5A), which places the P_ names behind the other names in P.
    if (i > 0) {
      EXPECT_LT(dwg_stricmp(dwg_sysvar[i - 1].name, r.name), 0) << "sorted by name";
    }
    // A computed variable has no stored field, hence size 0; the tests of defaults, ranges and
    // overlaps leave such rows out.
    if (r.flags & DWG_SV_COMPUTED) {
      EXPECT_EQ(r.size, 0) << r.name;
    }
  }
  EXPECT_EQ(classCount[0], 241);
  // LASTPT3D is another name for LASTPOINT and leads to the same row.
  EXPECT_EQ(dwg_findsysvar("LASTPT3D"), dwg_findsysvar("LASTPOINT"));
  EXPECT_EQ(dwg_findsysvar("NOSUCHVAR"), nullptr);
  // P_ names sort before PDMODE without regard to case ('_' comes after the letters).
  EXPECT_LT(dwg_findsysvar("PSQUALITY"), dwg_findsysvar("P_ELEVATION"));
  // With a null buffer the call just returns the size of the class; 3 is not a class and gives -1.
  EXPECT_EQ(dwg_makesvbuf(0, nullptr, nullptr), 2823);
  EXPECT_EQ(dwg_makesvbuf(1, nullptr, nullptr), 2480);
  EXPECT_EQ(dwg_makesvbuf(2, nullptr, nullptr), 91);
  EXPECT_EQ(dwg_makesvbuf(3, nullptr, nullptr), -1);
}

TEST(DwgSysvarTable, StoredFieldsDoNotOverlapWithinAClass) {
  dwg_makesvbuf(1, nullptr, nullptr);
  // Class-0 pairs that share storage on purpose: the view mode word, VIEWDIR and VPOINTX..Z.
  const std::set<std::string> shared = {"UCSFOLLOW", "VIEWMODE", "VIEWDIR", "VPOINTX",
                                        "VPOINTY", "VPOINTZ"};
  for (int c = 0; c < 3; ++c) {
    // The map sorts the rows by offset, so a row needs comparing with the end of the one before it
    // and no other. A row at offset 10 with 8 bytes requires the next to start at 18 or later.
    std::map<int, const DwgSysvarRow*> byOffset;
    for (int i = 0; i < dwg_nvars; ++i) {
      const DwgSysvarRow& r = dwg_sysvar[i];
      if (r.storageClass == c && !(r.flags & DWG_SV_COMPUTED) && !shared.count(r.name))
        byOffset[r.offset] = &r;
    }
    int end = 0;
    for (const auto& [off, row] : byOffset) {
      EXPECT_GE(off, end) << row->name << " overlaps";
      end = off + row->size;
    }
  }
}

// Expected value of every variable after the defaults are filled without tables.
std::string ExpectedDefault(const DwgSysvarRow& r) {
  // Without tables, names that refer to table records cannot be found, so those variables read
  // back as something other than their default text.
  static const std::map<std::string, std::string> special = {
      {"CLAYER", "INVALID"}, {"TEXTSTYLE", "INVALID"}, {"DIMTXSTY", "INVALID"},
      {"CELTYPE", "BYLAYER"}, {"DIMSTYLE", "*UNNAMED"}, {"UCSNAME", ""}, {"P_UCSNAME", ""},
      {"NFILELIST", "0"},  // its default 255 lies outside its own range 0_10
  };
  auto it = special.find(r.name);
  return it != special.end() ? it->second : r.defaultText;
}

// Formats a value read back for comparison with a default text.
bool Matches(const DwgResbuf& rb, const std::string& want) {
  switch (rb.code) {
    case DWG_RTSTR: return want == rb.value.text;
    case DWG_RTSHORT: return rb.value.shortValue == std::atoi(want.c_str());
    case DWG_RTLONG: return rb.value.longValue == std::atol(want.c_str());
    case DWG_RTREAL: return rb.value.realValue == std::atof(want.c_str());
    case DWG_RTPOINT: case DWG_RT3DPOINT: {
      // Starts at zero so that a default text with two numbers leaves z at 0. For a 2D point z is
      // cleared even if the text has a third number.
      double p[3] = {0, 0, 0};
      std::sscanf(want.c_str(), "%lf,%lf,%lf", &p[0], &p[1], &p[2]);
      if (rb.code == DWG_RTPOINT) p[2] = 0;
      return rb.value.point[0] == p[0] && rb.value.point[1] == p[1] && rb.value.point[2] == p[2];
    }
    default: return false;
  }
}

TEST_F(DwgSysvars, EveryStoredVariableReadsItsDefault) {
  for (int i = 0; i < dwg_nvars; ++i) {
    const DwgSysvarRow& r = dwg_sysvar[i];
    // Computed variables have no stored default to compare.
    if (r.flags & DWG_SV_COMPUTED) continue;
    DwgResbuf rb{};
    ASSERT_EQ(Get(r.name, &rb), DWG_OK) << r.name;
    EXPECT_EQ(rb.code, r.valueType) << r.name;
    EXPECT_TRUE(Matches(rb, ExpectedDefault(r))) << r.name << " default " << r.defaultText;
    if (rb.code == DWG_RTSTR) std::free(rb.value.text);
  }
}

TEST_F(DwgSysvars, EveryRangeRefusesBothSidesAndTakesItsBounds) {
  int checked = 0;
  for (int i = 0; i < dwg_nvars; ++i) {
    const DwgSysvarRow& r = dwg_sysvar[i];
    // A range is written as low_high and either side may be empty. Without the underscore there
    // are no bounds to test.
    const char* bar = std::strchr(r.range, '_');
    if (!bar || (r.flags & DWG_SV_COMPUTED)) continue;
    std::string lo(r.range, bar), hi(bar + 1);
    bool real = r.valueType == DWG_RTREAL;
    // For a real the step is half the lower bound plus a little: with 0.01 the value tried is just
    // under 0.005. The added 1e-9 still gives a step when the bound is 0. Whole numbers step by 1.
    double step = real ? std::fabs(std::atof(lo.c_str())) * 0.5 + 1e-9 : 1;
    auto set = [&](double v) {
      return real ? SetReal(r.name, v) : SetLong(r.name, static_cast<int32_t>(v));
    };
    // Takes single values and not a whole span, so stepping over its bounds proves little; it has
    // its own test below.
    if (std::strcmp(r.name, "SURFTYPE") == 0) continue;
    if (!lo.empty()) {
      double min = std::atof(lo.c_str());
      DwgErrno = 0;
      EXPECT_EQ(set(min - step), DWG_FAIL) << r.name << " below " << lo;
      EXPECT_EQ(DwgErrno, DWG_E_OUT_OF_RANGE) << r.name;
      EXPECT_EQ(set(min), DWG_OK) << r.name << " at " << lo;
      // The lambda cuts the bound to a whole number for integer variables, so the expected value
      // is cut the same way.
      EXPECT_EQ(GetReal(r.name), real ? min : std::trunc(min)) << r.name;
    }
    if (!hi.empty()) {
      double max = std::atof(hi.c_str());
      // Goes 1 percent past a real bound, so 10 is tried as 10.1. This works for upper bounds
      // above 0.
      EXPECT_EQ(set(max + (real ? max * 0.01 : 1)), DWG_FAIL) << r.name << " above " << hi;
      EXPECT_EQ(set(max), DWG_OK) << r.name << " at " << hi;
    }
    ++checked;
  }
  // Guards against a pass that checks nothing, for example if the ranges in the table were lost.
  EXPECT_GT(checked, 150);
}

TEST_F(DwgSysvars, ShortsRefuseValuesThatDoNotFitBeforeNarrowing) {
  // 65537 would keep 1 in its low 16 bits, inside LUNITS 1_6.
  EXPECT_EQ(SetLong("LUNITS", 65537), DWG_FAIL);
  EXPECT_EQ(DwgErrno, DWG_E_OUT_OF_RANGE);
  // The refused value leaves the default in place.
  EXPECT_EQ(GetReal("LUNITS"), 2);
  // Larger than even a 32-bit integer can hold, so the check has to come before the real is
  // converted.
  EXPECT_EQ(SetReal("LUNITS", 1e10), DWG_FAIL);
  EXPECT_EQ(SetReal("USERI1", 40000.0), DWG_FAIL);
  EXPECT_EQ(SetLong("USERI1", -32769), DWG_FAIL);
  // Comparisons with NaN are false, so a plain test against low and high bounds would let it
  // through.
  EXPECT_EQ(SetReal("USERI1", NAN), DWG_FAIL);
  EXPECT_EQ(SetLong("USERI1", -32768), DWG_OK);
  EXPECT_EQ(GetReal("USERI1"), -32768);
  EXPECT_EQ(SetReal("LUNITS", 2.9), DWG_OK);  // a real is truncated
  EXPECT_EQ(GetReal("LUNITS"), 2);
  EXPECT_EQ(SetText("LUNITS", "4"), DWG_OK);
  EXPECT_EQ(GetReal("LUNITS"), 4);
  EXPECT_EQ(SetText("USERR1", "2.5"), DWG_OK);
  EXPECT_EQ(GetReal("USERR1"), 2.5);
  EXPECT_EQ(SetPoint("USERI1", 1, 2, 3), DWG_FAIL);  // type not acceptable
  EXPECT_EQ(dwg_svstate.lastSetvarStatus, -3);
  // The variable is 2D: the z of 3 is accepted on input and reads back as 0.
  EXPECT_EQ(SetPoint("LIMMIN", 1, 2, 3, DWG_RTPOINT), DWG_OK);
  DwgResbuf rb{};
  ASSERT_EQ(Get("LIMMIN", &rb), DWG_OK);
  EXPECT_EQ(rb.code, DWG_RTPOINT);
  EXPECT_EQ(rb.value.point[2], 0.0);
}

TEST_F(DwgSysvars, ReadOnlyUnknownAndMissingBuffers) {
  EXPECT_EQ(SetText("ACADVER", "14"), DWG_FAIL);
  EXPECT_EQ(DwgErrno, DWG_E_READ_ONLY);
  EXPECT_EQ(SetText("NOSUCH", "1"), DWG_FAIL);
  EXPECT_EQ(dwg_svstate.lastSetvarStatus, -2);
  // After an unknown name there is no last variable to report.
  EXPECT_EQ(dwg_GetLastSetvar(), nullptr);
  DwgResbuf rb{};
  // TABMODE lives in the session buffer and fails without it, giving the nil type. LUNITS needs
  // the drawing in the same way, while TABMODE can be read with no drawing at all.
  EXPECT_EQ(dwg_getvar("TABMODE", &rb, &drawing, &config, nullptr), DWG_FAIL);
  EXPECT_EQ(rb.code, DWG_RTNIL);
  EXPECT_EQ(dwg_getvar("LUNITS", &rb, nullptr, &config, &session), DWG_FAIL);
  EXPECT_EQ(dwg_getvar("TABMODE", &rb, nullptr, &config, &session), DWG_OK);
  // Does not follow the drawing, whose version the fixture sets to R12.
  EXPECT_EQ(GetText("ACADVER"), "13");
  EXPECT_EQ(GetText("PLATFORM"), "Unknown");
  EXPECT_EQ(GetText("NODENAME"), "CV$");
}

TEST_F(DwgSysvars, DrawingNameAndPrefix) {
  EXPECT_EQ(GetText("DWGNAME"), "");
  EXPECT_EQ(GetText("DWGPREFIX"), "");
  EXPECT_EQ(SetText("DWGNAME", "C:\\maps\\site.dwg"), DWG_OK);
  EXPECT_STREQ(drawing.fileName, "C:\\maps\\site.dwg");
  // The prefix runs up to and including the last separator; both the backslash and the slash count
  // as one.
  EXPECT_EQ(GetText("DWGPREFIX"), "C:\\maps\\");
  EXPECT_EQ(SetText("DWGNAME", "/home/u/plans/site.dwg"), DWG_OK);
  EXPECT_EQ(GetText("DWGPREFIX"), "/home/u/plans/");
  DwgResbuf rb{};
  EXPECT_EQ(dwg_getvar("DWGNAME", &rb, nullptr, &config, &session), DWG_FAIL);
}

TEST_F(DwgSysvars, LongTextsReadBackWhole) {
  std::string path(1023, 'p');
  EXPECT_EQ(SetText("SRCHPATH", path.c_str()), DWG_OK);
  EXPECT_EQ(GetText("SRCHPATH").size(), 1023u);
  // 1026 characters are cut to the 1023 the field can keep, and the call still reports success.
  EXPECT_EQ(SetText("SRCHPATH", (path + "xyz").c_str()), DWG_OK);  // cut to the field
  EXPECT_EQ(GetText("SRCHPATH"), path.substr(0, 1023));
}

TEST_F(DwgSysvars, ColourAndTableNames) {
  EXPECT_EQ(SetText("CECOLOR", "3"), DWG_OK);
  EXPECT_EQ(GetText("CECOLOR"), "3");
  // Spaces around a colour name and its case do not matter, and the name reads back as its number.
  EXPECT_EQ(SetText("CECOLOR", " green "), DWG_OK);
  EXPECT_EQ(GetText("CECOLOR"), "3");
  EXPECT_EQ(SetText("CECOLOR", "byblock"), DWG_OK);
  EXPECT_EQ(GetText("CECOLOR"), "BYBLOCK");
  EXPECT_EQ(SetText("CECOLOR", "257"), DWG_FAIL);
  EXPECT_EQ(DwgErrno, DWG_E_OUT_OF_RANGE);
  EXPECT_EQ(SetText("CECOLOR", "mauve"), DWG_FAIL);
  EXPECT_EQ(SetText("CLAYER", "Walls"), DWG_FAIL);  // no tables
  // Status -1 means there was no table to search; with tables present, an unknown name gives -4
  // instead.
  EXPECT_EQ(dwg_svstate.lastSetvarStatus, -1);
  AddTables();
  EXPECT_EQ(SetText("CLAYER", "walls"), DWG_OK);
  EXPECT_EQ(GetText("CLAYER"), "Walls");
  EXPECT_EQ(SetText("CLAYER", "roof"), DWG_FAIL);
  EXPECT_EQ(dwg_svstate.lastSetvarStatus, -4);
  EXPECT_EQ(SetText("CELTYPE", "dashed"), DWG_OK);
  EXPECT_EQ(GetText("CELTYPE"), "DASHED");
  // BYBLOCK is accepted although the table holds no such record.
  EXPECT_EQ(SetText("CELTYPE", "BYBLOCK"), DWG_OK);
  EXPECT_EQ(GetText("CELTYPE"), "BYBLOCK");
  // DIMSTYLE and DIMTXSTY are table names, not dimension flag bytes.
  EXPECT_EQ(SetText("DIMSTYLE", "iso"), DWG_OK);
  EXPECT_EQ(GetText("DIMSTYLE"), "ISO");
  EXPECT_EQ(SetText("DIMSTYLE", "*UNNAMED"), DWG_OK);
  EXPECT_EQ(GetText("DIMSTYLE"), "*UNNAMED");
  EXPECT_EQ(SetText("DIMTXSTY", "roman"), DWG_OK);
  EXPECT_EQ(GetText("DIMTXSTY"), "Roman");
  EXPECT_EQ(SetText("UCSNAME", "front"), DWG_OK);
  EXPECT_EQ(GetText("UCSNAME"), "Front");
  // An empty name is valid here and clears the current UCS name.
  EXPECT_EQ(SetText("UCSNAME", ""), DWG_OK);
  EXPECT_EQ(GetText("UCSNAME"), "");
  // Code page names are matched without regard to case and read back in lower case.
  EXPECT_EQ(SetText("DWGCODEPAGE", "DOS850"), DWG_OK);
  EXPECT_EQ(GetText("DWGCODEPAGE"), "dos850");
  EXPECT_EQ(SetText("DWGCODEPAGE", "utf-8"), DWG_FAIL);
}

TEST_F(DwgSysvars, DimensionFlagsAreBytes) {
  EXPECT_EQ(SetLong("DIMTOL", 1), DWG_OK);
  // The flag takes the single byte at 499, so a wider write would run into its neighbour.
  EXPECT_EQ(drawing.header.data[499], 1);
  EXPECT_EQ(drawing.header.data[500], 0);  // DIMLIM, the next byte, untouched
  EXPECT_EQ(GetReal("DIMTOL"), 1);
  EXPECT_EQ(SetLong("DIMTOL", 2), DWG_FAIL);
}

TEST_F(DwgSysvars, DatesHandseedMenuname) {
  EXPECT_EQ(SetReal("TDCREATE", 2451545.5), DWG_OK);
  // A date is stored as two 32-bit numbers: the day, then the milliseconds of the day. The .5 of
  // 2451545.5 is half of 86400000, so 43200000.
  EXPECT_EQ(dwg_rd32(drawing.header.data + 799), 2451545);
  EXPECT_EQ(dwg_rd32(drawing.header.data + 803), 43200000);
  EXPECT_EQ(GetReal("TDCREATE"), 2451545.5);
  EXPECT_EQ(SetReal("TDCREATE", 2300000.0), DWG_FAIL);
  EXPECT_EQ(dwg_julianday(1, 1, 2000), 2451545);
  // The arguments are month, day, year. 1900 was not a leap year, so a routine that gives it a 29
  // February would be one day too high here.
  EXPECT_EQ(dwg_julianday(3, 1, 1900), 2415080);
  EXPECT_EQ(SetText("HANDSEED", "2a1F"), DWG_OK);
  EXPECT_EQ(GetText("HANDSEED"), "2A1F");
  // The high byte of 2A1F is expected at byte 6 of the field; reading back gives upper case
  // digits.
  EXPECT_EQ(drawing.header.data[1262 + 6], 0x2A);
  EXPECT_EQ(SetText("HANDSEED", "xyz"), DWG_FAIL);
  EXPECT_EQ(DwgErrno, DWG_E_OUT_OF_RANGE);
  // 30 characters do not fit the first field: 14 go to offset 404 and the other 16 to 508.
  std::string menu = "abcdefghijklmnopqrstuvwxyz0123";
  EXPECT_EQ(SetText("MENUNAME", menu.c_str()), DWG_OK);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(drawing.header.data + 404)), menu.substr(0, 14));
  EXPECT_EQ(std::string(reinterpret_cast<char*>(drawing.header.data + 508)), menu.substr(14));
  EXPECT_EQ(GetText("MENUNAME"), menu);
  // The second field has to be emptied as well, or the tail of the longer name would be appended
  // on reading.
  EXPECT_EQ(SetText("MENUNAME", "short"), DWG_OK);
  EXPECT_EQ(GetText("MENUNAME"), "short");
  // Too long a name is refused here, unlike SRCHPATH, which is cut.
  EXPECT_EQ(SetText("MENUNAME", std::string(59, 'm').c_str()), DWG_FAIL);
}

TEST_F(DwgSysvars, CheckedAndNormalisedVariables) {
  EXPECT_EQ(SetLong("SURFTYPE", 7), DWG_FAIL);
  EXPECT_EQ(SetLong("SURFTYPE", 8), DWG_OK);
  // A zero vector has no direction, so it cannot serve as an axis or a view direction.
  EXPECT_EQ(SetPoint("UCSXDIR", 0, 0, 0), DWG_FAIL);
  EXPECT_EQ(SetPoint("VIEWDIR", 0, 0, 0), DWG_FAIL);
  EXPECT_EQ(SetLong("WORLDUCS", 0), DWG_OK);
  EXPECT_EQ(GetReal("WORLDUCS"), 0);
  // UCSFOLLOW is the bit of value 8 in the word that VIEWMODE reads, so setting one changes the
  // other.
  EXPECT_EQ(SetLong("UCSFOLLOW", 1), DWG_OK);
  EXPECT_EQ(GetReal("VIEWMODE"), 8);
  EXPECT_EQ(GetReal("UCSFOLLOW"), 1);
  EXPECT_EQ(SetLong("UCSFOLLOW", 0), DWG_OK);
  EXPECT_EQ(GetReal("VIEWMODE"), 0);
  // The call succeeds but the given name is not kept.
  EXPECT_EQ(SetText("CMLSTYLE", "anything"), DWG_OK);
  EXPECT_EQ(GetText("CMLSTYLE"), "STANDARD");
}

TEST_F(DwgSysvars, ElevationAndTargetFollowTheUcs) {
  EXPECT_EQ(SetPoint("UCSORG", 0, 0, 5), DWG_OK);
  EXPECT_EQ(SetReal("ELEVATION", 2), DWG_OK);  // stored as 2 + 5 less the world origin's z
  EXPECT_EQ(dwg_rdreal(drawing.header.data + 553), 7.0);
  EXPECT_EQ(GetReal("ELEVATION"), 2.0);
  EXPECT_EQ(SetPoint("TARGET", 1, 1, 1), DWG_OK);
  // The third double of the point, 16 bytes in, holds the world value: 1 in the UCS plus the
  // origin's 5. Reading takes the 5 off again.
  EXPECT_EQ(dwg_rdreal(drawing.header.data + 1091 + 16), 6.0);
  DwgResbuf rb{};
  ASSERT_EQ(Get("TARGET", &rb), DWG_OK);
  EXPECT_EQ(rb.value.point[2], 1.0);
  // VIEWCTR is moved onto the plane z = ELEVATION of the UCS.
  ASSERT_EQ(Get("VIEWCTR", &rb), DWG_OK);
  EXPECT_EQ(rb.value.point[2], 2.0);
}

TEST(DwgStr2Rb, ParsesByCode) {
  DwgResbuf rb{};
  rb.code = DWG_RT3DPOINT;
  // A coordinate missing from the text becomes 0.
  EXPECT_EQ(dwg_str2rb("1,2", &rb), 0);
  EXPECT_EQ(rb.value.point[0], 1.0);
  EXPECT_EQ(rb.value.point[1], 2.0);
  EXPECT_EQ(rb.value.point[2], 0.0);
  rb.code = DWG_RTPOINT;
  // The third number is accepted but dropped, because the code asks for a 2D point.
  EXPECT_EQ(dwg_str2rb("4,5,6", &rb), 0);
  EXPECT_EQ(rb.value.point[2], 0.0);
  rb.code = DWG_RTENAME;
  // An entity name cannot be made from text, which gives -3.
  EXPECT_EQ(dwg_str2rb("1", &rb), -3);
  rb.code = DWG_RTSTR;
  EXPECT_EQ(dwg_str2rb("abc", &rb), 0);
  EXPECT_STREQ(rb.value.text, "abc");
  // The parsed text is a copy owned by the caller.
  std::free(rb.value.text);
  EXPECT_EQ(dwg_str2rb(nullptr, &rb), -1);
}

TEST(DwgRange, Bounds) {
  DwgResbuf rb{};
  rb.code = DWG_RTREAL;
  rb.value.realValue = 0.005;
  EXPECT_EQ(dwg_checkrange(&rb, "0.01_10"), -1);
  rb.value.realValue = 10;
  // The bounds themselves belong to the range.
  EXPECT_EQ(dwg_checkrange(&rb, "0.01_10"), 0);
  // Spaces before a bound are allowed, and an empty side sets no limit there.
  EXPECT_EQ(dwg_checkrange(&rb, "  1_"), 0);
  EXPECT_EQ(dwg_checkrange(&rb, "_ 5"), -1);
  EXPECT_EQ(dwg_checkrange(&rb, "15"), 0);  // no "_": no bounds
  rb.code = DWG_RTSTR;
  // Text is not held against a numeric range.
  EXPECT_EQ(dwg_checkrange(&rb, "0_1"), 0);
}

}  // namespace
