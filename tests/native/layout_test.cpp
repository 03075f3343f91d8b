#include <gtest/gtest.h>

#include <stdint.h>

#include <math.h>

#include <string>
#include <vector>

#include "die/model.h"
#include "die/view.h"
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

// An arrangement as the messages name it; its number says nothing.
std::string ArrangementName(int32_t arrangement) {
    switch (arrangement) {
        case FRAME_DESKTOP: return "desktop";
        case FRAME_FITTED: return "fitted";
        case FRAME_COLUMN: return "column";
        case FRAME_LANDSCAPE: return "landscape";
    }
    return "no arrangement (" + std::to_string(arrangement) + ")";
}

GfxRect Box(const ControlRect& c) { return GfxRect{c.x, c.y, c.x + c.w, c.y + c.h}; }

bool Overlap(const GfxRect& a, const GfxRect& b) {
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

std::string Show(const GfxRect& r) {
    return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) +
           "," + std::to_string(r.bottom);
}

struct Named {
    const char* name;
    GfxRect rect;
};

std::vector<Named> TextsAndControls(const FrameLayout& f) {
    return {{"header", f.header.rect},
            {"title", f.title.rect},
            {"question caption", f.questionCaption.rect},
            {"headline", f.headline.rect},
            {"face line", f.faceLine.rect},
            {"guidance", f.guidance.rect},
            {"history caption", f.historyCaption.rect},
            {"footer", f.footer.rect},
            {"question", Box(f.controls.question)},
            {"roll", Box(f.controls.roll)},
            {"sound", Box(f.controls.sound)},
            {"history", Box(f.controls.history)}};
}

struct PageCase {
    int32_t w, h;
    int32_t arrangement;
};
// Phones and tablets both ways round, split screens, zoomed windows, desktops.
const PageCase kPages[] = {
    {320, 480, FRAME_COLUMN},      {360, 640, FRAME_COLUMN},     {390, 844, FRAME_COLUMN},
    {412, 915, FRAME_COLUMN},      {480, 320, FRAME_COLUMN},     {640, 360, FRAME_LANDSCAPE},
    {844, 390, FRAME_LANDSCAPE},   {932, 430, FRAME_LANDSCAPE},  {768, 1024, FRAME_COLUMN},
    {820, 1180, FRAME_COLUMN},     {1180, 820, FRAME_DESKTOP},   {1024, 1366, FRAME_COLUMN},
    {860, 1000, FRAME_FITTED},     {502, 350, FRAME_COLUMN},     {1280, 600, FRAME_LANDSCAPE},
    {1004, 701, FRAME_DESKTOP},    {1920, 1017, FRAME_DESKTOP},  {2560, 1440, FRAME_FITTED},
    {600, 600, FRAME_COLUMN},      {859, 650, FRAME_LANDSCAPE},     {860, 650, FRAME_DESKTOP},
};

