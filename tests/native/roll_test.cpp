#include <gtest/gtest.h>

#include <string.h>
#include <wchar.h>

#include <string>
#include <vector>

#include "oracle/history.h"
#include "oracle/outcome.h"
#include "oracle/roll.h"
#include "support/recording_platform.h"

namespace {

// The record as the program starts with it, taken before main and so before any
// test, in whatever order they run, can change it.
const OracleState kStateAtLoad = oracleState;
const bool kQuestionEmptyAtLoad = rollQuestion[0] == L'\0';
const int32_t kHistoryCountAtLoad = rollHistory.count;

class RollCycle : public ::testing::Test {
protected:
    void SetUp() override { ResetOracleForTest(); }
    RecordingPlatform& rec = recordingPlatform;

    // n timer ticks, as WM_TIMER would deliver them.
    void Ticks(int n) {
        for (int i = 0; i < n; ++i) OnRollTimer();
    }
};

}  // namespace

// Face index 15 at rest, nothing rolling, no result, sound off, no ticks; and the
// reset that the other tests start from is that same record.
TEST(RollStart, InitialRecordIsTheWaitingState) {
    EXPECT_EQ(15, kStateAtLoad.face);
    EXPECT_EQ(0, kStateAtLoad.rolling);
    EXPECT_EQ(0, kStateAtLoad.hasResult);
    EXPECT_EQ(0, kStateAtLoad.soundOn);
    EXPECT_EQ(0, kStateAtLoad.tick);
    EXPECT_TRUE(kQuestionEmptyAtLoad);
    EXPECT_EQ(0, kHistoryCountAtLoad);
    ResetOracleForTest();
    EXPECT_EQ(0, memcmp(&kStateAtLoad, &oracleState, sizeof oracleState));
}

// Rejection keeps the remainder unbiased: only the 16 highest values are drawn again.
TEST_F(RollCycle, DrawnValuesAndRejection) {
    struct Case {
        std::vector<uint32_t> draws;
        int face;
        size_t drawsUsed;
    };
    const Case cases[] = {
        {{0u}, 0, 1},
        {{19u}, 19, 1},
        {{20u}, 0, 1},
        {{4294967279u}, 19, 1},
        {{4294967280u, 7u}, 7, 2},
        {{4294967295u, 4294967280u, 4294967279u}, 19, 3},
        {{4294967295u, 4294967295u, 4294967295u, 4294967295u, 41u}, 1, 5},
    };
    for (const Case& c : cases) {
        ResetOracleForTest();
        rec.draws = c.draws;
        StartRoll();
        EXPECT_EQ(c.face, oracleState.face) << c.draws.front();
        EXPECT_EQ(c.drawsUsed, rec.nextDraw) << c.draws.front();
        EXPECT_EQ((int)c.drawsUsed, rec.Count(OP_GEN_RANDOM));
        EXPECT_EQ(1, oracleState.rolling);
    }
}

TEST_F(RollCycle, StartRollCallsInOrder) {
    rec.draws = {4294967290u, 33u};
    rec.questionText = L"Will the bridge hold?";
    StartRoll();
    ASSERT_EQ(6u, rec.calls.size());
    EXPECT_EQ(OP_GEN_RANDOM, rec.calls[0].op);
    EXPECT_EQ(OP_GEN_RANDOM, rec.calls[1].op);
    EXPECT_EQ(OP_GET_WINDOW_TEXT, rec.calls[2].op);
    EXPECT_EQ(UI_QUESTION_EDIT, rec.calls[2].window);
    EXPECT_EQ(241u, rec.calls[2].a);
    EXPECT_EQ(OP_ENABLE_WINDOW, rec.calls[3].op);
    EXPECT_EQ(UI_ROLL_BUTTON, rec.calls[3].window);
    EXPECT_EQ(0u, rec.calls[3].a);
    EXPECT_EQ(OP_SET_TIMER, rec.calls[4].op);
    EXPECT_EQ(UI_MAIN_WINDOW, rec.calls[4].window);
    EXPECT_EQ(1u, rec.calls[4].a);
    EXPECT_EQ(45u, rec.calls[4].b);
    EXPECT_EQ(OP_INVALIDATE, rec.calls[5].op);
    EXPECT_EQ(UI_MAIN_WINDOW, rec.calls[5].window);
    EXPECT_EQ((uint64_t)UI_REPAINT_DIE_AND_ANSWER, rec.calls[5].a) << "the answer turns to rolling";
    // State is set before the button, timer and repaint see it.
    EXPECT_EQ(1, rec.rollingAtCall[3]);
    EXPECT_EQ(13, oracleState.face);
    EXPECT_EQ(0, oracleState.tick);
    EXPECT_STREQ(L"Will the bridge hold?", rollQuestion);
}

