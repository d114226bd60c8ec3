// Shape fonts: the source and the compiled form of one font give the same shapes; the number
// forms of shape source; the checks of each file form; the font search with its fallbacks, on
// regular files only; the drawing's font chain; and damaged font files.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "dwg_testutil.h"
#include "dwgint.h"
#include "font.h"
#include "host/winmod.h"

namespace {

// Turns shape fonts into DwgFont records and checks the slots, codes and bytes that come out. The
// parser tests hand raw bytes to dwg_parsefont, either read from sample files or built in memory
// as source text, compiled shape files and Unicode fonts. The search tests put copies of a sample
// into a scratch folder and call dwg_readfont, which reports the path it found and, given a
// drawing, can keep the record in that drawing's chain. FontDir gives an empty string when the
// samples are absent, and the tests that need them skip themselves then.
std::string FontDir() {
  std::string dir = std::string(HX_SHARED_DATA) + "/fonts";
  return std::filesystem::exists(dir + "/ISO3098B.SHX") ? dir : "";
}

std::vector<unsigned char> ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), {});
}

std::vector<unsigned char> Bytes(const std::string& s) { return {s.begin(), s.end()}; }

// A font parsed from bytes, freed with the test.
struct Parsed {
  // Must stay declared before status: members are initialised in declaration order, and the parse
  // call that sets status already writes into this zeroed record.
  DwgFont* font = static_cast<DwgFont*>(std::calloc(1, sizeof(DwgFont)));
  int status;
  explicit Parsed(const std::vector<unsigned char>& b) : status(dwg_parsefont(b.data(), b.size(), font)) {}
  ~Parsed() { dwg_freefonts(font); }
  // Searches by code because slot and code can differ: code 2205 may sit in slot 256. Slots with a
  // byte count of 0 are unused and passed over, so null means that the font has no such shape.
  const DwgShape* Code(int code) const {
    for (int i = 0; i < font->shapeCount; ++i)
      if (font->shapes[i].byteCount > 0 && font->shapes[i].code == code) return &font->shapes[i];
    return nullptr;
  }
};

// A font read with its description, height above the line and number of slots.
void ExpectHead(const Parsed& p, const char* description, int above, int slots) {
  // A failed ASSERT leaves only this helper, not the test that called it. Callers wrap the call in
  // ASSERT_NO_FATAL_FAILURE so that they stop before indexing slots that may not exist.
  ASSERT_EQ(p.status, 0);
  EXPECT_STREQ(p.font->description, description);
  EXPECT_EQ(p.font->above, above);
  ASSERT_EQ(p.font->shapeCount, slots);
}

TEST(DwgFontForms, SourceAndCompiledFormGiveTheSameShapes) {
  std::string dir = FontDir();
  if (dir.empty()) GTEST_SKIP() << "font samples absent";
  Parsed shp(ReadAll(dir + "/ISO3098B.SHP"));
  Parsed shx(ReadAll(dir + "/ISO3098B.SHX"));  // signature "1.0"
  ASSERT_EQ(shp.status, 0);
  ASSERT_EQ(shx.status, 0);
  EXPECT_EQ(shp.font->above, 20);
  EXPECT_EQ(shx.font->above, 20);
  EXPECT_EQ(shp.font->below, shx.font->below);
  EXPECT_EQ(shp.font->modes, shx.font->modes);
  EXPECT_STREQ(shp.font->description, "ISO3098/1, Lettering B, 20/09/88");
  // The compiled file is a later edition with 16 more letters (132 to 149); every shape of the
  // source is in it, byte for byte.
  int compared = 0;
  // The source drives the loop, so letters found only in the compiled font are not reported as
  // differences.
  for (int i = 0; i < shp.font->shapeCount; ++i) {
    const DwgShape& s = shp.font->shapes[i];
    if (s.byteCount == 0) continue;
    const DwgShape* t = shx.Code(s.code);
    ASSERT_NE(t, nullptr) << "code " << s.code;
    // The lengths must agree before memcmp runs, as it reads s.byteCount bytes from both shapes.
    ASSERT_EQ(t->byteCount, s.byteCount) << "code " << s.code;
    EXPECT_EQ(std::memcmp(t->bytes, s.bytes, static_cast<size_t>(s.byteCount)), 0) << "code " << s.code;
    ++compared;
  }
  EXPECT_EQ(compared, 99);  // every definition of the source but the description
}

