// Frame composition, timed against a floor frame in the same run: the back
// buffer as the paint handler makes it (compatible with the screen's DC), one
// FillRect, one BitBlt to the screen, release. The real frame differs only in
// ComposeFrame taking the FillRect's place. Then the paint handler itself on the
// shown main window, against a window whose WM_PAINT is that floor frame.
// Prints figures only; nothing here passes or fails.
#include <windows.h>

#include <stdio.h>
#include <stdlib.h>

#include <algorithm>
#include <vector>

#include "ui/paint_window.h"
#include "win32/shell.h"
#include "ui/ui_resources.h"
#include "oracle/platform.h"
#include "oracle/roll.h"

namespace {

double NowMs() {
    static LARGE_INTEGER frequency = [] {
        LARGE_INTEGER f;
        QueryPerformanceFrequency(&f);
        return f;
    }();
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    return (double)now.QuadPart * 1000.0 / (double)frequency.QuadPart;
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

struct DisplayState {
    const char* name;
    OracleState state;
};
const DisplayState kStates[] = {
    {"waiting", {15, 0, 0, 0, 0}},       {"rolling, tick 1", {7, 1, 0, 0, 1}},
    {"rolling, tick 9", {7, 1, 0, 0, 9}}, {"rolling, tick 18", {7, 1, 0, 0, 18}},
    {"rolling, tick 27", {7, 1, 0, 0, 27}}, {"result", {7, 0, 1, 0, 28}},
};
const int STATE_COUNT = sizeof kStates / sizeof kStates[0];

struct Size {
    int w, h;
};
// The initial window's client area on Windows 10, and a full-HD screen's.
const Size kSizes[] = {{1004, 701}, {1920, 1017}};

const int WARM_UP = 20;
const int ROUNDS = 15;
const int PER_ROUND = 10;

void FloorContent(HDC back, int w, int h) {
    RECT all = {0, 0, w, h};
    FillRect(back, &all, (HBRUSH)uiResources.backgroundBrush);
}

// One frame into `target`; returns its time in ms.
template <typename Content>
double TimeFrame(HDC target, int w, int h, Content content) {
    const double start = NowMs();
    HDC back = CreateCompatibleDC(target);
    HBITMAP frame = CreateCompatibleBitmap(target, w, h);
    HGDIOBJ kept = SelectObject(back, frame);
    content(back, w, h);
    BitBlt(target, 0, 0, w, h, back, 0, 0, SRCCOPY);
    SelectObject(back, kept);
    DeleteObject(frame);
    DeleteDC(back);
    GdiFlush();
    return NowMs() - start;
}

// One line of a Markdown table.
void Row(const char* what, int w, int h, const char* state, double frame, double floor) {
    printf("| %s | %d x %d | %s | %.2f ms | %.2f ms | %.2f |\n", what, w, h, state, frame, floor,
           frame / floor);
    fflush(stdout);
}

void ComposedFrames(HDC screen) {
    const auto real = [](HDC back, int w, int h) {
        ComposeFrame((GfxDC*)back, ComputeFrameLayout(w, h), oracleState, PoseOf(oracleState),
                     UiDieFonts());
    };
    for (const Size& s : kSizes) {
        for (int i = 0; i < WARM_UP; ++i) {
            oracleState = kStates[i % STATE_COUNT].state;
            TimeFrame(screen, s.w, s.h, real);
            TimeFrame(screen, s.w, s.h, FloorContent);
        }
        // Rounds interleave the states and the floor, so that a busy moment of
        // the machine falls on all of them alike.
        std::vector<double> times[STATE_COUNT], floor;
        for (int round = 0; round < ROUNDS; ++round) {
            for (int k = 0; k < STATE_COUNT; ++k) {
                oracleState = kStates[k].state;
                for (int i = 0; i < PER_ROUND; ++i) times[k].push_back(TimeFrame(screen, s.w, s.h, real));
                for (int i = 0; i < PER_ROUND; ++i)
                    floor.push_back(TimeFrame(screen, s.w, s.h, FloorContent));
            }
        }
        const double floorMs = Median(floor);
        for (int k = 0; k < STATE_COUNT; ++k) {
            Row("ComposeFrame", s.w, s.h, kStates[k].name, Median(times[k]), floorMs);
        }
    }
}

LRESULT CALLBACK FloorWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_ERASEBKGND) return 1;
    if (message == WM_PAINT) {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(window, &ps);
        RECT client;
        GetClientRect(window, &client);
        HDC back = CreateCompatibleDC(dc);
        HBITMAP frame = CreateCompatibleBitmap(dc, client.right, client.bottom);
        HGDIOBJ kept = SelectObject(back, frame);
        FillRect(back, &client, (HBRUSH)uiResources.backgroundBrush);
        BitBlt(dc, 0, 0, client.right, client.bottom, back, 0, 0, SRCCOPY);
        SelectObject(back, kept);
        DeleteObject(frame);
        DeleteDC(back);
        EndPaint(window, &ps);
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

// Invalidates the window alone (not its controls) and has it paint now.
double TimeRepaint(HWND window) {
    const double start = NowMs();
    RedrawWindow(window, NULL, NULL, RDW_INVALIDATE | RDW_NOCHILDREN | RDW_UPDATENOW);
    GdiFlush();
    return NowMs() - start;
}

// The whole client invalidated, as a tick once asked: the window has no
// clip-children style, so its controls are invalidated and repainted with it.
double TimeWholeTick(HWND window) {
    const double start = NowMs();
    InvalidateRect(window, NULL, FALSE);
    UpdateWindow(window);
    GdiFlush();
    return NowMs() - start;
}

// A tick's repaint request as the program makes it, and the paint it leads
// to; the floor window repaints whole.
double TimeTick(HWND window) {
    const double start = NowMs();
    if (window == mainWindow) {
        PlatformInvalidate(UI_MAIN_WINDOW, UI_REPAINT_DIE);
    } else {
        InvalidateRect(window, NULL, FALSE);
    }
    UpdateWindow(window);
    GdiFlush();
    return NowMs() - start;
}

void PumpPending() {
    MSG m;
    while (PeekMessageW(&m, NULL, 0, 0, PM_REMOVE)) {
        TranslateMessage(&m);
        DispatchMessageW(&m);
    }
}

// Sets the outer size that gives this client size under the system's frame.
void SetClientSize(HWND window, int w, int h) {
    RECT r = {0, 0, w, h};
    AdjustWindowRectEx(&r, WS_OVERLAPPEDWINDOW, FALSE, 0);
    SetWindowPos(window, NULL, 0, 0, r.right - r.left, r.bottom - r.top,
                 SWP_NOZORDER | SWP_NOACTIVATE);
}

void ShownWindowFrames(HINSTANCE instance) {
    WNDCLASSEXW wc;
    ZeroMemory(&wc, sizeof wc);
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = FloorWndProc;
    wc.hInstance = instance;
    wc.lpszClassName = L"KestraneBenchFloor";
    RegisterClassExW(&wc);
    HWND floorWindow = CreateWindowExW(0, wc.lpszClassName, L"floor", WS_OVERLAPPEDWINDOW, 0, 0,
                                       MAIN_WINDOW_WIDTH, MAIN_WINDOW_HEIGHT, NULL, NULL, instance,
                                       NULL);
    const Size s = kSizes[0];
    HWND windows[2] = {mainWindow, floorWindow};
    for (HWND w : windows) {
        SetClientSize(w, s.w, s.h);
        ShowWindow(w, SW_SHOWNOACTIVATE);
        UpdateWindow(w);
    }
    PumpPending();
    RECT client;
    GetClientRect(mainWindow, &client);

    const int shownStates[] = {0, 2, 5};
    struct Way {
        const char* name;
        double (*time)(HWND);
    };
    const Way ways[] = {{"PaintMainWindow shown", TimeRepaint},
                        {"tick repaint, whole client + controls (before)", TimeWholeTick},
                        {"tick repaint, the die's box (after)", TimeTick}};
    for (const Way& way : ways) {
        for (int i = 0; i < WARM_UP; ++i) {
            oracleState = kStates[shownStates[i % 3]].state;
            way.time(mainWindow);
            way.time(floorWindow);
        }
        std::vector<double> times[3], floor;
        for (int round = 0; round < ROUNDS; ++round) {
            for (int k = 0; k < 3; ++k) {
                oracleState = kStates[shownStates[k]].state;
                // The two windows overlap: bring each up in turn.
                SetWindowPos(mainWindow, HWND_TOP, 0, 0, 0, 0,
                             SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
                PumpPending();
                for (int i = 0; i < PER_ROUND; ++i) times[k].push_back(way.time(mainWindow));
                SetWindowPos(floorWindow, HWND_TOP, 0, 0, 0, 0,
                             SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
                PumpPending();
                for (int i = 0; i < PER_ROUND; ++i) floor.push_back(way.time(floorWindow));
            }
        }
        const double floorMs = Median(floor);
        for (int k = 0; k < 3; ++k) {
            Row(way.name, (int)client.right, (int)client.bottom, kStates[shownStates[k]].name,
                Median(times[k]), floorMs);
        }
    }
    DestroyWindow(floorWindow);
}

}  // namespace

int wmain() {
    SetProcessDPIAware();
    HINSTANCE instance = GetModuleHandleW(NULL);
    // The program's own window, hidden: its creation makes the real fonts and
    // brushes and builds the die.
    RegisterMainWindowClass(instance);
    mainWindow = CreateMainWindow(instance);
    if (mainWindow == NULL) {
        printf("the main window could not be created\n");
        return 1;
    }
    HDC screen = GetDC(NULL);
    printf("| frame | client | state | median | floor | ratio |\n|---|---|---|---|---|---|\n");
    ComposedFrames(screen);
    ReleaseDC(NULL, screen);
    ShownWindowFrames(instance);
    DestroyWindow(mainWindow);
    return 0;
}
