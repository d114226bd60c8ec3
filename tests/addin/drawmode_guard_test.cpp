// Draw mode question, the drawing-variable guard, window records, bulged edges (checked
// against the arc's circle) and the dialogs on/off command.
#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>
#include <string>

#include "db_store.h"
#include "hxad_test.h"
#include "ormesa/dialogs.h"
#include "ormesa/drawmode.h"
#include "ormesa/messages.h"
#include "ormesa/options.h"

namespace {

// Resets the host, the messages and the options before each test. It does not unload dialog files,
// and tests that count drawn vectors note the size of the history first and check only the growth.
struct DrawModeFixture : ::testing::Test {
    void SetUp() override {
        hxtest::Host::Reset();
        LoadMessageFile((std::string(HX_BINARY_DIR) + "/out/msgfile.olb").c_str());
        ResetOptions();
    }
};

// The host gives values as text. stoi throws when there is no leading number, so this serves
// integer variables only.
int Var(const char* name) { return std::stoi(hxtest::Host::Variable(name)); }

// The value travels as a short, so it must fit in 16 bits.
void Set(const char* name, int value) {
    hst_resbuf node{};
    node.restype = RTSHORT;
    node.resval.rint = static_cast<int16_t>(value);
    ASSERT_EQ(hst_setvar(name, &node), RTNORM) << name;
}

// Returns a reference, so each call sees the vectors drawn since the last one.
const std::vector<hxdb::TempVector>& Drawn() { return hxdb::Vectors().history; }

}  // namespace

// The returned status tells how the prompt ended, while the choice itself arrives in the global
// DrawMode. An empty answer gives RTNONE yet still selects vectors, and a cancel selects drawing
// nothing.
TEST_F(DrawModeFixture, AskDrawModeAnswers) {
    struct Case {
        std::vector<std::string> answers;
        int status;
        int mode;
    } cases[] = {
        {{""}, RTNONE, DRAW_VECTORS},  {{"v"}, RTNORM, DRAW_VECTORS},
        {{"e"}, RTNORM, DRAW_ENTITIES}, {{"n"}, RTNORM, DRAW_NOTHING},
        {{"^C"}, RTCAN, DRAW_NOTHING},  {{"r", "r", "e"}, RTNORM, DRAW_ENTITIES},
    };
    for (const Case& c : cases) {
        hxtest::Host::Reset();
        hxtest::Host::Feed(c.answers);
        // Overwritten before each question so that the mode left by the previous case cannot pass
        // for this one's answer.
        DrawMode = 7;
        const uint64_t clears = hxdb::Vectors().clears;
        EXPECT_EQ(AskDrawMode(), c.status) << c.answers[0];
        EXPECT_EQ(DrawMode, c.mode) << c.answers[0];
        // Each answer but the last is a redraw: "r", "r", "e" is three answers and two clears, a
        // single answer none.
        EXPECT_EQ(hxdb::Vectors().clears - clears, c.answers.size() - 1) << "one redraw per Redraw";
    }
}