// A leading zero makes a number hexadecimal: "012" is 0x12, which is 18. A minus before such a
// number sets a high bit instead of negating: "-012" gives 0x12 with 0x80, so 0x92, and the longer
// "-0ABC" gives 0x0ABC with 0x8000, so 0x8ABC. Without the zero the number is decimal and the
// minus negates as usual. Text that is no number counts as 0.
TEST(DwgFontForms, ShapeSourceNumbers) {
  struct Case {
    const char* text;
    int16_t value;
    const char* rest;
  } cases[] = {{"012", 18, ""}, {"-012", 0x92, ""}, {"-5", -5, ""},
               {"0ABCD", static_cast<int16_t>(0xABCD), ""}, {"-0ABC", static_cast<int16_t>(0x8ABC), ""},
               {"  +7 ,  8", 7, "8"}, {"2205,6", 2205, "6"}, {"x,1", 0, "1"}, {"-0,1", 0, "1"}};
  for (const Case& c : cases) {
    // The call moves p past the number, its comma and the blanks around them, so p then points at
    // the next number, as in "  +7 ,  8", which leaves "8".
    const char* p = c.text;
    EXPECT_EQ(dwg_shpnumber(&p), c.value) << c.text;
    EXPECT_STREQ(p, c.rest) << c.text;
  }
}

// The source mixes the ways to give a code: the name DEGREE_SIGN stands for 176, 2205 is decimal,
// and 041 is hexadecimal for 65. The parentheses in the second shape are passed over, and the
// numbers of the third run across two lines until its 6 declared bytes are filled.
TEST(DwgFontForms, ShapeSourceDefinitions) {
  std::string src =
      "*0,4,MyFont ; a comment\n16,4,0\n"
      "*DEGREE_SIGN,4,deg\n1,2,(3,4),5\n"
      "*2205,6,dia\n1,2,3\n4,5,6,7\n"
      "*041,2,a\n9,8\n"
      "*NAMELESS,3,x\n1,2,3\n";
  Parsed p(Bytes(src));
  ASSERT_EQ(p.status, 0);
  // The text from the semicolon on is dropped, but the blank before it stays in the description.
  EXPECT_STREQ(p.font->description, "MyFont ");
  EXPECT_EQ(p.font->above, 16);
  EXPECT_EQ(p.font->below, 4);
  EXPECT_EQ(p.font->modes, 0);
  // 256 fixed slots for the codes 0 to 255, plus one for 2205. NAMELESS is no known name and gets
  // no slot, yet does not make the font unusable.
  ASSERT_EQ(p.font->shapeCount, 257);
  const DwgShape& deg = p.font->shapes[176];
  ASSERT_EQ(deg.byteCount, 4);
  EXPECT_EQ(deg.code, 176);
  EXPECT_EQ(deg.bytes[3], 4);  // further numbers of the line are ignored
  const DwgShape& dia = p.font->shapes[256];
  EXPECT_EQ(dia.code, 2205);
  ASSERT_EQ(dia.byteCount, 6);
  EXPECT_EQ(dia.bytes[5], 6);
  EXPECT_EQ(p.font->shapes[65].byteCount, 2);
  EXPECT_EQ(p.font->shapes[65].bytes[0], 9);
}

TEST(DwgFontForms, UnusableFiles) {
  // The blanks lengthen the other sources so that they differ from the "short" case, which has
  // only 5 bytes.
  const std::string pad(40, ' ');
  const std::vector<std::string> sources = {
      "*0,4,Font\n16,4,1\n" + pad,             // modes 1
      "*0,4,Font\n0,4,0\n" + pad,              // above 0
      "*0,4\n16,4,0\n" + pad,                  // no second comma
      "0,4,Font\n16,4,0\n" + pad,              // no "*"
      "*0,4,Font\n16,4,0\n*\n" + pad,          // "*" alone
      "*0,4,Font\n16,4,0\n*65\n" + pad,        // code without byte count
      "*0,4,Font\n16,4,0\n*65," + std::string(600, '1') + "\n",  // line too long
      "short",
  };
  for (const std::string& s : sources) EXPECT_EQ(Parsed(Bytes(s)).status, -1) << s.substr(0, 30);
}