// Every arrangement keeps to the screen's width, and the page's own keep the die
// whole and off every text and control, with room for a thumb.
TEST(PageLayoutTest, EveryScreenGetsAnArrangementThatFits) {
    for (const PageCase& c : kPages) {
        SCOPED_TRACE(testing::Message() << c.w << " x " << c.h);
        const FrameLayout f = ComputePageLayout(c.w, c.h);
        EXPECT_EQ(ArrangementName(c.arrangement), ArrangementName(f.arrangement));
        EXPECT_EQ(c.w, f.w);
        EXPECT_GE(f.h, c.h);
        const GfxRect die = DieExtent(f);
        const std::vector<Named> all = TextsAndControls(f);
        for (const Named& n : all) {
            EXPECT_GE(n.rect.left, 0) << n.name;
            EXPECT_LE(n.rect.right, f.w) << n.name;
            EXPECT_LE(n.rect.bottom, f.h) << n.name;
            EXPECT_LT(n.rect.left, n.rect.right) << n.name;
        }
        EXPECT_GE(die.left, 0);
        EXPECT_GE(die.top, 0);
        EXPECT_LE(die.right, f.w);
        EXPECT_LE(die.bottom, f.h);
        EXPECT_GT(f.dieScale, 40.0);
        if (f.arrangement == FRAME_DESKTOP) {
            EXPECT_EQ(ComputeFrameLayout(c.w, c.h).dieScale, f.dieScale);
            continue;
        }
        for (size_t i = 0; i < all.size(); ++i) {
            EXPECT_FALSE(Overlap(die, all[i].rect)) << "die " << Show(die) << " over "
                                                    << all[i].name << " " << Show(all[i].rect);
            for (size_t j = i + 1; j < all.size(); ++j) {
                EXPECT_FALSE(Overlap(all[i].rect, all[j].rect)) << all[i].name << " and "
                                                                << all[j].name;
            }
        }
        EXPECT_GE(f.controls.roll.h, 48);
        EXPECT_GE(f.controls.roll.w, 160);
        EXPECT_GE(f.controls.sound.h, 44);
        EXPECT_GE(f.controls.question.h, 44);
        // A phone upright shows the die, the answer and the roll button at once.
        if (f.arrangement == FRAME_COLUMN && c.w >= 360 && c.h >= 640) {
            EXPECT_LE(die.bottom, c.h);
            EXPECT_LE(f.controls.roll.y + f.controls.roll.h, c.h);
        }
    }
}