TEST_F(RollCycle, FailedDrawShowsBoxAndChangesNothing) {
    struct Case {
        const char* name;
        std::vector<uint32_t> draws;
        std::vector<long> statuses;
    };
    const Case cases[] = {
        {"first draw fails", {}, {-1073741823L}},
        {"fails after two rejected values", {4294967295u, 4294967281u, 0u}, {0, 0, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (int showing = 0; showing < 2; ++showing) {
            ResetOracleForTest();
            if (showing) {
                oracleState = OracleState{6, 0, 1, 1, 28};
                wcscpy(rollQuestion, L"earlier question");
            }
            const OracleState before = oracleState;
            rec.draws = c.draws;
            rec.statuses = c.statuses;
            rec.questionText = L"new question";
            StartRoll();

            ASSERT_EQ(1, rec.Count(OP_MESSAGE_BOX));
            const PlatformCall& box = rec.calls.back();
            EXPECT_EQ(OP_MESSAGE_BOX, box.op);
            EXPECT_EQ(UI_MAIN_WINDOW, box.window);
            EXPECT_EQ(L"The recording platform could not draw.", box.text);
            EXPECT_EQ(L"Oracle", box.title);
            EXPECT_EQ(0x10u, box.a);  // MB_OK | MB_ICONERROR
            EXPECT_EQ(c.statuses.size(), rec.calls.size() - 1) << "only draws before the box";
            EXPECT_EQ(0, memcmp(&before, &oracleState, sizeof before));
            EXPECT_STREQ(showing ? L"earlier question" : L"", rollQuestion);
            EXPECT_EQ(0, rec.Count(OP_INVALIDATE));
            EXPECT_EQ(0, rec.Count(OP_ENABLE_WINDOW));
            EXPECT_EQ(0, rec.Count(OP_SET_TIMER));
        }
    }
}

TEST_F(RollCycle, StartRollIgnoredWhileRolling) {
    rec.draws = {5u, 6u};
    StartRoll();
    OnRollTimer();
    const size_t calls = rec.calls.size();
    StartRoll();
    EXPECT_EQ(calls, rec.calls.size());
    EXPECT_EQ(5, oracleState.face);
    EXPECT_EQ(1, oracleState.tick);
}

TEST_F(RollCycle, CompletesOnTheTwentyEighthTickInOrder) {
    rec.draws = {16u};
    StartRoll();
    Ticks(27);
    EXPECT_EQ(1, oracleState.rolling);
    EXPECT_EQ(0, oracleState.hasResult);
    EXPECT_EQ(27, oracleState.tick);
    EXPECT_EQ(0, rec.Count(OP_KILL_TIMER));
    EXPECT_EQ(28, rec.Count(OP_INVALIDATE));  // start + ticks 1..27
    // Only the die moves between the start and the end: a tick asks for no more,
    // or Windows paints the frame over the controls and they flicker.
    int dieOnly = 0;
    for (const PlatformCall& call : rec.calls) {
        if (call.op == OP_INVALIDATE && call.a == (uint64_t)UI_REPAINT_DIE) dieOnly += 1;
    }
    EXPECT_EQ(27, dieOnly) << "ticks 1 to 27 repaint the die alone";

    const size_t first = rec.calls.size();
    OnRollTimer();
    ASSERT_EQ(first + 4, rec.calls.size());
    const PlatformCall* c = &rec.calls[first];
    EXPECT_EQ(OP_KILL_TIMER, c[0].op);
    EXPECT_EQ(UI_MAIN_WINDOW, c[0].window);
    EXPECT_EQ(1u, c[0].a);
    EXPECT_EQ(1, rec.rollingAtCall[first]) << "timer killed before the flags change";
    EXPECT_EQ(OP_ENABLE_WINDOW, c[1].op);
    EXPECT_EQ(UI_ROLL_BUTTON, c[1].window);
    EXPECT_EQ(1u, c[1].a);
    EXPECT_EQ(0, rec.rollingAtCall[first + 1]);
    EXPECT_EQ(OP_SET_WINDOW_TEXT, c[2].op);
    EXPECT_EQ(UI_HISTORY_EDIT, c[2].window);
    EXPECT_EQ(OP_INVALIDATE, c[3].op);
    EXPECT_EQ((uint64_t)UI_REPAINT_DIE_AND_ANSWER, c[3].a) << "the result's texts are shown";

    EXPECT_EQ(0, oracleState.rolling);
    EXPECT_EQ(1, oracleState.hasResult);
    EXPECT_EQ(28, oracleState.tick);
    EXPECT_EQ(16, oracleState.face);
    EXPECT_EQ(1, rollHistory.count);
}

// A timer message with no roll running (sent by another program, or left queued
// after the roll's KillTimer) must not tick: no completion, no history line, no
// beep, no repaint, no timer call.
TEST_F(RollCycle, StrayTimerWithoutARollDoesNothing) {
    struct Case {
        const char* name;
        OracleState state;
        int historyLines;
    };
    const Case cases[] = {
        {"waiting", {START_FACE, 0, 0, 0, 0}, 0},
        {"waiting, sound on, a tick before a beep", {START_FACE, 0, 0, 1, 5}, 0},
        {"showing a result", {6, 0, 1, 0, 28}, 1},
        {"showing a result, sound on, a tick before a beep", {6, 0, 1, 1, 23}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ResetOracleForTest();
        if (c.historyLines) {
            rec.draws = {(uint32_t)c.state.face};
            StartRoll();
            Ticks(28);
            ASSERT_EQ(1, rollHistory.count);
            rec.calls.clear();
        }
        oracleState = c.state;
        const RollHistory historyBefore = rollHistory;
        Ticks(3);
        EXPECT_EQ(0, memcmp(&c.state, &oracleState, sizeof oracleState));
        EXPECT_EQ(c.historyLines, rollHistory.count);
        EXPECT_EQ(0, memcmp(&historyBefore, &rollHistory, sizeof rollHistory));
        EXPECT_TRUE(rec.calls.empty()) << rec.calls.size() << " platform calls";
    }
    // The next real roll still runs its full 28 ticks.
    rec.draws = {2u};
    StartRoll();
    Ticks(27);
    EXPECT_EQ(1, oracleState.rolling);
    OnRollTimer();
    EXPECT_EQ(0, oracleState.rolling);
    EXPECT_EQ(2, rollHistory.count);
}

TEST_F(RollCycle, BeepsOnlyOnTicksSixTwelveEighteenTwentyFour) {
    // Sound toggled before tick `on` (0: from the start) and off before tick `off` (99: never).
    struct Case {
        const char* name;
        int on, off;
        std::vector<int> beepTicks;
    };
    const Case cases[] = {
        {"sound on all roll", 0, 99, {6, 12, 18, 24}},
        {"switched on between 18 and 24", 19, 99, {24}},
        {"switched off before 6", 0, 5, {}},
        {"switched on at tick 24 itself", 24, 99, {24}},
        {"on, off after 12", 0, 13, {6, 12}},
        {"never on", 99, 99, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ResetOracleForTest();
        rec.draws = {3u};
        if (c.on == 0) ToggleSound();
        StartRoll();
        std::vector<int> beeps;
        for (int t = 1; t <= 28; ++t) {
            if (t == c.on) ToggleSound();
            if (t == c.off) ToggleSound();
            int before = rec.Count(OP_MESSAGE_BEEP);
            OnRollTimer();
            if (rec.Count(OP_MESSAGE_BEEP) != before) beeps.push_back(t);
        }
        EXPECT_EQ(c.beepTicks, beeps);
        for (const PlatformCall& call : rec.calls) {
            if (call.op == OP_MESSAGE_BEEP) {
                EXPECT_EQ(0u, call.a);
            }
        }
        EXPECT_EQ(0, oracleState.rolling);
    }
}

TEST_F(RollCycle, QuestionCapturedAtStartNotAtEnd) {
    rec.draws = {8u, 9u};
    rec.questionText = L"Is the door locked?";
    StartRoll();
    rec.questionText = L"typed during the roll";
    Ticks(28);
    EXPECT_EQ(L"9 - Maybe, but...   |   Is the door locked?", std::wstring(rollHistory.entries[0]));
    // Unchanged box: the next roll carries what the box holds then.
    StartRoll();
    Ticks(28);
    EXPECT_EQ(L"10 - Maybe   |   typed during the roll", std::wstring(rollHistory.entries[0]));
}

TEST_F(RollCycle, ToggleSoundFlipsCaptionWithoutRepaint) {
    ToggleSound();
    EXPECT_EQ(1, oracleState.soundOn);
    ToggleSound();
    EXPECT_EQ(0, oracleState.soundOn);
    oracleState.soundOn = 7;  // anything but 0 counts as on
    ToggleSound();
    EXPECT_EQ(0, oracleState.soundOn);
    ASSERT_EQ(3u, rec.calls.size());
    const wchar_t* captions[3] = {L"Sound: On", L"Sound: Off", L"Sound: Off"};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(OP_SET_WINDOW_TEXT, rec.calls[i].op);
        EXPECT_EQ(UI_SOUND_BUTTON, rec.calls[i].window);
        EXPECT_EQ(captions[i], rec.calls[i].text);
    }
    EXPECT_EQ(0, rec.Count(OP_INVALIDATE));
}

// A page that comes back while its roll tumbled completes that roll at once,
// with the face it drew and the question it captured: one history line, the
// completion's calls in their order, no beep of its own; with no roll running
// it does nothing.
TEST_F(RollCycle, FinishRollCompletesTheRunningRollAtOnce) {
    rec.draws = {13u};
    rec.questionText = L"Is the tide out?";
    oracleState.soundOn = 1;
    StartRoll();
    Ticks(7);  // one beep, on tick 6
    rec.questionText = L"typed later";
    const size_t first = rec.calls.size();
    FinishRoll();
    ASSERT_EQ(first + 4, rec.calls.size());
    const PlatformOp order[4] = {OP_KILL_TIMER, OP_ENABLE_WINDOW, OP_SET_WINDOW_TEXT, OP_INVALIDATE};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(order[i], rec.calls[first + i].op) << i;
    EXPECT_EQ(1, rec.Count(OP_MESSAGE_BEEP));
    EXPECT_EQ(0, oracleState.rolling);
    EXPECT_EQ(1, oracleState.hasResult);
    EXPECT_EQ(ROLL_TICKS, oracleState.tick);
    EXPECT_EQ(13, oracleState.face);
    ASSERT_EQ(1, rollHistory.count);
    EXPECT_EQ(L"14 - Yes   |   Is the tide out?", std::wstring(rollHistory.entries[0]));

    const size_t after = rec.calls.size();
    FinishRoll();
    EXPECT_EQ(after, rec.calls.size());
    EXPECT_EQ(1, rollHistory.count);
}

// Rolls put back oldest first give the history box, the lines and the result
// that the same rolls give when rolled: the line's number, label and question
// come from the face and question alone. A face outside 0 to 19 and a restore
// during a roll are refused.
TEST_F(RollCycle, RestoredRollsShowAsTheyWereRolled) {
    struct Roll {
        uint32_t draw;
        const wchar_t* question;
    };
    const Roll rolls[] = {{0u, L""}, {19u, L"A question of %s and %d"}, {8u, L"   "}, {16u, L"Will the bridge hold?"}};
    for (const Roll& r : rolls) {
        rec.draws = {r.draw};
        rec.nextDraw = 0;
        rec.questionText = r.question;
        StartRoll();
        Ticks(ROLL_TICKS);
    }
    const RollHistory rolled = rollHistory;
    const std::wstring rolledBox = rec.calls[rec.calls.size() - 2].text;
    const OracleState rolledState = oracleState;

    ResetOracleForTest();
    for (const Roll& r : rolls) RestoreRoll((int32_t)r.draw, r.question);
    EXPECT_EQ(rolled.count, rollHistory.count);
    for (int i = 0; i < rolled.count; ++i) {
        EXPECT_EQ(std::wstring(rolled.entries[i]), std::wstring(rollHistory.entries[i])) << i;
    }
    EXPECT_EQ(rolledBox, rec.calls[rec.calls.size() - 2].text);
    EXPECT_EQ(OP_INVALIDATE, rec.calls.back().op);
    EXPECT_EQ(rolledState.face, oracleState.face);
    EXPECT_EQ(1, oracleState.hasResult);
    EXPECT_EQ(0, oracleState.rolling);

    const size_t calls = rec.calls.size();
    for (int32_t face : {-1, FACE_COUNT, 1000}) RestoreRoll(face, L"refused");
    rec.draws = {3u};
    rec.nextDraw = 0;
    StartRoll();
    const size_t rolling = rec.calls.size();
    RestoreRoll(5, L"refused while rolling");
    EXPECT_EQ(rolling, rec.calls.size());
    EXPECT_EQ(calls + 5, rolling) << "only the roll's own calls";
    EXPECT_EQ(3, oracleState.face);
    EXPECT_EQ(4, rollHistory.count);
}
