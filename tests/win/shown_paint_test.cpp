// The shown window receives exactly the frame that the painter composes.
#include <windows.h>

#include <gtest/gtest.h>

#include "app/paint_window.h"
#include "oracle/roll.h"
#include "win/paint_frame.h"
#include "win/win_fixture.h"

namespace {

class ShownWindow : public MainWindowTest {
protected:
    // The client area as it is on screen now, and the frame composed for it.
    static int Mismatches(const char* what) {
        InvalidateRect(mainWindow, NULL, FALSE);
        UpdateWindow(mainWindow);
        Pump(50);
        RECT client;
        GetClientRect(mainWindow, &client);
        Frame screen(client.right, client.bottom), composed(client.right, client.bottom);
        HDC windowDc = GetDC(mainWindow);
        BitBlt(screen.dc, 0, 0, screen.w, screen.h, windowDc, 0, 0, SRCCOPY);
        ReleaseDC(mainWindow, windowDc);
        ComposeFrame(composed.Dc(), composed.w, composed.h);

        // The child controls lie over the frame; compare everything else.
        RECT controls[4] = {ChildRect(questionEdit), ChildRect(rollButton), ChildRect(soundButton),
                            ChildRect(historyEdit)};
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