// The extent holds every corner the painter can draw, at every tick of a roll
// and at rest, for every face, at a few scales.
// Both sides of every threshold of the page's arrangements, one pixel apart:
// the arrangement, the column's edges (the title's left and right), the die's
// scale (exactly) and centre, the history box's height and the frame's height. Moving a threshold by one,
// or a margin, changes a row.
struct Boundary {
    int32_t w, h, arrangement, left, right;
    double dieScale;
    int32_t dieX, dieY, historyH, frameH;
};
const Boundary kBoundaries[] = {
    {859, 650, FRAME_LANDSCAPE, 16, 723, 65.713384502155407, 216, 202, 230, 650},  // w >= 860 for the window's rows
    {860, 650, FRAME_DESKTOP, 35, 840, 88.571428571428569, 215, 302, 105, 650},  // w >= 860 for the window's rows
    {860, 649, FRAME_LANDSCAPE, 16, 724, 65.713384502155407, 217, 202, 229, 649},  // h >= 650 for the window's rows
    {860, 650, FRAME_DESKTOP, 35, 840, 88.571428571428569, 215, 302, 105, 650},  // h >= 650 for the window's rows
    {559, 400, FRAME_COLUMN, 16, 543, 66.764798654189889, 279, 238, 140, 880},  // w >= 560 for landscape
    {560, 400, FRAME_LANDSCAPE, 16, 424, 64.66197035012091, 142, 242, 140, 682},  // w >= 560 for landscape
    {650, 501, FRAME_COLUMN, 32, 618, 66.764798654189889, 325, 238, 140, 880},  // w * 10 >= h * 13 for landscape
    {650, 500, FRAME_LANDSCAPE, 16, 514, 71.496162338345073, 164, 213, 140, 600},  // w * 10 >= h * 13 for landscape
    {860, 733, FRAME_DESKTOP, 35, 840, 112.28571428571429, 215, 344, 105, 733},  // the desktop die fits its stage, 860 wide
    {860, 734, FRAME_FITTED, 35, 840, 104.09000105141416, 225, 337, 105, 734},  // the desktop die fits its stage, 860 wide
    {1004, 799, FRAME_DESKTOP, 35, 984, 131.14285714285714, 251, 377, 105, 799},  // the desktop die fits, 1004 wide
    {1004, 800, FRAME_FITTED, 35, 984, 121.43833455998319, 261, 370, 105, 800},  // the desktop die fits, 1004 wide
    {1007, 800, FRAME_FITTED, 35, 987, 121.43833455998319, 261, 370, 105, 800},  // the desktop die fits, 800 high
    {1008, 800, FRAME_DESKTOP, 35, 988, 131.42857142857142, 252, 377, 105, 800},  // the desktop die fits, 800 high
    {860, 1037, FRAME_FITTED, 35, 840, 106.19282935548313, 225, 341, 400, 1037},  // upright: the column fits the screen
    {860, 1038, FRAME_COLUMN, 130, 730, 114.07843549574179, 430, 328, 140, 1038},  // upright: the column fits the screen
    {1100, 1100, FRAME_FITTED, 35, 1080, 137.73525391651773, 285, 401, 343, 1100},  // h > w for the upright column
    {1100, 1101, FRAME_COLUMN, 250, 850, 122.22689517400904, 550, 343, 172, 1101},  // h > w for the upright column
    {599, 900, FRAME_COLUMN, 16, 583, 114.07843549574179, 299, 328, 140, 1060},  // column margin 16 below 600, 32 from it
    {600, 900, FRAME_COLUMN, 32, 568, 114.07843549574179, 300, 328, 140, 1060},  // column margin 16 below 600, 32 from it
    {663, 900, FRAME_COLUMN, 32, 631, 114.07843549574179, 331, 328, 140, 1060},  // the column at most 600 wide
    {664, 900, FRAME_COLUMN, 32, 632, 114.07843549574179, 332, 328, 140, 1038},  // the column at most 600 wide
    {481, 900, FRAME_COLUMN, 16, 465, 114.07843549574179, 240, 370, 140, 1102},  // the column's title on one line from 450
    {482, 900, FRAME_COLUMN, 16, 466, 114.07843549574179, 241, 328, 140, 1060},  // the column's title on one line from 450
    {311, 900, FRAME_COLUMN, 16, 295, 71.7590158763537, 155, 289, 140, 1021},  // the headline on one line from 280
    {312, 900, FRAME_COLUMN, 16, 296, 72.021869414362328, 156, 290, 140, 982},  // the headline on one line from 280
    {390, 534, FRAME_COLUMN, 16, 374, 66.764798654189889, 195, 280, 140, 940},  // a short phone's die half its width, or 260 and scroll
    {390, 535, FRAME_COLUMN, 16, 374, 49.679318683629482, 195, 247, 140, 877},  // a short phone's die half its width, or 260 and scroll
    {390, 597, FRAME_COLUMN, 16, 374, 65.97623804016402, 195, 278, 140, 939},  // the die at least 180, or the short phone's
    {390, 598, FRAME_COLUMN, 16, 374, 45.73651561350016, 195, 240, 140, 860},  // the die at least 180, or the short phone's
    {390, 775, FRAME_COLUMN, 16, 374, 92.261591841026188, 195, 328, 140, 1037},  // the die at most the column's width
    {390, 776, FRAME_COLUMN, 16, 374, 92.524445379034802, 195, 329, 140, 1038},  // the die at most the column's width
    {390, 1038, FRAME_COLUMN, 16, 374, 92.524445379034802, 195, 329, 140, 1038},  // the history grows into a spare screen
    {390, 1039, FRAME_COLUMN, 16, 374, 92.524445379034802, 195, 329, 141, 1039},  // the history grows into a spare screen
    {700, 1039, FRAME_COLUMN, 50, 650, 114.07843549574179, 350, 328, 141, 1039},  // a tall column's die past 440
    {700, 1040, FRAME_COLUMN, 50, 650, 114.3412890337504, 350, 328, 141, 1040},  // a tall column's die past 440
    {899, 600, FRAME_LANDSCAPE, 16, 763, 65.713384502155407, 226, 202, 180, 600},  // landscape margin 16 below 900, 32 from it
    {900, 600, FRAME_LANDSCAPE, 32, 748, 65.713384502155407, 235, 202, 180, 600},  // landscape margin 16 below 900, 32 from it
    {969, 600, FRAME_LANDSCAPE, 32, 817, 65.713384502155407, 252, 202, 180, 600},  // the landscape die at most 440
    {970, 600, FRAME_LANDSCAPE, 32, 818, 65.713384502155407, 252, 202, 180, 600},  // the landscape die at most 440
    {601, 360, FRAME_LANDSCAPE, 16, 465, 69.91904111029335, 152, 252, 140, 682},  // the landscape title on one line from 450
    {602, 360, FRAME_LANDSCAPE, 16, 466, 70.181894648301977, 152, 210, 140, 640},  // the landscape title on one line from 450
    {614, 360, FRAME_LANDSCAPE, 16, 478, 71.7590158763537, 155, 213, 140, 640},  // landscape guidance lines
    {615, 360, FRAME_LANDSCAPE, 16, 479, 71.496162338345073, 155, 213, 140, 600},  // landscape guidance lines
};

