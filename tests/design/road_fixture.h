// The road-design commands run in-process in the stand-in host: messages loaded, options at
// their defaults, no surfaces, dialogs off unless a test loads the dialog files, and the
// entity makers of the entity readers' fixture.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../addin/omx_fixture.h"
#include "ormesa/alignment.h"
#include "ormesa/entity_lists.h"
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
    // Calls f(list) for every entity of the drawing in order (VERTEX and SEQEND included).
    template <class F>
    static void ForEachEntity(F f) {
        hst_name e = {0, 0}, next = {0, 0};
        if (hst_entnext(nullptr, e) != RTNORM) return;
        for (;;) {
            hst_resbuf* list = hst_entget(e);
            f(list);
            hst_relrb(list);
            if (hst_entnext(e, next) != RTNORM) return;
            e[0] = next[0], e[1] = next[1];
        }
    }
    // The vertices of the polylines of the drawing whose group 70 has all of `bits`.
    static std::vector<std::vector<Pt>> PolylineVertices(int bits = 0) {
        std::vector<std::vector<Pt>> out;
        bool taking = false;
        ForEachEntity([&](const hst_resbuf* list) {
            const std::string type = TextGroup(list, 0);
            if (type == "POLYLINE") {
                taking = (ShortGroup(list, 70, 0) & bits) == bits;
                if (taking) out.emplace_back();
            } else if (type == "VERTEX" && taking) {
                const double* p = PointGroup(list, 10);
                out.back().push_back({p[0], p[1], p[2]});
            }
        });
        return out;
    }
    // ReadAlignment over the whole drawing.
    static int ReadWholeDrawing() {
        hst_name set = {0, 0};
        EXPECT_EQ(hst_ssget("X", nullptr, nullptr, nullptr, set), RTNORM);
        int32_t n = 0;
        hst_sslength(set, &n);
        const int r = ReadAlignment(set, n);
        hst_ssfree(set);
        return r;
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
