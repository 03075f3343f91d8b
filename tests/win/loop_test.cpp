#include <windows.h>

#include <gtest/gtest.h>

#include <string.h>

#include <string>
#include <vector>

#include "oracle/history.h"
#include "oracle/outcome.h"
#include "oracle/roll.h"
#include "ui/ui_resources.h"
#include "win/win_fixture.h"

namespace {

void SendKeys(const std::vector<std::pair<WORD, bool>>& keys) {
    std::vector<INPUT> inputs;
    for (const auto& k : keys) {
        INPUT in;
        ZeroMemory(&in, sizeof in);
        in.type = INPUT_KEYBOARD;
        in.ki.wVk = k.first;
        in.ki.wScan = (WORD)MapVirtualKeyW(k.first, MAPVK_VK_TO_VSC);
        in.ki.dwFlags = k.second ? 0 : KEYEVENTF_KEYUP;
        inputs.push_back(in);
    }
    SendInput((UINT)inputs.size(), inputs.data(), sizeof(INPUT));
}

void Press(WORD vk, WORD modifier = 0) {
    if (modifier) SendKeys({{modifier, true}, {vk, true}, {vk, false}, {modifier, false}});
    else SendKeys({{vk, true}, {vk, false}});
}

// Ends a roll without waiting for it, so the next case starts from rest.
void AbandonRoll() {
    KillTimer(mainWindow, ROLL_TIMER_ID);
    EnableWindow(rollButton, TRUE);
    ResetOracle();
}

class Loop : public MainWindowTest {
protected:
    void SetUp() override {
        MainWindowTest::SetUp();
        ShowAndActivate();
    }
};

}  // namespace

