// A thousand complete rolls, every frame they ask for painted: nothing a frame
// makes may outlive it, and the oracle must come out of each roll as it went in.
#include <gtest/gtest.h>

#include <stdint.h>
#include <stdio.h>
#include <wchar.h>

#include <string>
#include <vector>

#include "ui/paint_window.h"
#include "ui/ui_resources.h"
#include "die/model.h"
#include "die/view.h"
#include "oracle/history.h"
#include "oracle/outcome.h"
#include "oracle/roll.h"
#include "support/recording_gfx.h"
#include "support/recording_platform.h"

namespace {

const int ROLLS = 1000;
const int MIN_FRAMES = 20000;

struct ClientSize {
    int32_t w, h;
};
// The initial window, a full-HD one and the smallest the window allows.
const ClientSize kSizes[] = {{1004, 701}, {1920, 1017}, {844, 611}};

class Soak : public ::testing::Test {
protected:
    void SetUp() override {
        ResetOracleForTest();
        ResetGfxForTest(1004, 701);
        BuildDieModel();
        // Calls are counted, not kept: a thousand rolls make millions of them.
        recordingGfx.keepCalls = false;
        uiObjects = recordingGfx.Alive();
    }
    void TearDown() override { ResetGfxForTest(); }

    // Paints one frame as WM_PAINT does; returns what it left wrong, or "".
    std::string PaintFrame() {
        RecordingGfx& g = recordingGfx;
        const size_t madeBefore = g.objects.size() + g.prunedObjects;
        const int begunBefore = g.window->paintsBegun;
        ::PaintFrame(g.window, ComputeFrameLayout(g.window->width, g.window->height), oracleState,
                     PoseOf(oracleState), UiDieFonts());
        ++frames;
        const size_t made = g.objects.size() + g.prunedObjects - madeBefore;

        if (!g.faults.empty()) return g.faults.front();
        if (g.window->paintsBegun != begunBefore + 1 || g.window->paintsEnded != g.window->paintsBegun)
            return "BeginPaint and EndPaint do not pair";
        if (!g.AliveDCs().empty()) return "a device context outlived its frame";
        if (g.Alive() != uiObjects) return "objects beyond uiResources are alive after the frame";

        // The frame bitmap, and per painted face its brush, outline pen, clip
        // region and speckle pen: a frame that skipped faces would make fewer.
        const DieView view = ComputeDieView(oracleState.face, oracleState.rolling, oracleState.tick,
                                            g.window->width, g.window->height);
        size_t painted = 0;
        for (const Vec3& c : view.centres) painted += c.z > 0;
        if (painted < 9 || made != 1 + 4 * painted)
            return "made " + std::to_string(made) + " objects for " + std::to_string(painted) +
                   " painted faces";
        if (g.PruneReleased() != made) return "not every object of the frame was deleted";
        return "";
    }

    // Paints when the oracle's latest request was a repaint, as the window would.
    std::string PaintIfAsked() {
        const std::vector<PlatformCall>& calls = recordingPlatform.calls;
        if (calls.empty() || calls.back().op != OP_INVALIDATE) return "";
        return PaintFrame();
    }

    std::vector<GfxObject> uiObjects;
    int frames = 0;
};

// Values as the secure source might give them, with now and then one of the
// sixteen that must be drawn again.
std::vector<uint32_t> MakeDraws(std::vector<int>* faces) {
    std::vector<uint32_t> draws;
    uint32_t s = 12345;
    for (int i = 0; i < ROLLS; ++i) {
        if (i % 7 == 3) draws.push_back(4294967280u + (uint32_t)(i % 16));
        s = s * 1103515245u + 12345u;
        const uint32_t v = (s >> 1) + (uint32_t)i;  // below 2^32 - 16 for these seeds
        draws.push_back(v);
        faces->push_back((int)(v % 20u));
    }
    return draws;
}

int CountOps(const std::vector<PlatformCall>& calls, PlatformOp op) {
    int n = 0;
    for (const PlatformCall& c : calls) n += c.op == op;
    return n;
}

}  // namespace

