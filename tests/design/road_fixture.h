// The road-design commands run in-process in the stand-in host: messages loaded, options at
// their defaults, no surfaces, dialogs off unless a test loads the dialog files, and the
// entity makers of the entity readers' fixture.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../addin/omx_fixture.h"
#include "hxdialog_runs.h"
#include "ormesa/dialogs.h"

class RoadTest : public OmxTest {
public:
    void SetUp() override {
        OmxTest::SetUp();
        ResetDialogState();
        oem = 0;
    }
    void TearDown() override {
        UnloadDialogFiles();
        ResetDialogState();
        OmxTest::TearDown();
    }
    static void DialogsOnWithFiles() {
        ASSERT_TRUE(LoadDialogFiles());
        DialogsOn = 1;
    }
    static bool Said(const std::string& text) {
        return hxtest::Host::Transcript().find(text) != std::string::npos;
    }
    // The last run of the dialog `key`, or null.
    static const hxdialog::DialogRun* LastRun(const std::string& key) {
        const hxdialog::DialogRun* found = nullptr;
        for (const auto& run : hxdialog::Runs())
            if (run.key == key) found = &run;
        return found;
    }
    static std::string TileValue(const std::vector<hxdialog::TileState>& tiles, const char* key) {
        const hxdialog::TileState* t = hxdialog::FindTile(tiles, key);
        return t ? t->value : "(no tile)";
    }
    static int TileMode(const std::vector<hxdialog::TileState>& tiles, const char* key) {
        const hxdialog::TileState* t = hxdialog::FindTile(tiles, key);
        return t ? t->mode : -1;
    }
};
