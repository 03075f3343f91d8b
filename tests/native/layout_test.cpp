#include <gtest/gtest.h>

#include <stdint.h>

#include "ui/layout.h"

namespace {

void ExpectRect(const ControlRect& want, const ControlRect& got, const char* control) {
    SCOPED_TRACE(control);
    EXPECT_EQ(want.x, got.x);
    EXPECT_EQ(want.y, got.y);
    EXPECT_EQ(want.w, got.w);
    EXPECT_EQ(want.h, got.h);
}

// Worked out by hand from the window's rule, not from the code: the column
// edge is W / 2 + 20 with the half rounded down, so odd widths show the rounding.
struct LayoutCase {
    int32_t w, h;
    ControlLayout want;
};
const LayoutCase kLayouts[] = {
    {1004, 701, {{522, 177, 447, 34}, {522, 226, 447, 46}, {854, 24, 115, 30}, {35, 541, 934, 105}}},
    {845, 611, {{442, 177, 368, 34}, {442, 226, 368, 46}, {695, 24, 115, 30}, {35, 451, 775, 105}}},
    {861, 650, {{450, 177, 376, 34}, {450, 226, 376, 46}, {711, 24, 115, 30}, {35, 490, 791, 105}}},
    {1920, 1017, {{980, 177, 905, 34}, {980, 226, 905, 46}, {1770, 24, 115, 30}, {35, 857, 1850, 105}}},
};

TEST(ControlLayoutTest, ControlsFollowTheClientSize) {
    for (const LayoutCase& c : kLayouts) {
        SCOPED_TRACE(testing::Message() << c.w << " x " << c.h);
        const ControlLayout got = ComputeControlLayout(c.w, c.h);
        ExpectRect(c.want.question, got.question, "question");
        ExpectRect(c.want.roll, got.roll, "roll");
        ExpectRect(c.want.sound, got.sound, "sound");
        ExpectRect(c.want.history, got.history, "history");

        // Every control ends 35 short of the right edge; the footer keeps 55 below the history.
        const ControlRect all[4] = {got.question, got.roll, got.sound, got.history};
        for (const ControlRect& r : all) EXPECT_EQ(c.w - 35, r.x + r.w);
        EXPECT_EQ(c.h - 55, got.history.y + got.history.h);
    }
}

}  // namespace