// A compiled shape file: the description entry and the given shapes (number, bytes incl. name).
std::vector<unsigned char> Compiled(const std::vector<std::pair<int, std::string>>& shapes,
                                    int firstNumber = 0, int count = -1) {
  // The signature with its line end and 0x1a takes 24 bytes. The resize fills up to 30 with zeros,
  // and the shape count then goes into bytes 28 and 29.
  std::string head = "AutoCAD-86 shapes 1.1\r\n\x1a";
  std::vector<unsigned char> b(head.begin(), head.end());
  b.resize(30);
  // The explicit length 9 is needed because the literal holds zero bytes: four letters, the zero
  // that ends the name, then four bytes starting with above (0x10) and below (4).
  std::vector<std::pair<int, std::string>> all = {{firstNumber, std::string("Desc\0\x10\x04\x00\x00", 9)}};
  all.insert(all.end(), shapes.begin(), shapes.end());
  // A count of 0 or more is written as given, even when it disagrees with the entries, so a test
  // can make a header that claims 301 shapes.
  dwg_wr16(b.data() + 28, static_cast<int16_t>(count < 0 ? all.size() : count));
  for (auto& [num, def] : all) {
    unsigned char e[4];
    dwg_wr16(e, static_cast<int16_t>(num));
    dwg_wr16(e + 2, static_cast<int16_t>(def.size()));
    b.insert(b.end(), e, e + 4);
  }
  // The definitions follow only after the whole index, in the same order as their entries. An
  // entry holds a number and a size but no offset, so the order is what ties them together.
  for (auto& s : all) b.insert(b.end(), s.second.begin(), s.second.end());
  b.resize(std::max<size_t>(b.size(), 40));
  return b;
}

// Shape numbers 256, 257 and 258 are expected to come out as codes 176, 177 and 8709. The first
// two fall into the fixed slots; 8709 does not and takes slot 256, which makes 257 slots.
TEST(DwgFontForms, CompiledShapeChecks) {
  // Four bytes: the name "A", its zero byte and two shape bytes. Only the last two count in
  // byteCount.
  std::string a("A\0\x01\x02", 4);
  Parsed ok(Compiled({{65, a}, {256, a}, {257, a}, {258, a}}));
  ASSERT_NO_FATAL_FAILURE(ExpectHead(ok, "Desc", 0x10, 257));
  EXPECT_EQ(ok.font->shapes[65].byteCount, 2);
  EXPECT_EQ(ok.font->shapes[176].code, 176);
  EXPECT_EQ(ok.font->shapes[177].code, 177);
  EXPECT_EQ(ok.font->shapes[256].code, 8709);
  EXPECT_EQ(Parsed(Compiled({}, 0, 1)).status, -1);           // one shape
  EXPECT_EQ(Parsed(Compiled({{65, a}}, 0, 301)).status, -1);  // 301 shapes
  EXPECT_EQ(Parsed(Compiled({{65, a}}, 7)).status, -1);       // first entry not shape 0
  EXPECT_EQ(Parsed(Compiled({{65, "ABCD"}})).status, -1);     // a name without its zero byte
}