TEST(PageLayoutTest, BothSidesOfEveryThreshold) {
    for (const Boundary& c : kBoundaries) {
        SCOPED_TRACE(testing::Message() << c.w << " x " << c.h);
        const FrameLayout f = ComputePageLayout(c.w, c.h);
        EXPECT_EQ(ArrangementName(c.arrangement), ArrangementName(f.arrangement));
        EXPECT_EQ(c.left, f.title.rect.left);
        EXPECT_EQ(c.right, f.title.rect.right);
        EXPECT_EQ(c.dieScale, f.dieScale);
        EXPECT_EQ(c.dieX, f.dieX);
        EXPECT_EQ(c.dieY, f.dieY);
        EXPECT_EQ(c.historyH, f.controls.history.h);
        EXPECT_EQ(c.w, f.w);
        EXPECT_EQ(c.frameH, f.h);
    }
    // Each pair differs: neither side stands for the other.
    for (size_t i = 0; i + 1 < sizeof kBoundaries / sizeof kBoundaries[0]; i += 2) {
        const Boundary& a = kBoundaries[i];
        const Boundary& b = kBoundaries[i + 1];
        EXPECT_TRUE(a.arrangement != b.arrangement || a.left != b.left || a.right != b.right ||
                    a.dieScale != b.dieScale || a.dieX != b.dieX || a.dieY != b.dieY ||
                    a.historyH != b.historyH || a.frameH != b.frameH)
            << a.w << " x " << a.h << " and " << b.w << " x " << b.h;
    }
}

TEST(PageLayoutTest, DieExtentHoldsEveryPose) {
    BuildDieModel();
    for (int k = 0; k < 12; ++k) {
        const Vec3& v = dieModel.vertices[k];
        EXPECT_LE(sqrt(v.x * v.x + v.y * v.y + v.z * v.z), DIE_RADIUS);
    }
    FrameLayout f = {};
    f.dieX = 300;
    f.dieY = 400;
    for (double scale : {57.3, 103.14285714285714, 250.9}) {
        f.dieScale = scale;
        const GfxRect box = DieExtent(f);
        int32_t reach = 0;
        for (int32_t face = 0; face < FACE_COUNT; ++face) {
            for (int32_t tick = 0; tick <= 28; ++tick) {
                const DieView v = ComputeDieViewAt(face, tick < 28, tick, scale, f.dieX, f.dieY);
                for (int k = 0; k < 12; ++k) {
                    const int32_t x = v.centreX + (int32_t)(v.rotated[k].x * v.scale);
                    const int32_t y = v.centreY - (int32_t)(v.rotated[k].y * v.scale);
                    // The outline reaches two pixels past a corner.
                    EXPECT_LE(box.left, x - 2);
                    EXPECT_LE(box.top, y - 2);
                    EXPECT_GE(box.right, x + 3);
                    EXPECT_GE(box.bottom, y + 3);
                    const int32_t d = abs(x - f.dieX) > abs(y - f.dieY) ? abs(x - f.dieX) : abs(y - f.dieY);
                    if (d > reach) reach = d;
                }
            }
        }
        // Tight: a tumble reaches within a pixel or two of the bound.
        EXPECT_GE(reach + 4, (box.right - box.left) / 2) << scale;
    }
}

