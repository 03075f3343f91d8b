// The shown window receives exactly the frame that the painter composes.
#include <windows.h>

#include <gtest/gtest.h>

#include <stdio.h>

#include <string>

#include "oracle/roll.h"
#include "ui/layout.h"
#include "win/win_fixture.h"

namespace {

class ShownWindow : public MainWindowTest {
protected:
    // Repaints the window, then compares what is on screen with the composed frame.
    static int Mismatches(const char* what) {
        InvalidateRect(mainWindow, NULL, FALSE);
        UpdateWindow(mainWindow);
        Pump(50);
        return ScreenPixelsUnlikeTheComposedFrame(what);
    }
};

}  // namespace

TEST_F(ShownWindow, PaintsTheComposedFrameInEveryState) {
    ShowAndActivate();
    EXPECT_EQ(0, Mismatches("waiting"));
    oracleState = OracleState{11, 1, 0, 0, 9};
    EXPECT_EQ(0, Mismatches("rolling"));
    oracleState = OracleState{11, 0, 1, 0, 28};
    EXPECT_EQ(0, Mismatches("result"));
    ResizeOuter(1300, 900);
    EXPECT_EQ(0, Mismatches("result after resizing"));
}

// Each way the frame changes size or comes back, and nothing but the program's
// own handling to repaint it: the screen must then hold a fresh frame of the
// new size. Class style 0 gives no repaint on resize, so the program's own
// invalidation is all there is (a shrink invalidates nothing by itself).
TEST_F(ShownWindow, RepaintsTheWholeFrameAfterEveryResize) {
    struct Case {
        const char* what;
        int width, height;  // outer size; 0: a show command instead
        int show;
    };
    const Case cases[] = {
        {"shrunk both ways", 900, 680, 0},
        {"shrunk in width", 870, 680, 0},
        {"shrunk in height", 870, 655, 0},
        {"grown both ways", 1300, 900, 0},
        {"grown in width", 1450, 900, 0},
        {"grown in height", 1450, 1000, 0},
        {"narrower and taller", 1100, 1050, 0},
        {"maximised", 0, 0, SW_MAXIMIZE},
        {"restored from maximised", 0, 0, SW_RESTORE},
        {"minimised", 0, 0, SW_MINIMIZE},
        {"restored from minimised", 0, 0, SW_RESTORE},
    };
    ShowAndActivate();
    oracleState = OracleState{11, 0, 1, 0, 28};
    ASSERT_EQ(0, Mismatches("result"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.width) {
            ResizeOuter(c.width, c.height);
            RECT r;
            GetWindowRect(mainWindow, &r);
            ASSERT_EQ(c.width, r.right - r.left);
            ASSERT_EQ(c.height, r.bottom - r.top);
        } else {
            ShowWindow(mainWindow, c.show);
        }
        Pump(100);
        if (c.show == SW_MINIMIZE) {
            EXPECT_TRUE(IsIconic(mainWindow));
            continue;
        }
        EXPECT_EQ(c.show == SW_MAXIMIZE, IsZoomed(mainWindow) != FALSE);
        EXPECT_EQ(0, ScreenPixelsUnlikeTheComposedFrame(c.what));
    }
}

// At the client size of the window on Windows 10, where the labels that never
// paint lie over the answer and the two captions: nothing of them shows.
TEST_F(ShownWindow, SilentLabelsLeaveTheFrameAsComposedAt1004x701) {
    ShowAndActivate();
    ResizeClient(1004, 701);
    RECT client;
    GetClientRect(mainWindow, &client);
    ASSERT_EQ(1004, client.right);
    ASSERT_EQ(701, client.bottom);
    ASSERT_TRUE(IsWindowVisible(answerLabel));
    EXPECT_EQ(0, Mismatches("waiting at 1004 x 701"));
    oracleState = OracleState{16, 1, 1, 0, 13};
    EXPECT_EQ(0, Mismatches("rolling at 1004 x 701"));
    oracleState = OracleState{16, 0, 1, 0, 28};
    EXPECT_EQ(0, Mismatches("result at 1004 x 701"));
}