TEST_F(Loop, SpaceRollsUnlessTypingOrOnTheSoundButton) {
    struct Case {
        const char* name;
        HWND* focus;
        bool rolls;
    };
    const Case cases[] = {
        {"question box", &questionEdit, false}, {"sound button", &soundButton, false},
        {"roll button", &rollButton, true},     {"history box", &historyEdit, true},
        {"main window", &mainWindow, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AbandonRoll();
        SetWindowTextW(questionEdit, L"Q");
        SendMessageW(questionEdit, EM_SETSEL, 1, 1);
        const int soundBefore = oracleState.soundOn;
        SetFocus(*c.focus);
        Pump(30);
        ASSERT_EQ(*c.focus, GetFocus());
        SendKeys({{VK_SPACE, true}});
        Pump(100);
        EXPECT_EQ(c.rolls ? 1 : 0, oracleState.rolling);
        if (*c.focus == rollButton) {
            EXPECT_EQ(0, (int)(SendMessageW(rollButton, BM_GETSTATE, 0, 0) & BST_PUSHED))
                << "the button never saw the key-down";
        }
        SendKeys({{VK_SPACE, false}});
        Pump(100);
        EXPECT_EQ(c.rolls ? 1 : 0, oracleState.rolling);
        EXPECT_EQ(*c.focus == questionEdit ? L"Q " : L"Q", TextOf(questionEdit));
        EXPECT_EQ(*c.focus == soundButton ? 1 - soundBefore : soundBefore, oracleState.soundOn);
        if (*c.focus == soundButton) {
            EXPECT_EQ(SOUND_ON_TEXT, TextOf(soundButton));
            ToggleSound();
        }
    }
}

TEST_F(Loop, ModifiedSpaceRollsButAltSpaceOpensTheWindowMenu) {
    const WORD modifiers[2] = {VK_SHIFT, VK_CONTROL};
    for (WORD m : modifiers) {
        AbandonRoll();
        SetFocus(rollButton);
        Press(VK_SPACE, m);
        Pump(100);
        EXPECT_EQ(1, oracleState.rolling) << m;
    }

    // Alt+Space on the focused roll button, and with no window focused at all
    // (the window active, its focus taken away): keys then come as system
    // key-downs that only the Alt bit tells apart.
    for (bool noFocus : {false, true}) {
        SCOPED_TRACE(noFocus ? "no window focused" : "on the roll button");
        AbandonRoll();
        SetFocus(rollButton);
        Pump(30);
        if (noFocus) {
            SetFocus(NULL);
            Press(VK_SPACE);
            Pump(50);
            ASSERT_EQ(1, oracleState.rolling);
            ASSERT_TRUE(PumpUntil([] { return oracleState.rolling == 0; }, 10000));
            Pump(50);
            ASSERT_EQ(nullptr, GetFocus());
        }
        const OracleState before = oracleState;
        // The menu runs its own modal loop; a timer inside it notes the mode and closes it.
        static bool sawSystemMenu;
        sawSystemMenu = false;
        UINT_PTR timer = SetTimer(NULL, 0, 300, [](HWND, UINT, UINT_PTR, DWORD) {
            GUITHREADINFO info;
            info.cbSize = sizeof info;
            if (GetGUIThreadInfo(GetCurrentThreadId(), &info) && (info.flags & GUI_INMENUMODE) &&
                info.hwndMenuOwner == mainWindow)
                sawSystemMenu = true;
            EndMenu();
        });
        Press(VK_SPACE, VK_MENU);
        Pump(800);
        KillTimer(NULL, timer);
        EXPECT_EQ(0, oracleState.rolling);
        EXPECT_EQ(0, memcmp(&before, &oracleState, sizeof before)) << "Alt+Space rolled";
        EXPECT_TRUE(sawSystemMenu);
    }
}

// The history box, a multi-line box that takes Tab itself, is a stop too, and
// hands Tab and Shift+Tab on; its text comes selected, ready to copy.
TEST_F(Loop, TabCyclesQuestionRollSoundHistory) {
    SetFocus(questionEdit);
    Pump(30);
    const HWND forward[5] = {rollButton, soundButton, historyEdit, questionEdit, rollButton};
    for (HWND expected : forward) {
        Press(VK_TAB);
        Pump(60);
        EXPECT_EQ(expected, GetFocus());
    }
    const HWND backward[5] = {questionEdit, historyEdit, soundButton, historyEdit, questionEdit};
    const bool shift[5] = {true, true, true, false, false};
    for (int i = 0; i < 5; ++i) {
        Press(VK_TAB, shift[i] ? VK_SHIFT : 0);
        Pump(60);
        EXPECT_EQ(backward[i], GetFocus()) << "step " << i;
        if (backward[i] == historyEdit) {
            DWORD from = 1, to = 0;
            SendMessageW(historyEdit, EM_GETSEL, (WPARAM)&from, (LPARAM)&to);
            EXPECT_EQ(0u, from);
            EXPECT_EQ(TextOf(historyEdit).size(), to) << "the history's text is not selected";
        }
    }
    EXPECT_EQ(0, oracleState.rolling);
}

// Enter in the question box rolls with its question, and the focus stays;
// Enter on the roll button rolls once; Enter in the history box, on the sound
// button or during a roll does not roll again.
TEST_F(Loop, EnterRollsFromTheQuestionBoxAndTheRollButton) {
    struct Case {
        const char* name;
        HWND* focus;
        bool rolls;
    };
    const Case cases[] = {
        {"question box", &questionEdit, true}, {"roll button", &rollButton, true},
        {"history box", &historyEdit, false}, {"sound button", &soundButton, false},
    };
    SetWindowTextW(questionEdit, L"Will the ferry come?");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AbandonRoll();
        SetFocus(*c.focus);
        Pump(30);
        const int32_t count = rollHistory.count;
        const int32_t sound = oracleState.soundOn;
        Press(VK_RETURN);
        Pump(60);
        EXPECT_EQ(c.rolls ? 1 : 0, oracleState.rolling);
        if (!c.rolls) continue;
        EXPECT_EQ(std::wstring(L"Will the ferry come?"), std::wstring(rollQuestion));
        EXPECT_EQ(*c.focus == rollButton ? mainWindow : questionEdit, GetFocus());
        const int face = oracleState.face;
        Press(VK_RETURN);
        Pump(60);
        EXPECT_EQ(face, oracleState.face);
        ASSERT_TRUE(PumpUntil([] { return oracleState.rolling == 0; }, 10000));
        Pump(60);
        EXPECT_EQ(count + 1, rollHistory.count) << "Enter rolled more than once";
        EXPECT_EQ(sound, oracleState.soundOn);
        EXPECT_EQ(*c.focus, GetFocus());
    }
    EXPECT_EQ(L"Will the ferry come?", TextOf(questionEdit));
}

// The classic box lacks Ctrl+A: the loop gives it to both boxes. Escape in
// the history box, which a multi-line box would turn into a WM_CLOSE of the
// window, does nothing.
TEST_F(Loop, CtrlASelectsAllAndEscapeInTheHistoryKeepsTheWindow) {
    SetWindowTextW(questionEdit, L"Will the ferryman take me?");
    for (HWND box : {questionEdit, historyEdit}) {
        SetFocus(box);
        SendMessageW(box, EM_SETSEL, 3, 3);
        Pump(30);
        Press('A', VK_CONTROL);
        Pump(60);
        DWORD from = 1, to = 0;
        SendMessageW(box, EM_GETSEL, (WPARAM)&from, (LPARAM)&to);
        EXPECT_EQ(0u, from);
        EXPECT_EQ(TextOf(box).size(), to);
    }
    SetFocus(questionEdit);
    Press('A', VK_CONTROL);
    for (WORD key : {(WORD)'N', (WORD)'O'}) Press(key);
    Pump(60);
    EXPECT_EQ(L"no", TextOf(questionEdit));
    SetFocus(historyEdit);
    Press(VK_ESCAPE);
    Pump(100);
    EXPECT_TRUE(IsWindow(mainWindow));
    EXPECT_TRUE(IsWindowVisible(mainWindow));
    EXPECT_EQ(historyEdit, GetFocus());
}

