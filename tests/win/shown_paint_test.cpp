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
