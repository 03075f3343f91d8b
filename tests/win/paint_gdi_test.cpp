// Real GDI painting into a memory device context, checked pixel by pixel.
#include <windows.h>

#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "ui/paint_window.h"
#include "die/model.h"
#include "die/view.h"
#include "oracle/roll.h"
#include "support/shown_colour.h"
#include "ui/ui_resources.h"
#include "win/paint_frame.h"
#include "win/win_fixture.h"

namespace {

const COLORREF BACKGROUND = BACKGROUND_COLOUR;
const COLORREF SPECKLE = RGB(84, 83, 82);

class PaintGdi : public MainWindowTest {
protected:
    // Most frequent colour inside face i, at least 4 pixels in from its edges.
    static COLORREF InteriorMode(const Frame& f, const DieView& v, int face) {
        Triangle t = FaceTriangle(v, face);
        std::map<COLORREF, int> counts;
        // The inset keeps edge strokes out, and taking the most frequent colour outvotes speckles
        // and labels, leaving the fill.
        for (int y = 0; y < f.h; ++y)
            for (int x = 0; x < f.w; ++x)
                if (t.Inside(x, y, -4)) counts[f.At(x, y)]++;
        COLORREF best = 0;
        int most = -1;
        // Equal counts go to the lowest COLORREF, as the map is ordered and the comparison strict.
        // With no pixel inside, the result is 0, which matches none of the expected shades.
        for (const auto& c : counts)
            if (c.second > most) most = c.second, best = c.first;
        return best;
    }
};

bool IsLight(COLORREF c) { return GetRValue(c) >= 200 && GetGValue(c) >= 200 && GetBValue(c) >= 200; }

}  // namespace

TEST_F(PaintGdi, RestFrameShadesFacesByDepth) {
    const int sizes[2][2] = {{1004, 701}, {1012, 713}};
    for (const auto& s : sizes) {
        Frame f(s[0], s[1]);
        ComposeWindowFrame(f.Dc(), f.w, f.h);
        const DieView v = ComputeDieView(15, 0, 0, f.w, f.h);
        SCOPED_TRACE(f.w);
        EXPECT_EQ(Rgb{RGB(37, 37, 37)}, Rgb{InteriorMode(f, v, 15)});
        int neighbours = 0, ring = 0;
        for (int i = 0; i < FACE_COUNT; ++i) {
            const double z = v.centres[i].z;
            if (z > 1.0 && z < 1.2) {
                EXPECT_EQ(Rgb{RGB(32, 32, 32)}, Rgb{InteriorMode(f, v, i)}) << i;
                ++neighbours;
            } else if (z > 0.4 && z < 0.6) {
                EXPECT_EQ(Rgb{RGB(24, 24, 24)}, Rgb{InteriorMode(f, v, i)}) << i;
                ++ring;
            }
        }
        EXPECT_EQ(3, neighbours);
        EXPECT_EQ(6, ring);
        // Empty places show the background: corners, beside the die, under the panel.
        const POINT empty[] = {{2, 2}, {f.w - 3, f.h - 3}, {f.w / 2 - 5, 160}, {f.w - 40, 280},
                               {20, f.h - 100}, {f.w - 20, f.h - 60}};
        for (const POINT& p : empty) EXPECT_EQ(Rgb{BACKGROUND}, Rgb{f.At(p.x, p.y)}) << p.x << "," << p.y;
    }
}

TEST_F(PaintGdi, SpecklesAndLabelsStayInsideTheirFaces) {
    Frame f(1004, 701);
    oracleState = OracleState{4, 0, 1, 0, 28};
    ComposeWindowFrame(f.Dc(), f.w, f.h);
    const DieView v = ComputeDieView(4, 0, 28, f.w, f.h);
    std::vector<Triangle> visible, labelled;
    for (int i = 0; i < FACE_COUNT; ++i) {
        if (v.centres[i].z > 0) visible.push_back(FaceTriangle(v, i));
        if (v.centres[i].z > 1.1) labelled.push_back(FaceTriangle(v, i));
    }
    ASSERT_EQ(10u, visible.size());
    ASSERT_EQ(4u, labelled.size());
    auto insideAny = [](const std::vector<Triangle>& ts, int x, int y) {
        for (const Triangle& t : ts)
            if (t.Inside(x, y, 1)) return true;
        return false;
    };
    const Triangle rolled = FaceTriangle(v, 4);
    int specklesIn = 0, specklesOut = 0, lightInRolled = 0, lightOutsideLabelled = 0;
    // The left half below the title holds nothing but the die.
    for (int y = 135; y < f.h; ++y) {
        for (int x = 0; x < f.w / 2; ++x) {
            const COLORREF c = f.At(x, y);
            if (c == SPECKLE) (insideAny(visible, x, y) ? specklesIn : specklesOut)++;
            if (IsLight(c)) {
                if (rolled.Inside(x, y, 0)) ++lightInRolled;
                if (!insideAny(labelled, x, y)) ++lightOutsideLabelled;
            }
        }
    }
    EXPECT_GT(specklesIn, 35 * 4) << "strokes on every painted face";
    EXPECT_EQ(0, specklesOut);
    EXPECT_GT(lightInRolled, 60) << "label, star and number";
    EXPECT_EQ(0, lightOutsideLabelled);
}

TEST_F(PaintGdi, RollingFramesDifferFromRest) {
    Frame rest(1004, 701), rolling(1004, 701), late(1004, 701);
    oracleState = OracleState{9, 0, 1, 0, 28};
    ComposeWindowFrame(rest.Dc(), rest.w, rest.h);
    oracleState = OracleState{9, 1, 1, 0, 14};
    ComposeWindowFrame(rolling.Dc(), rolling.w, rolling.h);
    oracleState.tick = 27;
    ComposeWindowFrame(late.Dc(), late.w, late.h);
    const int tumbling = rest.DifferingPixels(rolling);
    const int settling = rest.DifferingPixels(late);
    EXPECT_GT(tumbling, 20000);
    EXPECT_GT(settling, 0);
    EXPECT_LT(settling, tumbling) << "tick 27 is a hair from the rest pose";
}
