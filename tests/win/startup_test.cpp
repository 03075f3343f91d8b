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
    ResetOracleState();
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
    ResetOracleState();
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
