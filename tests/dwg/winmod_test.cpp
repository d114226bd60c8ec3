// Windows module services of the host stand-in: module and function lookup without loading,
// the test hook that makes modules absent, and the folder search.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>

#include "corvane.h"
#include "dwg_testutil.h"
#include "host/winmod.h"

// This test program stands for the host: the library finds this function in the main program.
extern "C" __attribute__((visibility("default"))) int cvx_getvar(const char* name, DwgResbuf* rb) {
  if (!name || !rb || std::strcmp(name, "SRCHPATH") != 0) return DWG_FAIL;
  rb->code = DWG_RTSTR;
  rb->value.text = strdup("");
  return DWG_OK;
}

namespace {

TEST(DwgWinmod, MainProgramAndItsExport) {
  winmod::Reset();
  HMODULE exe = GetModuleHandleA("CVAD.EXE");
  ASSERT_NE(exe, nullptr);
  auto fn = reinterpret_cast<CvxGetvarFn>(GetProcAddress(exe, "cvx_getvar"));
  ASSERT_NE(fn, nullptr);
  DwgResbuf rb{};
  EXPECT_EQ(fn("SRCHPATH", &rb), DWG_OK);
  std::free(rb.value.text);
  EXPECT_EQ(GetProcAddress(exe, "no_such_function"), nullptr);
  winmod::SetAbsent("cvad.exe", true);
  EXPECT_EQ(GetModuleHandleA("cvad.exe"), nullptr);
  winmod::SetAbsent("cvad.exe", false);
  EXPECT_NE(GetModuleHandleA("cvad.exe"), nullptr);
}

TEST(DwgWinmod, ModulesAreNeverLoadedByALookup) {
  winmod::Reset();
  EXPECT_EQ(GetModuleHandleA("gfx.dll"), nullptr);  // libcvgfx.so is not loaded here
  EXPECT_EQ(GetModuleHandleA("nosuch.dll"), nullptr);
  EXPECT_EQ(GetProcAddress(nullptr, "x"), nullptr);
}

TEST(DwgWinmod, SearchPathOverFolders) {
  winmod::Reset();
  dwgtest::ScratchDir dir;
  std::filesystem::create_directories(dir.path / "b");
  std::ofstream(dir.path / "b" / "Romans.shx") << "x";
  std::string path = dir.File("a") + ";" + dir.File("b");
  char out[512];
  char* part = nullptr;
  unsigned long n = SearchPathA(path.c_str(), "romans", ".shx", sizeof out, out, &part);
  ASSERT_GT(n, 0u);
  EXPECT_EQ(std::string(out), std::filesystem::canonical(dir.path / "b" / "Romans.shx").string());
  EXPECT_STREQ(part, "Romans.shx");
  EXPECT_EQ(SearchPathA(path.c_str(), "romans.shp", nullptr, sizeof out, out, nullptr), 0u);
  EXPECT_EQ(SearchPathA(path.c_str(), "romans.shx", nullptr, 4, out, nullptr), n + 1);
  EXPECT_EQ(SearchPathA(nullptr, "romans.shx", nullptr, sizeof out, out, nullptr), 0u);
  winmod::SetDefaultSearchPath(dir.File("b"));
  EXPECT_EQ(SearchPathA(nullptr, "ROMANS.SHX", nullptr, sizeof out, out, nullptr), n);
  winmod::Reset();
}

}  // namespace