TEST_F(Soak, ThousandRollsPaintEveryFrameAndLeaveNothingBehind) {
    std::vector<int> faces;
    recordingPlatform.draws = MakeDraws(&faces);
    std::vector<int> seen(FACE_COUNT, 0);

    for (int roll = 0; roll < ROLLS; ++roll) {
        SCOPED_TRACE("roll " + std::to_string(roll + 1));
        const ClientSize size = kSizes[roll % 3];
        recordingGfx.SetClientSize(size.w, size.h);
        const std::wstring question = roll % 5 == 0 ? L"" : L"Question " + std::to_wstring(roll + 1);
        recordingPlatform.questionText = question;

        StartRoll();
        ASSERT_EQ(1, oracleState.rolling);
        ASSERT_EQ(0, oracleState.tick);
        ASSERT_EQ(faces[(size_t)roll], oracleState.face);
        std::string fault = PaintIfAsked();
        ASSERT_EQ("", fault);
        for (int t = 1; t <= ROLL_TICKS; ++t) {
            // Space during a roll: ignored.
            if (t == 10) StartRoll();
            OnRollTimer();
            fault = PaintIfAsked();
            ASSERT_EQ("", fault) << "tick " << t;
        }

        ASSERT_EQ(0, oracleState.rolling);
        ASSERT_EQ(1, oracleState.hasResult);
        ASSERT_EQ(ROLL_TICKS, oracleState.tick);
        ASSERT_EQ(faces[(size_t)roll], oracleState.face);
        ASSERT_EQ(roll + 1 < HISTORY_CAPACITY ? roll + 1 : HISTORY_CAPACITY, rollHistory.count);
        wchar_t expected[HISTORY_LINE_CHARS];
        swprintf(expected, HISTORY_LINE_CHARS, L"%d - %ls   |   %ls", oracleState.face + 1,
                 kOutcomes[oracleState.face].label,
                 question.empty() ? L"An unspoken question" : question.c_str());
        ASSERT_STREQ(expected, rollHistory.entries[0]);

        const std::vector<PlatformCall>& calls = recordingPlatform.calls;
        ASSERT_EQ(1, CountOps(calls, OP_SET_TIMER));
        ASSERT_EQ(1, CountOps(calls, OP_KILL_TIMER));
        ASSERT_EQ(0, CountOps(calls, OP_MESSAGE_BOX));
        ASSERT_EQ(ROLL_TICKS + 1, CountOps(calls, OP_INVALIDATE));
        std::vector<uint64_t> enables;
        for (const PlatformCall& c : calls) {
            if (c.op == OP_ENABLE_WINDOW) enables.push_back(c.a);
        }
        ASSERT_EQ((std::vector<uint64_t>{0u, 1u}), enables) << "the button is disabled, then enabled";
        seen[(size_t)oracleState.face]++;
        // Keep the record to one roll; the draws go on where they were.
        recordingPlatform.calls.clear();
        recordingPlatform.rollingAtCall.clear();
    }

    EXPECT_EQ(recordingPlatform.draws.size(), recordingPlatform.nextDraw);
    EXPECT_GE(frames, MIN_FRAMES);
    EXPECT_EQ(ROLLS * (ROLL_TICKS + 1), frames);
    for (int f = 0; f < FACE_COUNT; ++f) EXPECT_GT(seen[(size_t)f], 0) << "face " << f + 1 << " never came";
    EXPECT_EQ(uiObjects, recordingGfx.Alive());
    EXPECT_TRUE(recordingGfx.faults.empty());
    RecordProperty("frames", frames);
    printf("soak: %d rolls, %d frames, %llu drawing calls, %llu objects made and deleted\n", ROLLS,
           frames, (unsigned long long)recordingGfx.callCount,
           (unsigned long long)recordingGfx.prunedObjects);
}