TEST(DwgFontForms, UnicodeFontWithManyCodesIsRefused) {
  auto unifont = [](int codes) {
    std::string head = "AutoCAD-86 unifont 1.0\r\n\x1a";
    std::vector<unsigned char> b(head.begin(), head.end());
    unsigned char n[4];
    dwg_wr32(n, 100);
    b.insert(b.end(), n, n + 4);
    std::string info("\x0a\x00Uni\0\x10\x04\x02\x00\x00\x00", 12);  // L = 10: "Uni" + six bytes
    b.insert(b.end(), info.begin(), info.end());
    for (int i = 0; i < codes; ++i) {
      // Two bytes for the code, two for the length 3, then an empty name's zero byte and the shape
      // bytes 1 and 2. The largest codes pass 32767, and the cast keeps their sixteen bits.
      unsigned char e[7] = {0, 0, 3, 0, 0, 1, 2};
      dwg_wr16(e, static_cast<int16_t>(300 + i));
      b.insert(b.end(), e, e + 7);
    }
    return b;
  };
  Parsed small(unifont(3));
  ASSERT_NO_FATAL_FAILURE(ExpectHead(small, "Uni", 0x10, 259));
  EXPECT_EQ(small.font->shapes[258].code, 302);
  EXPECT_EQ(small.font->shapes[258].byteCount, 2);
  // 32511 codes and the 256 fixed slots make exactly 32767, the largest signed 16-bit count.
  EXPECT_EQ(Parsed(unifont(32767 - 256)).status, 0);
  EXPECT_EQ(Parsed(unifont(32767 - 255)).status, -1);  // more slots than a 16-bit count holds
}

TEST(DwgFontForms, DamagedFontFilesAreRefusedOrRead) {
  std::string dir = FontDir();
  if (dir.empty()) GTEST_SKIP() << "font samples absent";
  // A fixed seed gives the same damage in each run, so a failure can be repeated from the name and
  // round number in its message.
  std::mt19937 random(6163);
  for (const char* name : {"/ISO3098B.SHX", "/ISO3098B.SHP"}) {
    std::vector<unsigned char> bytes = ReadAll(dir + name);
    for (int i = 0; i < 200; ++i) {
      std::vector<unsigned char> copy = bytes;
      if (i % 2) copy.resize(random() % copy.size());
      for (int k = 0; k < 1 + i % 3; ++k) copy[random() % copy.size()] ^= static_cast<unsigned char>(1u << (random() % 8));
      Parsed p(copy);
      // Either result is accepted, since a flipped bit may leave a readable font. What counts is
      // that parsing ends with one of the two and that a font that was read has bytes behind each
      // used slot.
      EXPECT_TRUE(p.status == 0 || p.status == -1) << name << " " << i;
      for (int s = 0; p.status == 0 && s < p.font->shapeCount; ++s)
        EXPECT_TRUE(p.font->shapes[s].byteCount == 0 || p.font->shapes[s].bytes);
    }
  }
}

// ---- The font search -------------------------------------------------------------------------------

class DwgFontSearch : public ::testing::Test {
 protected:
  // A skip here also keeps the test body from running, but TearDown still runs, so it must not
  // rely on the steps after the skip.
  void SetUp() override {
    dir = FontDir();
    if (dir.empty()) GTEST_SKIP() << "font samples absent";
    winmod::Reset();
    winmod::SetDefaultSearchPath(scratch.File("path"));
    std::filesystem::create_directories(scratch.File("path"));
  }
  void TearDown() override { winmod::Reset(); }
  void Copy(const char* name, const std::string& to) {
    std::filesystem::create_directories(std::filesystem::path(to).parent_path());
    std::filesystem::copy_file(dir + "/" + name, to, std::filesystem::copy_options::overwrite_existing);
  }
  std::string dir;
  dwgtest::ScratchDir scratch;
};

// Blanks around the name are dropped while the one inside the folder name is kept. The buffer
// starts as "x" so that a path left unwritten would show.
TEST_F(DwgFontSearch, FolderWithABlankAndTheFoundPath) {
  std::string file = scratch.File("my fonts/ISO3098B.SHX");
  Copy("ISO3098B.SHX", file);
  char found[513] = "x";
  EXPECT_EQ(dwg_readfont(("  " + file + "  ").c_str(), found, 1, nullptr), 0);
  EXPECT_EQ(std::string(found), file);
}

