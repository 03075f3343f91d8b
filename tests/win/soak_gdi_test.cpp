// Twenty thousand frames with real GDI: every frame must come out as the first
// one of its state did, and the process must hold as many GDI objects at the end
// as after the first frames. A frame that failed to make one of its brushes,
// pens or regions (a handle table or memory run out by leaks) would differ.
#include <windows.h>

#include <gtest/gtest.h>

#include <stdint.h>
#include <stdio.h>
#include <string.h>

#include <vector>

#include "ui/paint_window.h"
#include "oracle/roll.h"
#include "win/paint_frame.h"
#include "win/win_fixture.h"

namespace {

const int FRAMES = 20000;
const int W = 1004;
const int H = 701;
// Each frame starts from this, so a frame that painted nothing cannot pass.
const COLORREF UNPAINTED = RGB(255, 0, 255);

// The states of one roll in turn: waiting, the 28 repaints of the tumble, the result.
const int STATES = ROLL_TICKS + 2;
OracleState StateOf(int i) {
    const int s = i % STATES;
    if (s == 0) return ORACLE_START;
    if (s == STATES - 1) return OracleState{6, 0, 1, 0, ROLL_TICKS};
    return OracleState{6, 1, 0, 0, s - 1};
}

// One frame composed straight into the canvas, over a colour no frame uses.
void PaintFrame(Frame& canvas) {
    RECT all = {0, 0, W, H};
    HBRUSH unpainted = CreateSolidBrush(UNPAINTED);
    FillRect(canvas.dc, &all, unpainted);
    DeleteObject(unpainted);
    ComposeWindowFrame((GfxDC*)canvas.dc, W, H);
}

// GDI objects the process holds now.
int LiveGdiObjects() {
    const DWORD counted = GetGuiResources(GetCurrentProcess(), GR_GDIOBJECTS);
    if (counted != 0) return (int)counted;
    // Wine answers 0 here (a stub). Its handle table also takes a handle by its
    // index alone, so trying every index counts the live objects.
    int n = 0;
    for (UINT_PTR i = 1; i < 0x10000; ++i) n += GetObjectType((HGDIOBJ)i) != 0;
    return n;
}

}  // namespace

// The program's own window procedure, under a class name of this test's: its
// WM_CREATE makes the real fonts and brushes, and the tests that look for the
// oracle's window by its class, which may run meanwhile, cannot find this one.
class SoakGdi : public ::testing::Test {
protected:
    void SetUp() override {
        ResetOracle();
        HINSTANCE instance = GetModuleHandleW(NULL);
        WNDCLASSEXW wc;
        ZeroMemory(&wc, sizeof wc);
        wc.cbSize = sizeof wc;
        wc.lpfnWndProc = MainWndProc;
        wc.hInstance = instance;
        wc.lpszClassName = L"KestraneSoakWindow";
        WNDCLASSEXW existing;
        existing.cbSize = sizeof existing;
        if (!GetClassInfoExW(instance, wc.lpszClassName, &existing)) RegisterClassExW(&wc);
        mainWindow = CreateWindowExW(0, wc.lpszClassName, L"soak", WS_OVERLAPPEDWINDOW, 0, 0,
                                     MAIN_WINDOW_WIDTH, MAIN_WINDOW_HEIGHT, NULL, NULL, instance,
                                     NULL);
        ASSERT_NE(nullptr, mainWindow);
    }
    void TearDown() override {
        if (IsWindow(mainWindow)) DestroyWindow(mainWindow);
        MSG m;
        while (PeekMessageW(&m, NULL, 0, 0, PM_REMOVE)) {
        }
    }
};

// Without a count that sees objects come and go, the soak below would prove nothing.
TEST_F(SoakGdi, ObjectCountSeesObjectsComeAndGo) {
    const int before = LiveGdiObjects();
    ASSERT_GT(before, 0);
    HGDIOBJ made[50];
    for (int i = 0; i < 50; ++i) made[i] = i % 2 ? (HGDIOBJ)CreateSolidBrush(RGB(i, 0, 0))
                                                 : (HGDIOBJ)CreatePen(PS_SOLID, 1, RGB(0, i, 0));
    EXPECT_EQ(before + 50, LiveGdiObjects());
    for (HGDIOBJ o : made) DeleteObject(o);
    EXPECT_EQ(before, LiveGdiObjects());
}

