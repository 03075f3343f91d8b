// A failed draw from the secure source in the real program: this executable's
// import of BCryptGenRandom is pointed at a stand-in that fails, so the
// program's own call runs and gets an error status. The roll button must then
// show the error box, owned by the main window, and change nothing at all.
#include <windows.h>
#include <bcrypt.h>

#include <gtest/gtest.h>

#include <string.h>

#include <string>
#include <vector>

#include "oracle/platform.h"
#include "oracle/roll.h"
#include "win/import_patch.h"
#include "win/win_fixture.h"

namespace {

const NTSTATUS STATUS_FAILED = (NTSTATUS)0xC0000001;  // STATUS_UNSUCCESSFUL
const wchar_t BOX_TEXT[] = L"Windows could not generate a random roll. Please try again.";

volatile LONG standInCalls = 0;

NTSTATUS WINAPI FailingGenRandom(BCRYPT_ALG_HANDLE, PUCHAR, ULONG, ULONG) {
    InterlockedIncrement(&standInCalls);
    return STATUS_FAILED;
}

// What a second thread saw of the box before it pressed OK.
struct BoxSeen {
    DWORD guiThread = 0;
    bool found = false;
    HWND owner = NULL;
    std::wstring title;
    std::vector<std::wstring> staticTexts;
    bool hasIcon = false;
    std::vector<int> buttonIds;
};

std::wstring TextOfWindow(HWND window) {
    wchar_t buffer[512];
    buffer[0] = 0;
    SendMessageTimeoutW(window, WM_GETTEXT, 512, (LPARAM)buffer, SMTO_ABORTIFHUNG, 2000, NULL);
    return buffer;
}

BOOL CALLBACK ReadChild(HWND child, LPARAM param) {
    BoxSeen* seen = (BoxSeen*)param;
    const std::wstring cls = ClassNameOf(child);
    if (cls == L"STATIC") {
        if ((GetWindowLongW(child, GWL_STYLE) & SS_TYPEMASK) == SS_ICON) {
            seen->hasIcon = seen->hasIcon || SendMessageW(child, STM_GETICON, 0, 0) != 0;
        } else {
            seen->staticTexts.push_back(TextOfWindow(child));
        }
    } else if (cls == L"BUTTON" && IsWindowVisible(child)) {
        seen->buttonIds.push_back(GetDlgCtrlID(child));
    }
    return TRUE;
}

BOOL CALLBACK CloseStray(HWND window, LPARAM) {
    if (window != mainWindow) PostMessageW(window, WM_CLOSE, 0, 0);
    return TRUE;
}

// Waits for a dialog of the GUI thread, reads it and presses OK. If none comes,
// closes whatever the thread shows so that the test cannot hang in a modal loop.
DWORD WINAPI WatchForBox(void* param) {
    BoxSeen* seen = (BoxSeen*)param;
    const DWORD start = GetTickCount();
    while (GetTickCount() - start < 10000) {
        for (HWND box = FindWindowExW(NULL, NULL, L"#32770", NULL); box != NULL;
             box = FindWindowExW(NULL, box, L"#32770", NULL)) {
            if (GetWindowThreadProcessId(box, NULL) != seen->guiThread || !IsWindowVisible(box))
                continue;
            seen->found = true;
            seen->owner = GetWindow(box, GW_OWNER);
            seen->title = TextOfWindow(box);
            EnumChildWindows(box, ReadChild, (LPARAM)seen);
            PostMessageW(box, WM_COMMAND, IDOK, 0);
            return 0;
        }
        Sleep(10);
    }
    EnumThreadWindows(seen->guiThread, CloseStray, 0);
    return 0;
}

struct Snapshot {
    OracleState state;
    std::wstring rollQuestion;
    std::wstring question;
    std::wstring history;
    bool buttonEnabled;
};

class DrawFailure : public MainWindowTest {
protected:
    void SetUp() override {
        MainWindowTest::SetUp();
        ShowAndActivate();
        standInCalls = 0;
    }

    static Snapshot Take() {
        return Snapshot{oracleState, rollQuestion, TextOf(questionEdit), TextOf(historyEdit),
                        IsWindowEnabled(rollButton) != FALSE};
    }

    static void ExpectUnchanged(const Snapshot& before, const Snapshot& after) {
        EXPECT_EQ(before.state.face, after.state.face);
        EXPECT_EQ(before.state.rolling, after.state.rolling);
        EXPECT_EQ(before.state.hasResult, after.state.hasResult);
        EXPECT_EQ(before.state.soundOn, after.state.soundOn);
        EXPECT_EQ(before.state.tick, after.state.tick);
        EXPECT_EQ(before.rollQuestion, after.rollQuestion);
        EXPECT_EQ(before.question, after.question);
        EXPECT_EQ(before.history, after.history);
        EXPECT_TRUE(after.buttonEnabled);
    }

