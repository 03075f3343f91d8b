// wWinMain from start to exit code, in this process.
#include <windows.h>

#include <gtest/gtest.h>

#include "win32/shell.h"
#include "oracle/roll.h"
#include "win/win_fixture.h"

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int showCommand);

namespace {

HHOOK cbtHook;

// Refuses the creation of every top-level window of the oracle's class.
LRESULT CALLBACK RefuseMainWindow(int code, WPARAM wParam, LPARAM lParam) {
    if (code == HCBT_CREATEWND) {
        const CBT_CREATEWNDW* create = (const CBT_CREATEWNDW*)lParam;
        if (create->lpcs->hwndParent == NULL) return 1;
    }
    return CallNextHookEx(cbtHook, code, wParam, lParam);
}

}  // namespace

TEST(Startup, FailedWindowCreationExitsWithOne) {
    ResetOracle();
    cbtHook = SetWindowsHookExW(WH_CBT, RefuseMainWindow, NULL, GetCurrentThreadId());
    ASSERT_NE(nullptr, cbtHook);
    const int code = wWinMain(GetModuleHandleW(NULL), NULL, (PWSTR)L"", SW_SHOWNORMAL);
    UnhookWindowsHookEx(cbtHook);
    EXPECT_EQ(1, code);
    EXPECT_EQ(nullptr, mainWindow);
    // Other test processes may have windows of this class; this thread has none.
    int windows = 0;
    EnumThreadWindows(GetCurrentThreadId(), [](HWND, LPARAM n) -> BOOL {
        ++*(int*)n;
        return TRUE;
    }, (LPARAM)&windows);
    EXPECT_EQ(0, windows);
}

TEST(Startup, ShowsPaintsRunsAndExitsWithZeroOnClose) {
    ResetOracle();
    static bool sawWindow;
    static int unpainted;
    static int ticksBeforeClose;
    sawWindow = false;
    unpainted = -1;
    // Inside the loop: check the shown window and what it shows, roll once, then
    // close as a user would.
    SetTimer(NULL, 0, 100, [](HWND, UINT, UINT_PTR id, DWORD) {
        if (!sawWindow) {
            sawWindow = IsWindowVisible(mainWindow) && GetParent(rollButton) == mainWindow;
            // Nothing here asked for a paint: the screen holds the frame start-up painted.
            unpainted = ScreenPixelsUnlikeTheComposedFrame("first frame");
            SendMessageW(mainWindow, WM_COMMAND, IDC_ROLL, 0);
            return;
        }
        if (oracleState.rolling) return;
        ticksBeforeClose = oracleState.tick;
        KillTimer(NULL, id);
        PostMessageW(mainWindow, WM_SYSCOMMAND, SC_CLOSE, 0);
    });
    const int code = wWinMain(GetModuleHandleW(NULL), NULL, (PWSTR)L"", SW_SHOWNORMAL);
    EXPECT_EQ(0, code);
    EXPECT_TRUE(sawWindow);
    EXPECT_EQ(0, unpainted) << "the shown window does not hold the composed frame";
    EXPECT_EQ(28, ticksBeforeClose) << "the roll's timer ticks came through the loop";
    EXPECT_FALSE(IsWindow(mainWindow));
}

// The show command the starter passes (`start /min`, a shortcut set to run
// maximised) is the one the window takes at start, and what it shows then, and
// once restored, is the whole frame.
TEST(Startup, ShowsTheWindowAsItsStarterAsks) {
    struct Case {
        int show;
        bool visible, iconic, zoomed;
    };
    static const Case cases[] = {
        {SW_SHOWNORMAL, true, false, false},    {SW_SHOWMINNOACTIVE, true, true, false},
        {SW_SHOWMINIMIZED, true, true, false},  {SW_MINIMIZE, true, true, false},
        {SW_SHOWMAXIMIZED, true, false, true},  {SW_SHOWNOACTIVATE, true, false, false},
        {SW_HIDE, false, false, false},
    };
    static struct Seen {
        bool ran, visible, iconic, zoomed;
        int unpainted, restoredUnpainted;
        RECT restored;
        bool tookMessage, pendingPaintAtFirstMessage;
    } seen;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.show);
        ResetOracle();
        seen = Seen{false, false, false, false, -2, -2, {0, 0, 0, 0}, false, false};
        // The first message the loop takes once the window shows: by then the
        // first frame must be painted (UpdateWindow), not waiting in the queue.
        HHOOK hook = SetWindowsHookExW(WH_GETMESSAGE, [](int code, WPARAM w, LPARAM l) -> LRESULT {
            if (code == HC_ACTION && !seen.tookMessage && mainWindow && IsWindowVisible(mainWindow)) {
                seen.tookMessage = true;
                seen.pendingPaintAtFirstMessage = GetUpdateRect(mainWindow, NULL, FALSE) != FALSE;
            }
            return CallNextHookEx(NULL, code, w, l);
        }, NULL, GetCurrentThreadId());
        ASSERT_NE(nullptr, hook);
        SetTimer(NULL, 0, 100, [](HWND, UINT, UINT_PTR id, DWORD) {
            if (!seen.ran) {
                seen.ran = true;
                seen.visible = IsWindowVisible(mainWindow) != FALSE;
                seen.iconic = IsIconic(mainWindow) != FALSE;
                seen.zoomed = IsZoomed(mainWindow) != FALSE;
                if (seen.visible && !seen.iconic) seen.unpainted = ScreenPixelsUnlikeTheComposedFrame("at start");
                ShowWindow(mainWindow, SW_RESTORE);
                return;
            }
            KillTimer(NULL, id);
            GetWindowRect(mainWindow, &seen.restored);
            seen.restoredUnpainted = ScreenPixelsUnlikeTheComposedFrame("restored");
            PostMessageW(mainWindow, WM_SYSCOMMAND, SC_CLOSE, 0);
        });
        EXPECT_EQ(0, wWinMain(GetModuleHandleW(NULL), NULL, (PWSTR)L"", c.show));
        UnhookWindowsHookEx(hook);
        ASSERT_TRUE(seen.ran);
        EXPECT_EQ(c.visible, seen.visible);
        EXPECT_EQ(c.iconic, seen.iconic);
        EXPECT_EQ(c.zoomed, seen.zoomed);
        if (c.visible && !c.iconic) {
            EXPECT_EQ(0, seen.unpainted) << "the first frame is not whole";
            EXPECT_TRUE(seen.tookMessage);
            EXPECT_FALSE(seen.pendingPaintAtFirstMessage) << "the first frame was left to the loop";
        }
        EXPECT_EQ(1020, seen.restored.right - seen.restored.left);
        EXPECT_EQ(740, seen.restored.bottom - seen.restored.top);
        EXPECT_EQ(0, seen.restoredUnpainted) << "the restored window does not hold the whole frame";
    }
}
