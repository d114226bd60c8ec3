// The Corvane stand-in end to end: cvhost loads libdwgkit.so, runs a script of library calls
// and reports the release hooks it received.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "dwg_testutil.h"

namespace {

// Writes the script to a scratch file, lets the shell run cvhost on it and returns what the host
// printed on standard output. The exit status is dropped, so a caller learns of a failure from the
// text alone.
std::string RunHost(const std::string& script) {
  dwgtest::ScratchDir dir;
  // The temporary stream is closed at the end of this statement, so the script is complete on disk
  // before the host starts.
  std::ofstream(dir.File("s.txt")) << script;
  std::string cmd = std::string(HX_BINARY_DIR) + "/out/cvhost --srchpath /fonts " + dir.File("s.txt");
  std::string out;
  FILE* p = popen(cmd.c_str(), "r");
  // An empty result makes the searches of the caller fail.
  if (!p) return out;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  pclose(p);
  return out;
}

TEST(DwgCvhost, OpenListVariablesAndHooks) {
  std::string data = dwgtest::DataDir();
  if (data.empty()) GTEST_SKIP() << "sample data absent";
  // The order matters: 65537 is 0x10001, so a value cut to 16 bits would arrive as 1 instead of
  // being refused, and the hooks are asked for only after the free.
  std::string out = RunHost("open " + data + "/ac1009/entity_polyline_PL1.DWG\n" +
                            "list\n"
                            "getvar LUNITS\n"
                            "setvar LUNITS 65537\n"
                            "setvar LUNITS 3\n"
                            "getvar LUNITS\n"
                            "setvar TABMODE 1\n"
                            "getvar TABMODE\n"
                            "getvar ACADVER\n"
                            "slot drawing\n"
                            "slot entities\n"
                            "free\n"
                            "hooks\n"
                            "open /no/such/file.dwg\n"
                            "new\n"
                            "save /no/such/folder/out.dwg\n");
  EXPECT_NE(out.find("open ok status 0"), std::string::npos) << out;
  EXPECT_NE(out.find("entities 14"), std::string::npos) << out;
  EXPECT_NE(out.find("setvar LUNITS failed"), std::string::npos) << out;
  EXPECT_NE(out.find("getvar LUNITS = 3"), std::string::npos) << out;
  EXPECT_NE(out.find("getvar TABMODE = 1"), std::string::npos) << out;
  EXPECT_NE(out.find("getvar ACADVER = \"13\""), std::string::npos) << out;
  // The 14 equals the entity count found above.
  EXPECT_NE(out.find("hooks 14 1 1"), std::string::npos) << out;
  // Both lines are one search text, so the error must directly follow the failed open.
  EXPECT_NE(out.find("open failed status -3\nDwgErrno 501: no file name, or the file cannot be opened\n"),
            std::string::npos) << out;
  EXPECT_NE(out.find("save -5001\nDwgErrno 502: the output file cannot be created\n"), std::string::npos) << out;
}

}  // namespace
