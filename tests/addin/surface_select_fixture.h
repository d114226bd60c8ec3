// A test of the surface store in the stand-in host: messages loaded, options at their
// defaults, no surfaces, and a scratch folder of its own (removed afterwards).
#pragma once
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "hxad_test.h"
#include "ormesa/breaks.h"
#include "ormesa/messages.h"
#include "ormesa/options.h"
#include "ormesa/surface.h"

class SurfaceStoreTest : public ::testing::Test {
protected:
    // The scratch folder of the test program.
    static std::string Scratch(const char* name) {
        return std::string(HX_BINARY_DIR) + "/" + name + "_" + std::to_string(::getpid());
    }
    explicit SurfaceStoreTest(std::string folder = std::string()) : folder_(std::move(folder)) {}
    void SetUp() override {
        hxtest::Host::Reset();
        ASSERT_EQ(LoadMessageFile(HX_BINARY_DIR "/out/msgfile.olb"), 1);
        ResetOptions();
        FreeAllSurfaces();
        if (!folder_.empty()) std::system(("mkdir -p " + folder_).c_str());
    }
    void TearDown() override {
        FreeAllSurfaces();
        FreeBreakStore();
        FreeMessages();
        hxtest::Host::Reset();
        if (!folder_.empty()) std::system(("rm -rf " + folder_).c_str());
    }

private:
    std::string folder_;
};