TEST_F(DwgFontSearch, CompiledFileFallsBackToTheSourceAlongThePath) {
  Copy("ISO3098B.SHP", scratch.File("path/ISO3098B.SHP"));
  char found[513];
  // The folder "elsewhere" does not exist and no compiled file is on the path, so the search ends
  // at the source file. The path reported has the spelling on disk, not the one asked for.
  EXPECT_EQ(dwg_readfont(scratch.File("elsewhere/ISO3098B.shx").c_str(), found, 1, nullptr), 0);
  EXPECT_EQ(std::string(found), scratch.File("path/ISO3098B.SHP"));
  // Without an extension the compiled name is searched first.
  Copy("ISO3098B.SHX", scratch.File("path/ISO3098B.SHX"));
  EXPECT_EQ(dwg_readfont("ISO3098B", found, 1, nullptr), 0);
  EXPECT_EQ(std::string(found), scratch.File("path/ISO3098B.SHX"));
}

// The two failures differ: -2 means that a usable name led to no file, -1 that there was no file
// name to look for, as with null, blanks alone or a bare folder. A failed search also empties the
// found path.
TEST_F(DwgFontSearch, NothingFoundAndBadNames) {
  char found[513] = "x";
  EXPECT_EQ(dwg_readfont("nosuchfont.shx", found, 0, nullptr), -2);
  EXPECT_STREQ(found, "");
  EXPECT_EQ(dwg_readfont(nullptr, found, 0, nullptr), -1);
  EXPECT_EQ(dwg_readfont("   ", found, 0, nullptr), -1);
  EXPECT_EQ(dwg_readfont("fonts\\", found, 0, nullptr), -1);
  char path[512];
  EXPECT_EQ(dwg_findfile("", path), DWG_FAIL);
  EXPECT_EQ(dwg_findfile("nosuchfont.shx", path), DWG_FAIL);
}

// Reading /dev/zero would never reach an end, and opening a pipe that has no writer would block,
// so a mistake here would show as a hang. All three give -2, as if nothing had been found.
TEST_F(DwgFontSearch, DevicesFifosAndFoldersAreNotRead) {
  std::string fifo = scratch.File("pipe.shp");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  std::filesystem::create_directories(scratch.File("folder.shx"));
  for (const std::string& name : {std::string("/dev/zero"), fifo, scratch.File("folder.shx")})
    EXPECT_EQ(dwg_readfont(name.c_str(), nullptr, 1, nullptr), -2) << name;
}

TEST_F(DwgFontSearch, DrawingChainKeepsOneRecordPerNameAndLinksStyles) {
  Copy("ISO3098B.SHX", scratch.File("path/ISO3098B.SHX"));
  DwgDrawing* d = static_cast<DwgDrawing*>(std::calloc(1, sizeof(DwgDrawing)));
  d->tables = static_cast<DwgTable*>(std::calloc(DWG_TBL_COUNT, sizeof(DwgTable)));
  DwgTable& styles = d->tables[DWG_TBL_STYLE];
  styles.count = 2;
  auto* recs = static_cast<DwgStyleRec*>(std::calloc(2, sizeof(DwgStyleRec)));
  styles.records = recs;
  // Folder, letter case and extension all differ from the chain's name "ISO3098B", yet the style
  // must be linked, so only the bare name counts, without regard to case.
  recs[0].fontFile = strdup("c:\\fonts\\iso3098b.shx");
  recs[1].fontFile = strdup("romans");
  ASSERT_EQ(dwg_readfont("ISO3098B.SHX", nullptr, 0, d), 0);
  DwgFont* first = d->fonts;
  ASSERT_NE(first, nullptr);
  EXPECT_STREQ(first->name, "ISO3098B");
  EXPECT_EQ(recs[0].font, first);
  EXPECT_EQ(recs[1].font, nullptr);
  // The same font under another spelling replaces the first record. From here on first may point
  // to released memory, so the checks compare with d->fonts, and the style must have been linked
  // again.
  ASSERT_EQ(dwg_readfont(scratch.File("path/iso3098b.shx").c_str(), nullptr, 0, d), 0);
  ASSERT_NE(d->fonts, nullptr);
  EXPECT_EQ(d->fonts->next, nullptr);  // replaced, not added
  EXPECT_EQ(recs[0].font, d->fonts);
  ASSERT_EQ(dwg_readfont("ISO3098B.SHX", nullptr, 1, d), 0);  // read and released
  EXPECT_EQ(d->fonts->next, nullptr);
  dwg_freefilell(d);
}

}  // namespace