// Checks the three ways out of a guarded scope: its normal end, an exception and an early return.
TEST_F(DrawModeFixture, GuardRestoresEveryVariable) {
    // These values differ from the ones the guard sets, such as EXPERT 2 against 5 and OSMODE 33
    // against 0, so a variable that was not restored shows up.
    auto prepare = [] {
        Set("CMDECHO", 1);
        Set("CECOLOR", 5);
        Set("EXPERT", 2);
        Set("HIGHLIGHT", 1);
        Set("OSMODE", 33);
    };
    auto expectRestored = [] {
        EXPECT_EQ(Var("CMDECHO"), 1);
        EXPECT_EQ(Var("CECOLOR"), 5);
        EXPECT_EQ(Var("EXPERT"), 2);
        EXPECT_EQ(Var("HIGHLIGHT"), 1);
        EXPECT_EQ(Var("OSMODE"), 33);
    };
    prepare();
    {
        DrawingVariableGuard guard;
        EXPECT_EQ(SavedCeColor, 5);
        EXPECT_EQ(Var("CMDECHO"), 0);
        EXPECT_EQ(Var("OSMODE"), 0);
        EXPECT_EQ(Var("HIGHLIGHT"), 0);
        EXPECT_EQ(Var("EXPERT"), 5);
        // The colour is changed inside each guarded scope, so that restoring CECOLOR has something
        // to undo.
        SetCeColor(3);
        EXPECT_EQ(Var("CECOLOR"), 3);
    }
    expectRestored();
    // A command that fails half-way (here by an exception) still puts everything back.
    prepare();
    // Unwinding destroys the guard before the handler is entered, so the variables are already
    // back when they are checked.
    try {
        DrawingVariableGuard guard;
        SetCeColor(9);
        throw std::runtime_error("failed");
    } catch (const std::runtime_error&) {
    }
    expectRestored();
    // A command cancelled at a prompt returns early with the guard in scope.
    prepare();
    hxtest::Host::Feed({"^C"});
    auto cancelled = [] {
        DrawingVariableGuard guard;
        SetCeColor(4);
        // The prompt is answered while the guard is still alive; its destructor runs after the
        // result is computed and before the caller goes on.
        return AskDrawMode() == RTCAN;
    };
    EXPECT_TRUE(cancelled());
    expectRestored();
}

TEST_F(DrawModeFixture, WindowRecordCorners) {
    WindowRecord w{};
    w.corner[0][2] = 7;
    // The points are the lower right and upper left corners. The record must sort x into 2..5 and
    // y into 1..4, then go counter-clockwise from the lower left, whichever point came first.
    const double a[3] = {5, 1, 0}, b[3] = {2, 4, 0};
    SetWindowRecord(a, b, w, 1);
    const double want[4][2] = {{2, 1}, {5, 1}, {5, 4}, {2, 4}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(w.corner[i][0], want[i][0]);
        EXPECT_EQ(w.corner[i][1], want[i][1]);
    }
    // Only x and y are written; the z of 0 in the given point does not replace the 7.
    EXPECT_EQ(w.corner[0][2], 7);
    EXPECT_EQ(w.mode, 1);
    const size_t before = Drawn().size();
    DrawWindowRect(w);
    ASSERT_EQ(Drawn().size() - before, 4u);
    // The fourth edge closes the rectangle, from corner 3 (2, 4) back to corner 0 (2, 1).
    EXPECT_EQ(Drawn()[before + 3].from[0], 2);
    EXPECT_EQ(Drawn()[before + 3].to[1], 1);
    EXPECT_EQ(Drawn()[before].color, 1);
    EXPECT_EQ(Drawn()[before].highlight, 1);
}

