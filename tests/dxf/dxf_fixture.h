// Fixture of the DXF module's tests: a fresh host per test, a drawing with an entity of every
// kind the database holds (made with hst_entmake) and two block definitions, exports through the
// module's driver, and the independent readers (ezdxf, ogrinfo) run on the written files.
#pragma once
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "db_store.h"
#include "host/hst.h"
#include "hxad_test.h"
#include "hxlibs/hxwin.h"

// Output of a command (standard output), and whether it ran with status 0.
struct ShellRun {
    bool ok = false;
    std::string out;
};
inline ShellRun Shell(const std::string& command) {
    ShellRun r;
    std::FILE* p = ::popen(command.c_str(), "r");
    if (!p) return r;
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) r.out.append(buf, n);
    r.ok = ::pclose(p) == 0;
    return r;
}

inline bool HaveEzdxf() { return Shell("/usr/bin/python3 -c 'import ezdxf' 2>/dev/null").ok; }

// The oracle's facts, one line each, split in words.
using Facts = std::vector<std::vector<std::string>>;
Facts ReadWithEzdxf(const std::string& path);
// Facts whose first word is kind.
Facts Of(const Facts& facts, const std::string& kind);

inline std::string ReadFile(const std::string& path) {
    std::string s;
    if (std::FILE* f = std::fopen(path.c_str(), "rb")) {
        char buf[65536];
        size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) s.append(buf, n);
        std::fclose(f);
    }
    return s;
}

class Dxf : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // A folder of its own for the test's files.
    std::string Dir() const { return dir_; }
    hxdb::HostDrawing& Drawing() { return *hxdb::Current(); }
    // Makes an entity; fails the test when the host refuses it.
    void Make(hst_resbuf* list);
    // One entity of every kind, complex ones with their sub-entities; blocks "BOX" and "*D1".
    void MakeEveryKind();
    // A block definition holding the entities made by make (moved out of the entity list).
    void MakeBlock(const char* name, int16_t flags, void (*make)(Dxf&));
    int16_t Export(const std::string& path, int16_t mode = 0);

private:
    std::string dir_;
};
