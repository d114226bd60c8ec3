// The add-on loaded into a fresh host whose current folder (the drawing's folder, first
// on the search path) is a scratch folder of the test, removed afterwards.
#pragma once
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "host/hst.h"
#include "hxad_test.h"

class LoadedAddin : public ::testing::Test {
protected:
    explicit LoadedAddin(int filedia = 0) : filedia_(filedia) {}
    void SetUp() override {
        folder_ = std::string(HX_BINARY_DIR) + "/addin_" + std::to_string(::getpid());
        std::system(("mkdir -p " + folder_).c_str());
        ASSERT_NE(::getcwd(cwd_, sizeof cwd_), nullptr);
        ASSERT_EQ(::chdir(folder_.c_str()), 0);
        hxtest::Host::Reset();
        hxtest::Host::Command("(setvar \"FILEDIA\" " + std::to_string(filedia_) + ")");
        ASSERT_EQ(hxtest::Host::LoadApplication(HX_BINARY_DIR "/out/libormesa.so"), RTNORM)
            << hxtest::Host::Transcript();
    }
    void TearDown() override {
        hxtest::Host::Reset();
        if (::chdir(cwd_) == 0) std::system(("rm -rf " + folder_).c_str());
    }
    std::string folder_;

private:
    int filedia_;
    char cwd_[4096] = "";
};
