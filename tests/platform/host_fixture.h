// A fresh stand-in host per test, with the toy application at hand.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "host/hst.h"
#include "hxad_test.h"

using hxtest::Host;

// Gives each test a freshly reset host and clears it again afterwards, because the host's state is
// static and shared by the whole process. Tests that use toy commands call LoadToy first.
class HostTest : public ::testing::Test {
protected:
    void SetUp() override { Host::Reset(); }
    void TearDown() override { Host::Reset(); }

    // A failed ASSERT returns from LoadToy only; the calling test carries on.
    static void LoadToy() { ASSERT_EQ(Host::LoadApplication(HX_TOYAPP), RTNORM); }
    static bool Contains(const std::string& text, const std::string& part) {
        return text.find(part) != std::string::npos;
    }
    static bool HasRecord(const std::string& kind, const std::string& part) {
        std::vector<std::string> texts = Host::RecordsOf(kind);
        return std::any_of(texts.begin(), texts.end(), [&](const std::string& t) { return Contains(t, part); });
    }
};
