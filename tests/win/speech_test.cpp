// What a screen reader is told, seen from inside the program: the answer
// label's text at every moment, the one live-region event of a finished roll
// and its place after the text; and the many things that must tell it nothing.
#include <windows.h>
#include <bcrypt.h>

#include <gtest/gtest.h>

#include <string.h>

#include <string>
#include <vector>

#include "oracle/outcome.h"
#include "oracle/roll.h"
#include "win/import_patch.h"
#include "win/speech_record.h"
#include "win/win_fixture.h"

namespace {

const wchar_t WAITING[] = L"Fate is waiting. Ask a yes-or-no question and let your story unfold.";

class Speech : public MainWindowTest {
protected:
    void SetUp() override {
        MainWindowTest::SetUp();
        ShowAndActivate();
    }

    static std::wstring Spoken() {
        wchar_t buffer[SPOKEN_ANSWER_CHARS];
        return SpokenAnswerText(oracleState, buffer);
    }

    static bool RollDone() { return oracleState.rolling == 0; }

    // Expects of the answer label: set to "Rolling..." without a word when
    // the roll starts; at its end the history first, then the result, then
    // exactly one live-region change from the label itself.
    static void ExpectOneRollTold(const SpeechRecorder& rec, const std::wstring& result) {
        const std::vector<SpeechCall> label = rec.For(answerLabel);
        ASSERT_EQ(3u, label.size()) << "the label's texts and events in one roll";
        EXPECT_FALSE(label[0].event);
        EXPECT_EQ(L"Rolling...", label[0].text);
        EXPECT_FALSE(label[1].event) << "the text is set before the event";
        EXPECT_EQ(result, label[1].text);
        ASSERT_TRUE(label[2].event);
        EXPECT_EQ((DWORD)EVENT_OBJECT_LIVEREGIONCHANGED, label[2].id);
        EXPECT_EQ(OBJID_CLIENT, label[2].object);
        EXPECT_EQ(CHILDID_SELF, label[2].child);
        EXPECT_EQ(1, rec.Events()) << "no event from anything else";
        // The history is rewritten before the answer is told.
        size_t history = 0, told = 0;
        for (size_t i = 0; i < rec.Calls().size(); ++i) {
            if (rec.Calls()[i].window == historyEdit) history = i;
            if (rec.Calls()[i].event) told = i;
        }
        EXPECT_LT(history, told);
    }
};

}  // namespace

TEST_F(Speech, AnswerLabelSpeaksEachStateAndOneEventPerRoll) {
    EXPECT_EQ(WAITING, TextOf(answerLabel));
    for (int roll = 0; roll < 3; ++roll) {
        SCOPED_TRACE(roll);
        SpeechRecorder rec;
        // Two ways in: the button's command and the Space shortcut.
        if (roll == 1) {
            PostMessageW(mainWindow, WM_KEYDOWN, VK_SPACE, 0);
        } else {
            SendMessageW(mainWindow, WM_COMMAND, MAKEWPARAM(IDC_ROLL, BN_CLICKED), (LPARAM)rollButton);
        }
        ASSERT_TRUE(PumpUntil([] { return oracleState.rolling == 1; }, 5000));
        EXPECT_EQ(L"Rolling...", TextOf(answerLabel));
        EXPECT_EQ(0, rec.Events()) << "the start of a roll is not announced";
        ASSERT_TRUE(PumpUntil(RollDone, 10000));
        EXPECT_EQ(Spoken(), TextOf(answerLabel));
        // The face the label speaks is the one the history logged.
        wchar_t face[16];
        swprintf(face, 16, L"Face %d of 20.", oracleState.face + 1);
        EXPECT_NE(std::wstring::npos, TextOf(answerLabel).find(face));
        const std::wstring top = TextOf(historyEdit);
        EXPECT_EQ(std::to_wstring(oracleState.face + 1) + L" - ", top.substr(0, top.find(L" - ") + 3));
        ExpectOneRollTold(rec, Spoken());
    }
}

// Disabling the focused roll button would leave no focus at all: the main
// window holds it through the roll, the button has it back before the answer
// is set and told (a reader cuts speech short when the focus moves), and a
// roll from anywhere else moves no focus.
TEST_F(Speech, FocusOnTheRollButtonIsBackBeforeTheAnswerIsTold) {
    struct Case {
        const char* name;
        HWND (*focus)();
        HWND during, after;
    };
    const Case cases[] = {
        {"the roll button", [] { return rollButton; }, mainWindow, rollButton},
        {"the main window", [] { return mainWindow; }, mainWindow, mainWindow},
        {"the history box", [] { return historyEdit; }, historyEdit, historyEdit},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetFocus(c.focus());
        ASSERT_EQ(c.focus(), GetFocus());
        SpeechRecorder rec;
        PostMessageW(GetFocus(), WM_KEYDOWN, VK_SPACE, 0);
        ASSERT_TRUE(PumpUntil([] { return oracleState.rolling == 1; }, 5000));
        EXPECT_EQ(c.during, GetFocus()) << "the focus during the roll";
        EXPECT_FALSE(IsWindowEnabled(rollButton));
        ASSERT_TRUE(PumpUntil(RollDone, 10000));
        EXPECT_EQ(c.after, GetFocus()) << "the focus after the roll";
        const std::vector<SpeechCall> label = rec.For(answerLabel);
        ASSERT_EQ(3u, label.size());
        EXPECT_EQ(c.during, label[0].focus) << "the focus when \"Rolling...\" was set";
        EXPECT_EQ(c.after, label[1].focus) << "the focus when the answer was set";
        EXPECT_EQ(c.after, label[2].focus) << "the focus when the answer was told";
    }
}