    // Clicks the roll button with the draw failing; returns what the box showed.
    static BoxSeen RollWithFailingDraw() {
        void** slot = FindImportSlot("bcrypt.dll", "BCryptGenRandom");
        EXPECT_NE(nullptr, slot) << "this executable does not import BCryptGenRandom";
        BoxSeen seen;
        if (slot == nullptr) return seen;
        ImportPatch patch(slot, (void*)FailingGenRandom);
        uint32_t v = 0;
        EXPECT_EQ(STATUS_FAILED, PlatformGenRandom(&v)) << "the patch does not reach the program's call";
        standInCalls = 0;

        seen.guiThread = GetCurrentThreadId();
        HANDLE watcher = CreateThread(NULL, 0, WatchForBox, &seen, 0, NULL);
        // As a click does; returns once the box is closed.
        SendMessageW(mainWindow, WM_COMMAND, MAKEWPARAM(IDC_ROLL, BN_CLICKED), (LPARAM)rollButton);
        WaitForSingleObject(watcher, 15000);
        CloseHandle(watcher);
        return seen;
    }

    static void ExpectTheErrorBox(const BoxSeen& seen) {
        ASSERT_TRUE(seen.found) << "no message box appeared";
        EXPECT_EQ(mainWindow, seen.owner);
        EXPECT_EQ(L"Oracle", seen.title);
        bool text = false;
        for (const std::wstring& t : seen.staticTexts) text = text || t == BOX_TEXT;
        EXPECT_TRUE(text) << "the box does not say: the draw failed, try again";
        EXPECT_TRUE(seen.hasIcon) << "no error icon";
        EXPECT_EQ(std::vector<int>{IDOK}, seen.buttonIds) << "one OK button";
        EXPECT_EQ(1, standInCalls) << "a failed draw is reported, not retried";
    }

    // Gives a timer, had one been started, time to tick; then no roll timer may exist.
    static void ExpectNoTimer() {
        Pump(200);
        MSG m;
        EXPECT_FALSE(PeekMessageW(&m, mainWindow, WM_TIMER, WM_TIMER, PM_NOREMOVE));
        EXPECT_FALSE(KillTimer(mainWindow, ROLL_TIMER_ID)) << "a roll timer is running";
    }

    // With the real source back, the next click rolls: the failure left no trace.
    static void ExpectNextRollStarts() {
        SendMessageW(mainWindow, WM_COMMAND, MAKEWPARAM(IDC_ROLL, BN_CLICKED), (LPARAM)rollButton);
        EXPECT_EQ(1, oracleState.rolling);
        EXPECT_FALSE(IsWindowEnabled(rollButton));
        // The timer check above would have seen this one.
        EXPECT_TRUE(KillTimer(mainWindow, ROLL_TIMER_ID));
        ResetOracle();
        EnableWindow(rollButton, TRUE);
    }
};

}  // namespace

TEST_F(DrawFailure, BeforeTheFirstRollShowsTheBoxAndChangesNothing) {
    SetWindowTextW(questionEdit, L"Will the bridge hold?");
    const Snapshot before = Take();
    ASSERT_EQ(0, before.state.hasResult);

    const BoxSeen seen = RollWithFailingDraw();
    ExpectTheErrorBox(seen);
    ExpectNoTimer();
    ExpectUnchanged(before, Take());
    ExpectNextRollStarts();
}

TEST_F(DrawFailure, WhileAResultIsShownShowsTheBoxAndChangesNothing) {
    SetWindowTextW(questionEdit, L"Is the ferryman honest?");
    SendMessageW(mainWindow, WM_COMMAND, MAKEWPARAM(IDC_ROLL, BN_CLICKED), (LPARAM)rollButton);
    ASSERT_TRUE(PumpUntil([] { return oracleState.hasResult == 1 && oracleState.rolling == 0; }, 10000));
    Pump(100);
    // A new question typed after the roll must not reach rollQuestion either.
    SetWindowTextW(questionEdit, L"Does the storm pass?");
    const Snapshot before = Take();
    ASSERT_EQ(L"Is the ferryman honest?", before.rollQuestion);
    ASSERT_NE(std::wstring::npos, before.history.find(L"Is the ferryman honest?"));

    const BoxSeen seen = RollWithFailingDraw();
    ExpectTheErrorBox(seen);
    ExpectNoTimer();
    ExpectUnchanged(before, Take());
    ExpectNextRollStarts();
}
