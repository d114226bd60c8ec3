// Helpers of the DWG library tests: the sample folder, running the Python oracles, and a
// scratch folder per test.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "dwgkit.h"

namespace dwgtest {

// The shared sample folder, or "" when it is absent.
inline std::string DataDir() {
  std::string dir = HX_SHARED_DATA;
  return std::filesystem::is_directory(dir + "/dwg") ? dir + "/dwg" : "";
}

// Every R10/R12 sample drawing (the two sample folders and the drawings with DXF twins),
// sorted; empty when the data is absent.
inline std::vector<std::string> R12Samples() {
  std::vector<std::string> files;
  std::string dir = DataDir();
  if (dir.empty()) return files;
  for (const char* sub : {"/ac1006", "/ac1009"})
    for (const auto& e : std::filesystem::directory_iterator(dir + sub))
      if (e.path().extension() == ".DWG") files.push_back(e.path().string());
  files.push_back(dir + "/samples/r10_tmp_line.dwg");
  files.push_back(dir + "/samples/r11_entities-2d.dwg");
  std::sort(files.begin(), files.end());
  return files;
}

// True when /usr/bin/python3 can import every module named (space-separated).
inline bool HavePython(const std::string& modules) {
  std::string cmd = "/usr/bin/python3 -c 'import " + modules + "' >/dev/null 2>&1";
  return std::system(cmd.c_str()) == 0;
}

// Runs a Python program (given as text) with arguments; returns its standard output.
inline std::string RunPython(const std::string& program, const std::string& args = "") {
  std::string script = std::filesystem::temp_directory_path() /
                       ("dwgtest_" + std::to_string(::getpid()) + ".py");
  std::ofstream(script) << program;
  std::string out;
  FILE* p = popen(("/usr/bin/python3 " + script + " " + args).c_str(), "r");
  if (!p) return out;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  pclose(p);
  std::remove(script.c_str());
  return out;
}

// A fresh scratch folder for one test, removed at its end.
struct ScratchDir {
  std::filesystem::path path;
  ScratchDir() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    path = std::filesystem::temp_directory_path() /
           ("dwgtest_" + std::to_string(::getpid()) + "_" + info->name());
    std::filesystem::remove_all(path);
    std::filesystem::create_directories(path);
  }
  ~ScratchDir() { std::filesystem::remove_all(path); }
  std::string File(const std::string& name) const { return (path / name).string(); }
};

// The header variables a file stores (not the computed or session ones), one "NAME=value"
// line each: what a save must keep of the header.
inline std::string StoredHeaderText(DwgDrawing* d) {
  std::ostringstream out;
  out.precision(15);
  for (int i = 0; i < dwg_nvars; ++i) {
    const DwgSysvarRow& row = dwg_sysvar[i];
    if (row.storageClass != 0 || (row.flags & DWG_SV_COMPUTED) || row.offset >= 1725) continue;
    DwgResbuf rb{};
    if (dwg_getvar(row.name, &rb, d, nullptr, nullptr) != DWG_OK) continue;
    out << row.name << "=";
    if (rb.code == DWG_RTSTR) out << (rb.value.text ? rb.value.text : ""), std::free(rb.value.text);
    else if (rb.code == DWG_RTREAL || rb.code == DWG_RTANG) out << rb.value.realValue;
    else if (rb.code == DWG_RTSHORT) out << rb.value.shortValue;
    else if (rb.code == DWG_RTLONG) out << rb.value.longValue;
    else out << rb.value.point[0] << "," << rb.value.point[1] << "," << rb.value.point[2];
    out << "\n";
  }
  return out.str();
}

}  // namespace dwgtest
