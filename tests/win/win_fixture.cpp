#include "win/win_fixture.h"

#include <stdio.h>
#include <string.h>
#include <wctype.h>

#include "ui/paint_window.h"
#include "oracle/history.h"
#include "oracle/roll.h"
#include "win/paint_frame.h"


std::wstring ClassNameOf(HWND window) {
    wchar_t name[64];
    int n = GetClassNameW(window, name, 64);
    std::wstring s(name, n > 0 ? n : 0);
    for (wchar_t& c : s) c = (wchar_t)towupper(c);
    return s;
}

bool MainWindowTest::expectMessageBox = false;

namespace {

HHOOK boxGuard = NULL;

std::wstring BoxText(HWND box) {
    std::wstring text;
    for (HWND child = GetWindow(box, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        wchar_t buffer[512];
        if (GetDlgCtrlID(child) == 0xFFFF && GetWindowTextW(child, buffer, 512) > 0) text += buffer;
    }
    return text;
}

LRESULT CALLBACK GuardAgainstBoxes(int code, WPARAM wParam, LPARAM lParam) {
    if (code == HCBT_ACTIVATE && !MainWindowTest::expectMessageBox) {
        const HWND box = (HWND)wParam;
        wchar_t cls[16];
        if (GetClassNameW(box, cls, 16) && wcscmp(cls, L"#32770") == 0) {
            wchar_t title[128] = L"";
            GetWindowTextW(box, title, 128);
            char narrow[1024];
            snprintf(narrow, sizeof narrow, "%ls: %ls", title, BoxText(box).c_str());
            ADD_FAILURE() << "a message box came up: " << narrow;
            PostMessageW(box, WM_COMMAND, IDOK, 0);
        }
    }
    return CallNextHookEx(boxGuard, code, wParam, lParam);
}

}  // namespace

void GuardAgainstMessageBoxes(bool on) {
    if (boxGuard) UnhookWindowsHookEx(boxGuard);
    boxGuard = NULL;
    MainWindowTest::expectMessageBox = false;
    if (on) {
        boxGuard = SetWindowsHookExW(WH_CBT, GuardAgainstBoxes, NULL, GetCurrentThreadId());
        EXPECT_NE(nullptr, boxGuard);
    }
}

void MainWindowTest::SetUp() {
    GuardAgainstMessageBoxes(true);
    ResetOracle();
    HINSTANCE instance = GetModuleHandleW(NULL);
    WNDCLASSEXW existing;
    existing.cbSize = sizeof existing;
    if (!GetClassInfoExW(instance, MAIN_WINDOW_CLASS, &existing)) RegisterMainWindowClass(instance);
    mainWindow = CreateMainWindow(instance);
    ASSERT_NE(nullptr, mainWindow);
}

void MainWindowTest::TearDown() {
    GuardAgainstMessageBoxes(false);
    if (IsWindow(mainWindow)) DestroyWindow(mainWindow);
    MSG m;
    while (PeekMessageW(&m, NULL, 0, 0, PM_REMOVE)) {
    }
}

bool MainWindowTest::PumpUntil(const std::function<bool()>& done, DWORD timeoutMs) {
    const DWORD start = GetTickCount();
    for (;;) {
        MSG m;
        while (PeekMessageW(&m, NULL, 0, 0, PM_REMOVE)) {
            if (m.message == WM_QUIT) return done();
            RouteLoopMessage(&m);
            if (done()) return true;
        }
        // Also covers a condition that holds with nothing queued. The time is looked at only once
        // the queue is empty, so a timeout of 0 still routes what is waiting.
        if (done()) return true;
        // The unsigned difference stays right when the tick count wraps: from 0xFFFFFFF0 to 0x10
        // is 32 ms.
        DWORD elapsed = GetTickCount() - start;
        if (elapsed >= timeoutMs) return false;
        MsgWaitForMultipleObjects(0, NULL, FALSE, timeoutMs - elapsed, QS_ALLINPUT);
    }
}

void MainWindowTest::Pump(DWORD settleMs) {
    PumpUntil([] { return false; }, settleMs);
}

void MainWindowTest::ShowAndActivate() {
    ShowWindow(mainWindow, SW_SHOWNORMAL);
    UpdateWindow(mainWindow);
    SetForegroundWindow(mainWindow);
    SetActiveWindow(mainWindow);
    Pump(100);
}

std::wstring MainWindowTest::TextOf(HWND window) {
    wchar_t buffer[16384];
    int n = GetWindowTextW(window, buffer, 16384);
    return std::wstring(buffer, n > 0 ? n : 0);
}

RECT MainWindowTest::ChildRect(HWND child) {
    RECT r;
    GetWindowRect(child, &r);
    MapWindowPoints(HWND_DESKTOP, mainWindow, (POINT*)&r, 2);
    return r;
}

void MainWindowTest::ResizeOuter(int width, int height) {
    SetWindowPos(mainWindow, NULL, 0, 0, width, height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    Pump(20);
}

void MainWindowTest::ResizeClient(int width, int height) {
    RECT outer, client;
    GetWindowRect(mainWindow, &outer);
    GetClientRect(mainWindow, &client);
    // Outer less client size is what the frame takes. With 1020 outside and 1004 inside that is
    // 16, so a client width of 1013 asks for 1029.
    ResizeOuter(width + (outer.right - outer.left) - client.right,
                height + (outer.bottom - outer.top) - client.bottom);
}

int ScreenPixelsUnlikeTheComposedFrame(const char* what) {
    RECT client;
    GetClientRect(mainWindow, &client);
    if (client.right <= 0 || client.bottom <= 0) return -1;
    Frame screen(client.right, client.bottom), composed(client.right, client.bottom);
    HDC windowDc = GetDC(mainWindow);
    BitBlt(screen.dc, 0, 0, screen.w, screen.h, windowDc, 0, 0, SRCCOPY);
    ReleaseDC(mainWindow, windowDc);
    ComposeWindowFrame(composed.Dc(), composed.w, composed.h);

    const HWND children[4] = {questionEdit, rollButton, soundButton, historyEdit};
    RECT controls[4];
    for (int i = 0; i < 4; ++i) {
        GetWindowRect(children[i], &controls[i]);
        MapWindowPoints(HWND_DESKTOP, mainWindow, (POINT*)&controls[i], 2);
    }
    int differing = 0, compared = 0;
    for (int y = 0; y < screen.h; ++y) {
        for (int x = 0; x < screen.w; ++x) {
            bool covered = false;
            for (const RECT& r : controls) {
                POINT p = {x, y};
                covered = covered || PtInRect(&r, p);
            }
            if (covered) continue;
            ++compared;
            differing += screen.At(x, y) != composed.At(x, y);
        }
    }
    printf("%s: %d of %d pixels differ\n", what, differing, compared);
    return compared > 0 ? differing : -1;
}
