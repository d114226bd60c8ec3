// A fixture that gives each test a new empty drawing with the default tables and header.
#pragma once
#include <gtest/gtest.h>

#include "dwgint.h"

namespace dwgtest {

class NewDrawing : public ::testing::Test {
 protected:
  DwgDrawing* d = nullptr;
  void SetUp() override {
    d = dwg_newdwg(nullptr);
    ASSERT_NE(d, nullptr);
  }
  void TearDown() override { dwg_freefilell(d); }
};

}  // namespace dwgtest