// The tallest band of the first screen (the top h rows, or the frame where it
// is shorter) that no part of the frame reaches into, across the whole width.
// The guidance counts as its first line only, the least it draws.
int32_t LargestEmptyBand(const FrameLayout& f, int32_t h) {
    const int32_t bottom = f.h < h ? f.h : h;
    std::vector<GfxRect> parts;
    for (const Named& n : TextsAndControls(f)) {
        GfxRect r = n.rect;
        if (std::string(n.name) == "guidance") r.bottom = r.top + 22;
        parts.push_back(r);
    }
    parts.push_back(DieExtent(f));
    std::vector<char> used(bottom, 0);
    for (const GfxRect& r : parts) {
        for (int32_t y = r.top < 0 ? 0 : r.top; y < r.bottom && y < bottom; ++y) used[y] = 1;
    }
    int32_t run = 0, most = 0;
    for (int32_t y = 0; y < bottom; ++y) {
        run = used[y] ? 0 : run + 1;
        if (run > most) most = run;
    }
    return most;
}

// No arrangement leaves more than 15 % of the first screen empty between its
// parts (or below them), from phones to large desktops, either way round; and
// where the page's own arrangement fits on the screen, its history box reaches
// down to the footer at the screen's foot: it shows as many lines as fit.
TEST(PageLayoutTest, NoArrangementLeavesTheScreenEmpty) {
    int32_t worst = 0, worstW = 0, worstH = 0;
    for (int32_t w = 320; w <= 2600; w += 12) {
        for (int32_t h = 320; h <= 1700; h += 12) {
            const FrameLayout f = ComputePageLayout(w, h);
            const int32_t band = LargestEmptyBand(f, h);
            EXPECT_LE(band * 100, 15 * h) << w << " x " << h << ": " << band << " rows empty, "
                                          << ArrangementName(f.arrangement);
            if (f.arrangement != FRAME_DESKTOP && f.h == h) {
                EXPECT_GE(f.footer.rect.bottom + 12, h) << w << " x " << h << ": the footer ends at "
                                                        << f.footer.rect.bottom;
            }
            if (band * 1000 / h > worst) {
                worst = band * 1000 / h;
                worstW = w;
                worstH = h;
            }
        }
    }
    printf("largest empty band: %d.%d %% of the screen, at %d x %d\n", worst / 10, worst % 10, worstW, worstH);
}

// Upright tablets: one column, with a die at least the 440 px the column gave
// before it used their height, and the history below it on the same screen.
TEST(PageLayoutTest, UprightTabletsUseTheirHeight) {
    struct Tablet {
        int32_t w, h;
        int32_t side;      // the die's side, worked out from the column's rows
        int32_t historyH;  // the history box's height
    };
    // 768 x 1024 has no room beyond the column's die; 820 x 1180 has 142 px,
    // shared half and half; 1024 x 1366 has 328, of which the die takes 160
    // (up to the column's 600 px width) and the history the rest.
    const Tablet kTablets[] = {{768, 1024, 440, 140}, {820, 1180, 511, 211}, {1024, 1366, 600, 308}};
    for (const Tablet& t : kTablets) {
        SCOPED_TRACE(testing::Message() << t.w << " x " << t.h);
        const FrameLayout f = ComputePageLayout(t.w, t.h);
        EXPECT_EQ(ArrangementName(FRAME_COLUMN), ArrangementName(f.arrangement));
        EXPECT_NEAR((t.side / 2.0 - 3.0) / DIE_RADIUS, f.dieScale, 1e-9);
        EXPECT_GE(f.dieScale, (440 / 2.0 - 3.0) / DIE_RADIUS);
        EXPECT_EQ(t.historyH, f.controls.history.h);
        EXPECT_LE(f.controls.history.y + f.controls.history.h, t.h);
    }
}

}  // namespace
