// The harness's eyes inside Wine, for the oracle and the bare window alike:
//   firstframe CLASS MS  says "ready", then watches for the first window of CLASS
//                        to show its background colour on screen and prints the
//                        wall-clock time of that moment ("frame" and Unix microseconds);
//   roll MS              clicks the oracle's roll button and waits for the roll to
//                        finish (the button disabled, then enabled again);
//   close CLASS          asks the window of CLASS to close.
#include <windows.h>

#include <stdio.h>
#include <string.h>
#include <wchar.h>

#include "win32/shell.h"

namespace {

const COLORREF BACKGROUND = RGB(23, 21, 19);  // the oracle's, and the bare window's

void Out(const char* s) {
    DWORD n;
    WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), s, (DWORD)strlen(s), &n, NULL);
}

// Wall-clock time in microseconds since 1970, the clock the shell's EPOCHREALTIME reads.
unsigned long long UnixMicroseconds() {
    FILETIME ft;
    GetSystemTimePreciseAsFileTime(&ft);
    const unsigned long long t = ((unsigned long long)ft.dwHighDateTime << 32) | ft.dwLowDateTime;
    return (t - 116444736000000000ull) / 10;
}

// The window is visible and a point of its client area shows the background:
// the first frame has reached the screen.
bool FramePainted(HWND window) {
    if (!IsWindowVisible(window)) return false;
    POINT p = {20, 20};
    ClientToScreen(window, &p);
    HDC screen = GetDC(NULL);
    const COLORREF c = GetPixel(screen, p.x, p.y);
    ReleaseDC(NULL, screen);
    return c == BACKGROUND;
}

int FirstFrame(const wchar_t* cls, DWORD limit) {
    Out("ready\n");
    const DWORD start = GetTickCount();
    while (GetTickCount() - start < limit) {
        HWND window = FindWindowW(cls, NULL);
        if (window != NULL && FramePainted(window)) {
            char line[64];
            snprintf(line, sizeof line, "frame %llu\n", UnixMicroseconds());
            Out(line);
            return 0;
        }
        Sleep(1);
    }
    Out("timeout\n");
    return 1;
}

// Waits until the button's enabled state is `enabled`; false on timeout.
bool WaitEnabled(HWND button, bool enabled, DWORD start, DWORD limit) {
    while ((IsWindowEnabled(button) != FALSE) != enabled) {
        if (GetTickCount() - start > limit) return false;
        Sleep(1);
    }
    return true;
}

int Roll(DWORD limit) {
    HWND window = FindWindowW(MAIN_WINDOW_CLASS_NAME, NULL);
    HWND button = window ? GetDlgItem(window, IDC_ROLL) : NULL;
    if (button == NULL) {
        Out("no window\n");
        return 1;
    }
    LARGE_INTEGER f, a, b;
    QueryPerformanceFrequency(&f);
    QueryPerformanceCounter(&a);
    const DWORD start = GetTickCount();
    PostMessageW(window, WM_COMMAND, MAKEWPARAM(IDC_ROLL, BN_CLICKED), (LPARAM)button);
    if (!WaitEnabled(button, false, start, limit) || !WaitEnabled(button, true, start, limit)) {
        Out("timeout\n");
        return 1;
    }
    QueryPerformanceCounter(&b);
    char line[64];
    snprintf(line, sizeof line, "roll %.1f\n", (double)(b.QuadPart - a.QuadPart) * 1000.0 / (double)f.QuadPart);
    Out(line);
    return 0;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc >= 4 && wcscmp(argv[1], L"firstframe") == 0) return FirstFrame(argv[2], (DWORD)_wtoi(argv[3]));
    if (argc >= 3 && wcscmp(argv[1], L"roll") == 0) return Roll((DWORD)_wtoi(argv[2]));
    if (argc >= 2 && wcscmp(argv[1], L"class") == 0) {
        // The oracle's window class, for bench.sh.
        char line[64];
        snprintf(line, sizeof line, "%ls\n", MAIN_WINDOW_CLASS_NAME);
        Out(line);
        return 0;
    }
    if (argc >= 3 && wcscmp(argv[1], L"close") == 0) {
        HWND window = FindWindowW(argv[2], NULL);
        if (window != NULL) PostMessageW(window, WM_CLOSE, 0, 0);
        return window != NULL ? 0 : 1;
    }
    Out("usage: bench_probe firstframe CLASS MS | roll MS | close CLASS\n");
    return 2;
}