// The same face twice running: the second result is told as any other, its
// text set again and its one event raised.
static NTSTATUS WINAPI SeventeenAlways(BCRYPT_ALG_HANDLE, PUCHAR buffer, ULONG size, ULONG) {
    const uint32_t seventeen = 16;  // face index 16, below every rejected draw
    memcpy(buffer, &seventeen, size < sizeof seventeen ? size : sizeof seventeen);
    return 0;
}

TEST_F(Speech, ARepeatedFaceIsToldAgain) {
    void** slot = FindImportSlot("bcrypt.dll", "BCryptGenRandom");
    ASSERT_NE(nullptr, slot) << "this executable does not import BCryptGenRandom";
    ImportPatch draw(slot, (void*)SeventeenAlways);
    for (int roll = 0; roll < 2; ++roll) {
        SCOPED_TRACE(roll);
        SpeechRecorder rec;
        SendMessageW(mainWindow, WM_COMMAND, MAKEWPARAM(IDC_ROLL, BN_CLICKED), (LPARAM)rollButton);
        ASSERT_TRUE(PumpUntil(RollDone, 10000));
        EXPECT_EQ(16, oracleState.face);
        ExpectOneRollTold(rec, L"Yes, and... Face 17 of 20. Yes - and an extra opportunity opens up.");
    }
}

// None of these changes what the label says or tells a reader anything.
TEST_F(Speech, NothingElseIsAnnounced) {
    struct Case {
        const char* name;
        bool duringRoll;
        void (*act)();
    };
    const Case cases[] = {
        {"a stray roll timer", false, [] { PostMessageW(mainWindow, WM_TIMER, ROLL_TIMER_ID, 0); }},
        {"a foreign timer", false, [] { PostMessageW(mainWindow, WM_TIMER, 77, 0); }},
        {"the sound button", false,
         [] { SendMessageW(mainWindow, WM_COMMAND, MAKEWPARAM(IDC_SOUND, BN_CLICKED), (LPARAM)soundButton); }},
        {"a resize", false, [] { ResizeOuter(1200, 820); }},
        {"Space during a roll", true, [] { PostMessageW(mainWindow, WM_KEYDOWN, VK_SPACE, 0); }},
        {"a click during a roll", true,
         [] { SendMessageW(mainWindow, WM_COMMAND, MAKEWPARAM(IDC_ROLL, BN_CLICKED), (LPARAM)rollButton); }},
        {"the sound button during a roll", true,
         [] { SendMessageW(mainWindow, WM_COMMAND, MAKEWPARAM(IDC_SOUND, BN_CLICKED), (LPARAM)soundButton); }},
        {"a resize during a roll", true, [] { ResizeOuter(1100, 760); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.duringRoll) {
            SendMessageW(mainWindow, WM_COMMAND, MAKEWPARAM(IDC_ROLL, BN_CLICKED), (LPARAM)rollButton);
            ASSERT_EQ(1, oracleState.rolling);
        }
        {
            const std::wstring before = TextOf(answerLabel);
            SpeechRecorder rec;
            c.act();
            // Well inside the 1.26 s of a roll.
            Pump(c.duringRoll ? 30 : 150);
            EXPECT_EQ(before, TextOf(answerLabel));
            EXPECT_TRUE(rec.For(answerLabel).empty()) << rec.For(answerLabel).size() << " calls";
            EXPECT_EQ(0, rec.Events());
        }
        if (c.duringRoll) {
            ASSERT_TRUE(PumpUntil(RollDone, 10000));
        }
    }
}

// Never painted, they leave clicks to the window and are no stop for Tab.
TEST_F(Speech, SilentLabelsTakeNoClickFocusOrTabStop) {
    const HWND labels[3] = {questionCaption, answerLabel, historyCaption};
    for (HWND label : labels) {
        SCOPED_TRACE(TextOf(label).c_str());
        const DWORD style = (DWORD)GetWindowLongW(label, GWL_STYLE);
        EXPECT_EQ(0u, style & (WS_TABSTOP | SS_NOTIFY));
        RECT r;
        GetWindowRect(label, &r);
        const POINT centre = {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
        EXPECT_EQ(HTTRANSPARENT, SendMessageW(label, WM_NCHITTEST, 0, MAKELPARAM(centre.x, centre.y)));
        EXPECT_EQ(mainWindow, WindowFromPoint(centre)) << "the click would reach the label";
    }
    // Tab goes question, roll, sound, history and round: no label between.
    SetFocus(soundButton);
    EXPECT_EQ(historyEdit, GetNextDlgTabItem(mainWindow, soundButton, FALSE));
    EXPECT_EQ(questionEdit, GetNextDlgTabItem(mainWindow, historyEdit, FALSE));
    EXPECT_EQ(rollButton, GetNextDlgTabItem(mainWindow, questionEdit, FALSE));
    EXPECT_EQ(soundButton, GetNextDlgTabItem(mainWindow, rollButton, FALSE));
}
