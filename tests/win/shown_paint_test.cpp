// The shown window receives exactly the frame that the painter composes.
#include <windows.h>

#include <gtest/gtest.h>

#include "oracle/roll.h"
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