TEST_F(SoakGdi, TwentyThousandFramesComeOutAlikeAndLeaveNoObjects) {
    Frame canvas(W, H);
    ASSERT_NE(nullptr, canvas.bits);

    // The first frame of each state is the reference for all later ones. The
    // window paints once too, so that what its first paint sets up for good
    // (its device context) is there before the count is taken.
    std::vector<std::vector<uint32_t>> reference;
    for (int i = 0; i < STATES; ++i) {
        oracleState = StateOf(i);
        if (i == 0) SendMessageW(mainWindow, WM_PAINT, 0, 0);
        PaintFrame(canvas);
        reference.push_back(canvas.Pixels());
        size_t unpainted = 0;
        for (uint32_t p : reference.back()) unpainted += (p & 0xFFFFFF) == 0xFF00FF;
        EXPECT_EQ(0u, unpainted) << "state " << i << ": the frame covers the whole client area";
    }
    // Every state looks different from the one before it, so a frame that
    // painted the wrong state or nothing cannot pass as the right one.
    for (int i = 0; i < STATES; ++i) {
        EXPECT_NE(reference[(size_t)i], reference[(size_t)((i + 1) % STATES)]) << "state " << i;
    }

    const int objectsBefore = LiveGdiObjects();
    const DWORD start = GetTickCount();
    int differing = 0, firstDiffering = -1;
    for (int i = STATES; i < FRAMES; ++i) {
        oracleState = StateOf(i);
        // The paint handler's own back buffer too, on the hidden window: its
        // pixels go nowhere, but what it leaked would show in the count.
        if (i % 10 == 0) SendMessageW(mainWindow, WM_PAINT, 0, 0);
        PaintFrame(canvas);
        if (!canvas.Equals(reference[(size_t)(i % STATES)])) {
            if (firstDiffering < 0) firstDiffering = i;
            ++differing;
        }
        // Stop at the first sign of a leak: with its handle table full, Wine's
        // own drawing code can fail an assertion and hang in its debugger.
        if (i % 1000 == 0) {
            ASSERT_EQ(objectsBefore, LiveGdiObjects()) << "after frame " << i;
        }
    }
    const DWORD elapsed = GetTickCount() - start;
    const int objectsAfter = LiveGdiObjects();

    EXPECT_EQ(0, differing) << "the first differing frame was frame " << firstDiffering;
    EXPECT_EQ(objectsBefore, objectsAfter) << "GDI objects held before and after the frames";

    // Fresh objects of every kind a frame makes can still be created.
    const POINT triangle[3] = {{10, 10}, {200, 40}, {60, 300}};
    HBRUSH brush = CreateSolidBrush(RGB(1, 2, 3));
    HPEN pen = CreatePen(PS_SOLID, 2, RGB(126, 125, 121));
    HRGN region = CreatePolygonRgn(triangle, 3, WINDING);
    HDC dc = CreateCompatibleDC(canvas.dc);
    HBITMAP big = CreateCompatibleBitmap(canvas.dc, 1920, 1017);
    EXPECT_NE(nullptr, brush);
    EXPECT_NE(nullptr, pen);
    EXPECT_NE(nullptr, region);
    EXPECT_NE(nullptr, dc);
    EXPECT_NE(nullptr, big);
    DeleteObject(big);
    DeleteDC(dc);
    DeleteObject(region);
    DeleteObject(pen);
    DeleteObject(brush);
    EXPECT_EQ(objectsBefore, LiveGdiObjects());

    printf("soak: %d frames of %dx%d in %lu ms, %d GDI objects before and %d after\n", FRAMES, W,
           H, (unsigned long)elapsed, objectsBefore, objectsAfter);
}