TEST_F(Loop, WholeRollOnRealTimerMessages) {
    SetWindowTextW(questionEdit, L"Will the storm pass?");
    const DWORD start = GetTickCount();
    SendMessageW(mainWindow, WM_COMMAND, IDC_ROLL, 0);
    ASSERT_EQ(1, oracleState.rolling);
    EXPECT_FALSE(IsWindowEnabled(rollButton));
    SetWindowTextW(questionEdit, L"edited during the roll");
    std::vector<int> ticksSeen;
    ASSERT_TRUE(PumpUntil(
        [&] {
            if (ticksSeen.empty() || ticksSeen.back() != oracleState.tick)
                ticksSeen.push_back(oracleState.tick);
            return oracleState.rolling == 0;
        },
        10000));
    const DWORD elapsed = GetTickCount() - start;
    EXPECT_EQ(28, oracleState.tick);
    EXPECT_EQ(1, oracleState.hasResult);
    EXPECT_EQ(28, ticksSeen.back());
    EXPECT_TRUE(IsWindowEnabled(rollButton));
    EXPECT_FALSE(KillTimer(mainWindow, ROLL_TIMER_ID)) << "timer already killed";

    wchar_t line[600];
    swprintf(line, 600, L"%d - %ls   |   Will the storm pass?\r\n", oracleState.face + 1,
             kOutcomes[oracleState.face].label);
    EXPECT_EQ(line, TextOf(historyEdit));
    EXPECT_EQ(L"edited during the roll", TextOf(questionEdit)) << "the box keeps its text";
    printf("one roll took %lu ms of real timer ticks\n", (unsigned long)elapsed);
}

// WM_TIMER with no roll running - from another program, or left queued after the
// roll's KillTimer - neither finishes a roll nor logs one, through the real queue.
TEST_F(Loop, StrayTimerMessagesNeitherFinishNorLogARoll) {
    for (bool afterARoll : {false, true}) {
        SCOPED_TRACE(afterARoll ? "right after a finished roll" : "waiting");
        if (afterARoll) {
            SendMessageW(mainWindow, WM_COMMAND, IDC_ROLL, 0);
            ASSERT_TRUE(PumpUntil([] { return oracleState.rolling == 0; }, 10000));
            ASSERT_EQ(1, rollHistory.count);
        }
        const OracleState before = oracleState;
        const std::wstring history = TextOf(historyEdit);
        // As many as a whole roll takes.
        for (int i = 0; i < ROLL_TICKS; ++i) PostMessageW(mainWindow, WM_TIMER, ROLL_TIMER_ID, 0);
        Pump(100);
        EXPECT_EQ(before.face, oracleState.face);
        EXPECT_EQ(before.rolling, oracleState.rolling);
        EXPECT_EQ(before.hasResult, oracleState.hasResult) << "a result with no draw";
        EXPECT_EQ(before.tick, oracleState.tick);
        EXPECT_EQ(afterARoll ? 1 : 0, rollHistory.count);
        EXPECT_EQ(history, TextOf(historyEdit));
        EXPECT_TRUE(IsWindowEnabled(rollButton));
        if (!afterARoll) {
            EXPECT_STREQ(HeadlineText(ORACLE_START), HeadlineText(oracleState)) << "no result shown";
            EXPECT_EQ(HISTORY_PLACEHOLDER, history);
        }
    }
}

