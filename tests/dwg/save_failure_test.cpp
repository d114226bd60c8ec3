// Saves that fail while the file is being written: with the file-size limit of a child process
// set below what the save needs, at the start, in the middle and at the very last byte, the
// save reports the failure (status and error number) and the drawing saved before stays as it
// was, byte for byte, with no temporary file left beside it.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "dwg_testutil.h"
#include "dwgint.h"

namespace {

namespace fs = std::filesystem;

std::vector<unsigned char> ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), {});
}

// Adds `count` lines, each with its own coordinates.
void AddLines(DwgDrawing* d, int count) {
  for (int i = 0; i < count; ++i) {
    const double from[3] = {double(i), 0.5 * i, 0.0}, to[3] = {i + 1.0, 2.0 * i, 1.0};
    ASSERT_EQ(dwg_addline(nullptr, nullptr, from, to, nullptr, d), DWG_OK);
  }
}

// What a save in a child process limited to `limit` bytes per file returned.
struct ChildSave {
  int status = 0;
  int error = 0;
  bool ran = false;
};

// Saves the drawing to `path` in a forked child whose files may not grow past `limit` bytes
// (a write past it fails with EFBIG instead of raising SIGXFSZ).
ChildSave SaveLimited(DwgDrawing* d, const std::string& path, rlim_t limit) {
  ChildSave result;
  int pipeEnds[2];
  if (::pipe(pipeEnds) != 0) return result;
  pid_t pid = ::fork();
  if (pid == 0) {
    ::close(pipeEnds[0]);
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit rl{limit, limit};
    int out[2] = {-1, -1};
    if (::setrlimit(RLIMIT_FSIZE, &rl) == 0) {
      DwgErrno = 0;
      out[0] = dwg_savedwg(path.c_str(), d, 12);
      out[1] = DwgErrno;
    }
    bool sent = ::write(pipeEnds[1], out, sizeof out) == static_cast<ssize_t>(sizeof out);
    ::_exit(sent ? 0 : 1);
  }
  ::close(pipeEnds[1]);
  int got[2] = {0, 0};
  bool read = pid > 0 && ::read(pipeEnds[0], got, sizeof got) == static_cast<ssize_t>(sizeof got);
  ::close(pipeEnds[0]);
  int wstatus = 0;
  if (pid > 0) ::waitpid(pid, &wstatus, 0);
  result.ran = read && got[0] != -1 && WIFEXITED(wstatus) && WEXITSTATUS(wstatus) == 0;
  result.status = got[0];
  result.error = got[1];
  return result;
}

TEST(DwgSaveFailure, AWriteThatFailsKeepsTheOldDrawing) {
  DwgDrawing* d = dwg_newdwg(nullptr);
  ASSERT_NE(d, nullptr);
  AddLines(d, 50);
  dwgtest::ScratchDir dir;
  std::string path = dir.File("keep.dwg");
  ASSERT_EQ(dwg_savedwg(path.c_str(), d, 12), DWG_OK);
  const std::vector<unsigned char> old = ReadAll(path);

  // The grown drawing's full size, from a save that may write freely.
  AddLines(d, 2000);
  std::string probe = dir.File("probe.dwg");
  ASSERT_EQ(dwg_savedwg(probe.c_str(), d, 12), DWG_OK);
  const rlim_t size = fs::file_size(probe);
  fs::remove(probe);
  ASSERT_GT(size, 2 * old.size());

  struct Case {
    const char* where;
    rlim_t limit;
  };
  const Case cases[] = {
      {"in the header image", 1000},
      {"in the entity section", size / 2},
      {"at the last byte", size - 1},
  };
  for (const Case& c : cases) {
    ChildSave s = SaveLimited(d, path, c.limit);
    ASSERT_TRUE(s.ran) << c.where;
    EXPECT_EQ(s.status, DWG_FAIL) << c.where;
    EXPECT_EQ(s.error, DWG_E_WRITE) << c.where;
    EXPECT_EQ(ReadAll(path), old) << c.where;
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path), fs::directory_iterator{}), 1) << c.where;
  }
  // The limit at the file's full size is no failure: the cases above fail for the limit alone.
  ChildSave s = SaveLimited(d, path, size);
  ASSERT_TRUE(s.ran);
  EXPECT_EQ(s.status, DWG_OK);
  EXPECT_EQ(fs::file_size(path), size);
  dwg_freefilell(d);
}

}  // namespace