// The third value of a start point is the bulge of the edge, not a height. The test works out the
// circle on its own and compares the drawn pieces with it.
TEST_F(DrawModeFixture, BulgedEdgesLieOnTheirCircle) {
    struct Case {
        double start[3], end[2];
        size_t pieces;
    } cases[] = {
        {{0, 0, 1}, {2, 0}, 32},         // half circle
        {{1, 1, 0.3}, {4, 5}, 32},
        {{1, 1, -2.5}, {-3, 2}, 32},     // clockwise, more than half a circle
        {{0, 0, 0}, {3, 4}, 1},          // straight
    };
    for (const Case& c : cases) {
        const size_t before = Drawn().size();
        DrawBulgeEdge(c.start, c.end, 3, 0);
        ASSERT_EQ(Drawn().size() - before, c.pieces);
        const double b = c.start[2];
        const double dx = c.end[0] - c.start[0], dy = c.end[1] - c.start[1];
        const double chord = std::hypot(dx, dy);
        // The ends are compared exactly, so rounding along the arc must not move them off the
        // given points.
        EXPECT_EQ(Drawn()[before].from[0], c.start[0]);
        EXPECT_EQ(Drawn().back().to[1], c.end[1]);
        if (b == 0) continue;
        // The arc bulges to the right of start -> end for a positive bulge (counter-clockwise).
        const double rx = dy / chord, ry = -dx / chord;
        // s is the signed height of the arc over its chord, r the radius, and k the centre's
        // offset from the chord's middle along (rx, ry). For the half circle the chord is 2 and b
        // is 1, so s = 1, r = 2 * 2 / 4 = 1 and k = 0: the centre is (1, 0).
        const double s = b * chord / 2, r = chord * (1 + b * b) / (4 * std::fabs(b));
        const double k = s - (b > 0 ? r : -r);
        const double cx = (c.start[0] + c.end[0]) / 2 + k * rx, cy = (c.start[1] + c.end[1]) / 2 + k * ry;
        for (size_t i = before; i < Drawn().size(); ++i) {
            EXPECT_NEAR(std::hypot(Drawn()[i].to[0] - cx, Drawn()[i].to[1] - cy), r, 1e-9 * r);
            // The bulge must not leak into the z of the drawn pieces.
            EXPECT_EQ(Drawn()[i].to[2], 0);
            EXPECT_EQ(Drawn()[i].color, 3);
        }
        // The piece in the middle passes the arc's midpoint, on the bulge's side.
        const auto& mid = Drawn()[before + c.pieces / 2];
        // With 32 equal pieces, piece 16 starts exactly half way along the arc; for the half
        // circle that is (1, -1).
        EXPECT_NEAR(mid.from[0], (c.start[0] + c.end[0]) / 2 + s * rx, 1e-9);
        EXPECT_NEAR(mid.from[1], (c.start[1] + c.end[1]) / 2 + s * ry, 1e-9);
    }
    // Colour -1: drawn in colour 1, each piece followed by a mark of zero length.
    const size_t before = Drawn().size();
    const double st[3] = {0, 0, 1}, en[3] = {2, 0, 0};
    DrawBulgeEdge(st, en, -1, 1);
    // 32 pieces with one mark each make 64 vectors, and the first mark is at offset 1.
    ASSERT_EQ(Drawn().size() - before, 64u);
    EXPECT_EQ(Drawn()[before + 1].from[0], Drawn()[before + 1].to[0]);
    EXPECT_EQ(Drawn()[before + 1].color, 1);
    EXPECT_EQ(Drawn()[before + 1].highlight, 1);
}

// Starts with the two switches in opposite states, so that flipping each one differs from setting
// both to the same value. The second call must bring back the start state and unload both files.
TEST_F(DrawModeFixture, ToggleDialogsSwitchesBothFiles) {
    UnloadDialogFiles();
    DialogsOn = 0;
    Set("FILEDIA", 1);
    EXPECT_EQ(ToggleDialogs(), RTNORM) << hxtest::Host::Transcript();
    EXPECT_EQ(Var("FILEDIA"), 0);  // each follows its own state
    EXPECT_EQ(DialogsOn, 1);
    EXPECT_TRUE(DialogFileLoaded(0));
    EXPECT_TRUE(DialogFileLoaded(1));
    EXPECT_NE(hxtest::Host::Transcript().find(GetMsg(615)), std::string::npos);
    EXPECT_EQ(ToggleDialogs(), RTNORM);
    EXPECT_EQ(Var("FILEDIA"), 1);
    EXPECT_EQ(DialogsOn, 0);
    EXPECT_FALSE(DialogFileLoaded(0));
    EXPECT_FALSE(DialogFileLoaded(1));
    // Turning off has its own message, so the one left in the transcript by the first call cannot
    // satisfy this search.
    EXPECT_NE(hxtest::Host::Transcript().find(GetMsg(614)), std::string::npos);
    EXPECT_EQ(Var("CMDECHO"), 1);  // the guard's variables are back
}