TEST_F(Loop, HeldSpaceStartsOneRollAtATime) {
    SetFocus(rollButton);
    SendKeys({{VK_SPACE, true}});
    Pump(50);
    ASSERT_EQ(1, oracleState.rolling);
    const int face = oracleState.face;
    // Auto-repeat: more key-downs without a key-up while the die tumbles. Each
    // is sent only while the roll has ticks to go, however slow the machine, so
    // every one of them lands in the roll and must change nothing.
    int repeats = 0;
    while (repeats < 10 && oracleState.rolling == 1 && oracleState.tick < ROLL_TICKS - 8) {
        SendKeys({{VK_SPACE, true}});
        Pump(30);
        ++repeats;
        EXPECT_EQ(face, oracleState.face) << "repeat " << repeats << " rolled again";
        EXPECT_GE(oracleState.tick, 1) << "repeat " << repeats << " started the roll over";
    }
    EXPECT_GE(repeats, 3) << "too few repeats landed in the roll to show anything";
    ASSERT_TRUE(PumpUntil([] { return oracleState.rolling == 0; }, 10000));
    EXPECT_EQ(face, oracleState.face);
    EXPECT_EQ(1, rollHistory.count);
    SendKeys({{VK_SPACE, true}});
    Pump(50);
    // The focus came back to the roll button, and this repeat rolled from it:
    // the main window holds the focus again for the new roll.
    EXPECT_EQ(mainWindow, GetFocus());
    EXPECT_EQ(1, oracleState.rolling) << "the first repeat after the roll starts the next";
    SendKeys({{VK_SPACE, false}});
}

TEST_F(Loop, QuestionBoxRefusesThe241stCharacter) {
    SetFocus(questionEdit);
    for (int i = 0; i < 241; ++i) SendMessageW(questionEdit, WM_CHAR, L'a' + i % 26, 1);
    EXPECT_EQ(240u, TextOf(questionEdit).size());
    // 240 units ending in a surrogate pair come through the roll whole.
    SetWindowTextW(questionEdit, L"");
    for (int i = 0; i < 238; ++i) SendMessageW(questionEdit, WM_CHAR, L'b', 1);
    SendMessageW(questionEdit, WM_CHAR, 0xD83C, 1);
    SendMessageW(questionEdit, WM_CHAR, 0xDFB2, 1);
    SendMessageW(questionEdit, WM_CHAR, L'c', 1);
    const std::wstring question = std::wstring(238, L'b') + L"\xD83C\xDFB2";
    ASSERT_EQ(question, TextOf(questionEdit));
    SendMessageW(mainWindow, WM_COMMAND, IDC_ROLL, 0);
    EXPECT_EQ(question, std::wstring(rollQuestion));
    ASSERT_TRUE(PumpUntil([] { return oracleState.rolling == 0; }, 10000));
    const std::wstring box = TextOf(historyEdit);
    ASSERT_GE(box.size(), question.size() + 2);
    EXPECT_EQ(question + L"\r\n", box.substr(box.size() - question.size() - 2));
}

TEST_F(Loop, EmptyQuestionIsUnspoken) {
    SendMessageW(mainWindow, WM_COMMAND, IDC_ROLL, 0);
    EXPECT_EQ(L'\0', rollQuestion[0]);
    ASSERT_TRUE(PumpUntil([] { return oracleState.rolling == 0; }, 10000));
    const std::wstring box = TextOf(historyEdit);
    EXPECT_NE(std::wstring::npos, box.find(L"   |   An unspoken question\r\n"));
}

// The Windows program keeps a question's UTF-16 units as typed: a lone
// surrogate at either end of the high and low ranges, and their neighbours
// outside them, reach the history line unchanged, as do the pairs made of the
// ranges' ends (U+10000 and U+10FFFF).
TEST_F(Loop, SurrogateRangeEndsReachTheHistoryAsTyped) {
    const std::vector<std::vector<wchar_t>> cases = {
        {0xD7FF}, {0xD800}, {0xDBFF}, {0xDC00}, {0xDFFF}, {0xE000},
        {0xD800, 0xDC00}, {0xDBFF, 0xDFFF}, {0xDFFF, 0xD800}, {0xDC00, 0xDBFF},
    };
    for (const std::vector<wchar_t>& units : cases) {
        std::wstring question = L"a";
        question.append(units.begin(), units.end());
        question += L"b";
        SCOPED_TRACE(testing::Message() << std::hex << (unsigned)units[0] << " x" << units.size());
        SetWindowTextW(questionEdit, L"");
        SetFocus(questionEdit);
        for (wchar_t c : question) SendMessageW(questionEdit, WM_CHAR, c, 1);
        ASSERT_EQ(question, TextOf(questionEdit));
        SendMessageW(mainWindow, WM_COMMAND, IDC_ROLL, 0);
        EXPECT_EQ(question, std::wstring(rollQuestion));
        for (int tick = 0; tick < ROLL_TICKS && oracleState.rolling; ++tick) {
            SendMessageW(mainWindow, WM_TIMER, ROLL_TIMER_ID, 0);
        }
        ASSERT_EQ(0, oracleState.rolling);
        const std::wstring box = TextOf(historyEdit);
        const std::wstring line = box.substr(0, box.find(L"\r\n"));
        ASSERT_GE(line.size(), question.size());
        EXPECT_EQ(question, line.substr(line.size() - question.size()));
    }
}