namespace {

// The region a repaint request left on the main window, or an empty one.
HRGN UpdateRegionOf(HWND window) {
    HRGN region = CreateRectRgn(0, 0, 0, 0);
    GetUpdateRgn(window, region, FALSE);
    return region;
}

HRGN RegionOf(const GfxRect& r) { return CreateRectRgn(r.left, r.top, r.right, r.bottom); }

// The die's box within the client area, less what the controls cover.
HRGN DieBoxLessControls() {
    RECT client;
    GetClientRect(mainWindow, &client);
    HRGN expected = RegionOf(DieExtent(ComputeFrameLayout(client.right, client.bottom)));
    HRGN all = CreateRectRgnIndirect(&client);
    CombineRgn(expected, expected, all, RGN_AND);
    DeleteObject(all);
    const HWND children[4] = {questionEdit, rollButton, soundButton, historyEdit};
    for (HWND child : children) {
        RECT r;
        GetWindowRect(child, &r);
        MapWindowPoints(HWND_DESKTOP, mainWindow, (POINT*)&r, 2);
        HRGN part = CreateRectRgnIndirect(&r);
        CombineRgn(expected, expected, part, RGN_DIFF);
        DeleteObject(part);
    }
    return expected;
}

// Which controls a repaint request has invalidated: those the frame's copy
// would cover before they paint themselves again.
std::string InvalidatedControls() {
    const HWND children[4] = {questionEdit, rollButton, soundButton, historyEdit};
    const char* names[4] = {"question box", "roll button", "sound button", "history box"};
    std::string hit;
    for (int i = 0; i < 4; ++i) {
        if (GetUpdateRect(children[i], NULL, FALSE)) hit += std::string(hit.empty() ? "" : ", ") + names[i];
    }
    return hit;
}

}  // namespace

// A roll driven tick by tick: each tick invalidates the die's box and nothing
// else, no control, and what the screen then shows is the whole frame of that
// tick. At 1500 x 1060 the die's box reaches into the history box.
TEST_F(ShownWindow, EachTickRepaintsTheDieAloneAndShowsTheWholeFrame) {
    struct Size {
        int w, h;
        bool dieMeetsAControl;
    };
    const Size sizes[] = {{1004, 701, false}, {1500, 1060, true}};
    ShowAndActivate();
    for (const Size& s : sizes) {
        SCOPED_TRACE(std::to_string(s.w) + " x " + std::to_string(s.h));
        ResizeClient(s.w, s.h);
        RECT client;
        GetClientRect(mainWindow, &client);
        ASSERT_EQ(s.w, client.right);
        ASSERT_EQ(s.h, client.bottom);
        const FrameLayout f = ComputeFrameLayout(s.w, s.h);
        const GfxRect die = DieExtent(f);
        EXPECT_EQ(s.dieMeetsAControl, die.bottom > f.controls.history.y) << "the case this size is for";
        Pump(100);

        RollRequested();
        ASSERT_EQ(1, oracleState.rolling);
        // The test drives the ticks itself.
        KillTimer(mainWindow, ROLL_TIMER_ID);
        EXPECT_EQ("", InvalidatedControls()) << "at the roll's start";
        UpdateWindow(mainWindow);
        EXPECT_EQ(0, ScreenPixelsUnlikeTheComposedFrame("the roll's start"));
        for (int tick = 1; tick <= ROLL_TICKS; ++tick) {
            SCOPED_TRACE("tick " + std::to_string(tick));
            RollTimerFired();
            if (tick < ROLL_TICKS) {
                HRGN asked = UpdateRegionOf(mainWindow);
                HRGN expected = DieBoxLessControls();
                RECT box;
                GetRgnBox(asked, &box);
                EXPECT_TRUE(EqualRgn(asked, expected))
                    << "invalidated " << box.left << ", " << box.top << ", " << box.right << ", "
                    << box.bottom << "; the die's box is " << die.left << ", " << die.top << ", "
                    << die.right << ", " << die.bottom;
                DeleteObject(asked);
                DeleteObject(expected);
            }
            // The last tick gives the history box its line: it repaints itself.
            EXPECT_EQ(tick < ROLL_TICKS ? "" : "history box", InvalidatedControls());
            UpdateWindow(mainWindow);
            char what[32];
            snprintf(what, sizeof what, "tick %d", tick);
            EXPECT_EQ(0, ScreenPixelsUnlikeTheComposedFrame(what));
        }
        EXPECT_EQ(0, oracleState.rolling);
        Pump(50);
    }
}
