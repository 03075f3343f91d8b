// The page's own arrangements, for screens the window's does not fit: phones,
// tablets, short and zoomed windows.
#include <math.h>

#include "die/view.h"
#include "ui/layout.h"
#include "ui/ui_resources.h"

namespace {

// Text lines a column of this width gives a sentence of the answers' length.
int32_t LinesFor(int32_t textWidth, int32_t columnWidth, int32_t most) {
    int32_t lines = (textWidth + columnWidth - 1) / columnWidth;
    if (lines < 1) lines = 1;
    return lines > most ? most : lines;
}

// The line height of a font as the page draws it: its size and a quarter of
// it again, the quarter rounded to whole steps of 4 px. That leaves room for
// the browsers that round the font's ascent and descent each up to whole
// pixels (the title's 34 px then needs 41, and gets 42).
int32_t LineFor(const UiFontSpec& font) {
    const int32_t px = -font.height;
    return px + 4 * ((px + 8) / 16);
}
const int32_t SMALL_LINE = LineFor(SMALL_FONT);
const int32_t BODY_LINE = LineFor(BODY_FONT);
const int32_t HEADLINE_LINE = LineFor(HEADLINE_FONT);
const int32_t TITLE_LINE = LineFor(TITLE_FONT);
// The longest guidance and the footer, in body and small pixels, generously.
const int32_t GUIDANCE_WIDTH = 600;
const int32_t FOOTER_WIDTH = 700;
// A footer broken at its spaces ends each line short of the width: the
// page's, which names Enter too, needs a third line on a phone.
const int32_t FOOTER_BREAK_SLACK = 30;
// At most this many lines of guidance or footer: the narrowest screens still
// fit the longest in four.
const int32_t MOST_TEXT_LINES = 4;
// Below these widths the headline or the title may not fit on one line.
const int32_t ONE_LINE_HEADLINE = 280;
const int32_t ONE_LINE_TITLE = 450;

// The side margins: the wide one from these screen widths on, for the
// column and the landscape arrangement.
const int32_t NARROW_MARGIN = 16;
const int32_t WIDE_MARGIN = 32;
const int32_t COLUMN_WIDE_MARGIN_FROM = 600;
const int32_t LANDSCAPE_WIDE_MARGIN_FROM = 900;
// The column grows no wider than this, however wide the screen.
const int32_t MOST_COLUMN_W = 600;
// A screen too small for the desktop rows is landscape from this width on,
// when it is at least this much wider than tall (13 to 10).
const int32_t LANDSCAPE_FROM_W = 560;
const int32_t LANDSCAPE_ASPECT_W = 13;
const int32_t LANDSCAPE_ASPECT_H = 10;

const int32_t SOUND_W = 110;
const int32_t TOUCH_H = 44;  // the question box and the sound button
const int32_t ROLL_H = 52;
const int32_t HISTORY_H = 140;
const int32_t MIN_DIE = 180;
// Where the screen is too short for even the smallest die, the page scrolls
// anyway: the die may then be large enough for its labels.
const int32_t SCROLLED_DIE = 260;
const int32_t MAX_DIE = 440;
// Below a short phone's roll button, to the screen's foot.
const int32_t SHORT_SCREEN_FOOT = 12;
// A short phone keeps the die on its first screen while the die stays at
// least 1 / SHORT_SCREEN_DIE_PART of the screen's width.
const int32_t SHORT_SCREEN_DIE_PART = 2;
// The guidance lines the fitted arrangement keeps beside the die at the least.
const int32_t FITTED_GUIDANCE_LINES = 4;

// The die fitted into a box, whole at every pose: centred across it, and at
// its top, level with the answer beside it, when the box is taller than wide.
void FitDie(FrameLayout& f, int32_t l, int32_t t, int32_t r, int32_t b) {
    const int32_t side = (r - l) < (b - t) ? (r - l) : (b - t);
    f.dieScale = (static_cast<double>(side) / 2.0 - 3.0) / DIE_RADIUS;
    if (f.dieScale < 0.0) f.dieScale = 0.0;
    f.dieX = (l + r) / 2;
    f.dieY = t + side / 2;
}

// The answer, the question and the roll button, from y down in a column from
// l to r; returns the bottom of the last of them. With shortScreen the face
// line and the guidance come after the roll button, not before the question.
int32_t AnswerAndRoll(FrameLayout& f, int32_t l, int32_t r, int32_t y, bool shortScreen = false) {
    const int32_t w = r - l;
    const int32_t headlineLines = w < ONE_LINE_HEADLINE ? 2 : 1;
    const unsigned wrap = headlineLines > 1 ? GFX_DT_WORDBREAK : 0;
    const int32_t guidanceH = LinesFor(GUIDANCE_WIDTH, w, MOST_TEXT_LINES) * BODY_LINE;
    f.headline = FrameTextAt(l, y, r, y + headlineLines * HEADLINE_LINE, wrap);
    y = f.headline.rect.bottom + 2;
    if (!shortScreen) {
        f.faceLine = FrameTextAt(l, y, r, y + SMALL_LINE + 4);
        y = f.faceLine.rect.bottom + 6;
        f.guidance = FrameTextAt(l, y, r, y + guidanceH, GFX_DT_WORDBREAK);
        y = f.guidance.rect.bottom + 10;
    }
    f.questionCaption = FrameTextAt(l, y, r, y + SMALL_LINE + 4);
    y = f.questionCaption.rect.bottom + 2;
    f.controls.question = ControlRect{l, y, w, TOUCH_H};
    y += TOUCH_H + 12;
    f.controls.roll = ControlRect{l, y, w, ROLL_H};
    y += ROLL_H;
    if (shortScreen) {
        y += 12;
        f.faceLine = FrameTextAt(l, y, r, y + SMALL_LINE + 4);
        y = f.faceLine.rect.bottom + 6;
        f.guidance = FrameTextAt(l, y, r, y + guidanceH, GFX_DT_WORDBREAK);
        y = f.guidance.rect.bottom;
    }
    return y;
}

int32_t FooterHeight(int32_t w) { return LinesFor(FOOTER_WIDTH, w - FOOTER_BREAK_SLACK, MOST_TEXT_LINES) * SMALL_LINE; }

// The history and the footer across l to r from y; returns the frame's bottom.
// Where they end above the screen's bottom, the history box grows to it: the
// first screen shows as many lines as fit.
int32_t HistoryAndFooter(FrameLayout& f, int32_t l, int32_t r, int32_t y, int32_t screenBottom) {
    const int32_t footerH = FooterHeight(r - l);
    const int32_t least = SMALL_LINE + 4 + 4 + HISTORY_H + 14 + footerH + 12;
    const int32_t spare = screenBottom - y - least;
    const int32_t historyH = spare > 0 ? HISTORY_H + spare : HISTORY_H;
    f.historyCaption = FrameTextAt(l, y, r, y + SMALL_LINE + 4);
    y = f.historyCaption.rect.bottom + 4;
    f.controls.history = ControlRect{l, y, r - l, historyH};
    y += historyH + 14;
    f.footer = FrameTextAt(l, y, r, y + footerH, GFX_DT_CENTER | GFX_DT_WORDBREAK);
    return f.footer.rect.bottom + 12;
}

// The height HistoryAndFooter takes at the least, across a width of w.
int32_t HistoryAndFooterHeight(int32_t w) {
    return SMALL_LINE + 4 + 4 + HISTORY_H + 14 + FooterHeight(w) + 12;
}

// One column: header and sound button, title, die, answer, question and roll
// button on the first screen of a phone, then the history and the footer.
FrameLayout Column(int32_t w, int32_t h) {
    FrameLayout f = {};
    f.arrangement = FRAME_COLUMN;
    const int32_t margin = w >= COLUMN_WIDE_MARGIN_FROM ? WIDE_MARGIN : NARROW_MARGIN;
    int32_t colW = w - 2 * margin;
    if (colW > MOST_COLUMN_W) colW = MOST_COLUMN_W;
    const int32_t l = (w - colW) / 2;
    const int32_t r = l + colW;

    f.controls.sound = ControlRect{r - SOUND_W, 12, SOUND_W, TOUCH_H};
    f.header = FrameTextAt(l, 14, r - SOUND_W - 10, 56, GFX_DT_WORDBREAK);
    const int32_t titleLines = colW < ONE_LINE_TITLE ? 2 : 1;
    f.title = FrameTextAt(l, 60, r, 60 + titleLines * TITLE_LINE, GFX_DT_WORDBREAK);

    // Lay out below the die first, to give the die what is left of the screen.
    const int32_t dieTop = f.title.rect.bottom + 6;
    const int32_t answer = AnswerAndRoll(f, l, r, 0);
    const int32_t below = answer + 12;
    int32_t side = h - dieTop - below;
    const int32_t most = colW < MAX_DIE ? colW : MAX_DIE;
    if (side > most) side = most;
    // A short phone: with the face line and the guidance after the roll
    // button, a die of at least half the screen's width (on which the rolled
    // face shows its number), the headline and the roll button fit the first
    // screen, the button at its foot within the thumb's reach, so a tap needs
    // no scroll and the whole tumble stays in view.
    bool shortScreen = false;
    if (side < MIN_DIE) {
        AnswerAndRoll(f, l, r, 0, true);
        const int32_t rollBottom = f.controls.roll.y + f.controls.roll.h;
        int32_t shortSide = h - dieTop - 4 - rollBottom - SHORT_SCREEN_FOOT;
        if (shortSide > most) shortSide = most;
        shortScreen = shortSide * SHORT_SCREEN_DIE_PART >= w;
        side = shortScreen ? shortSide : most < SCROLLED_DIE ? most : SCROLLED_DIE;
    }
    // A tall screen (an upright tablet) holds the history too. What it has
    // beyond that, the die and the history share: the die grows by half of
    // it, up to the column's width, and the history box takes the rest.
    const int32_t whole = h - dieTop - 4 - answer - 24 - HistoryAndFooterHeight(colW);
    if (whole > side) side += (whole - side) / 2;
    if (side > colW) side = colW;
    FitDie(f, l, dieTop, r, dieTop + side);
    const int32_t answerBottom = AnswerAndRoll(f, l, r, dieTop + side + 4, shortScreen);

    const int32_t bottom = HistoryAndFooter(f, l, r, answerBottom + 24, h);
    f.w = w;
    f.h = bottom > h ? bottom : h;
    return f;
}

// Two compact columns under one header row: the die on the left, the answer,
// question and roll button on the right; the history across the bottom.
FrameLayout Landscape(int32_t w, int32_t h) {
    FrameLayout f = {};
    f.arrangement = FRAME_LANDSCAPE;
    const int32_t margin = w >= LANDSCAPE_WIDE_MARGIN_FROM ? WIDE_MARGIN : NARROW_MARGIN;
    const int32_t l = margin;
    const int32_t r = w - margin;
    f.controls.sound = ControlRect{r - SOUND_W, 10, SOUND_W, TOUCH_H};
    f.header = FrameTextAt(l, 8, r - SOUND_W - 10, 26);
    const int32_t titleLines = r - SOUND_W - 10 - l < ONE_LINE_TITLE ? 2 : 1;
    f.title = FrameTextAt(l, 26, r - SOUND_W - 10, 26 + titleLines * TITLE_LINE, GFX_DT_WORDBREAK);

    const int32_t top = f.title.rect.bottom + 6;
    const int32_t mid = w / 2;
    const int32_t rightBottom = AnswerAndRoll(f, mid + 12, r, top);
    int32_t dieBottom = rightBottom;
    if (dieBottom - top < MIN_DIE) dieBottom = top + MIN_DIE;
    int32_t dieRight = mid - 12;
    if (dieRight - l > MAX_DIE) {
        // A wide screen: the die keeps its size and sits in the middle of its column.
        const int32_t spare = dieRight - l - MAX_DIE;
        FitDie(f, l + spare / 2, top, dieRight - spare / 2, dieBottom);
    } else {
        FitDie(f, l, top, dieRight, dieBottom);
    }
    const int32_t bottom = HistoryAndFooter(f, l, r, dieBottom + 20, h);
    f.w = w;
    f.h = bottom > h ? bottom : h;
    return f;
}

bool Within(const GfxRect& inner, int32_t l, int32_t t, int32_t r, int32_t b) {
    return inner.left >= l && inner.top >= t && inner.right <= r && inner.bottom <= b;
}

}  // namespace

FrameLayout ComputePageLayout(int32_t w, int32_t h) {
    const bool wide = w >= MIN_TRACK_WIDTH && h >= MIN_TRACK_HEIGHT;
    if (!wide) {
        const bool landscape =
            w >= LANDSCAPE_FROM_W && w * LANDSCAPE_ASPECT_H >= h * LANDSCAPE_ASPECT_W;
        return landscape ? Landscape(w, h) : Column(w, h);
    }
    FrameLayout f = ComputeFrameLayout(w, h);
    // The desktop rows fit, but the die may not: cut at the left, or over the
    // right column or the history box. Then it gets the stage between the title
    // and the history caption.
    const int32_t x = DesktopColumnX(w);
    if (!Within(DieExtent(f), 0, 0, x, f.controls.history.y)) {
        // Upright, the left half leaves the die small: one column, whose die
        // and history take the height, where it all fits on the screen.
        if (h > w) {
            const FrameLayout column = Column(w, h);
            if (column.h <= h) return column;
        }
        f.arrangement = FRAME_FITTED;
        // The stage: the left half between the title and the history caption.
        const int32_t stageL = DESKTOP_COLUMN_GAP;
        const int32_t stageT = DESKTOP_TITLE_BOTTOM + 8;
        const int32_t stageR = x - DESKTOP_COLUMN_GAP;
        const int32_t stageB = h - DESKTOP_CAPTION_FROM_BOTTOM - 8;
        FitDie(f, stageL, stageT, stageR, stageB);
        // Controls of a size for touch, in the same rows.
        const int32_t controlW = w - x - DESKTOP_MARGIN;
        f.controls.question = ControlRect{x, DESKTOP_QUESTION_Y, controlW, TOUCH_H};
        f.controls.roll = ControlRect{x, DESKTOP_QUESTION_Y + TOUCH_H + 12, controlW, ROLL_H};
        f.controls.sound = ControlRect{w - DESKTOP_SOUND_FROM_RIGHT, 17, DESKTOP_SOUND_W, TOUCH_H};
        // A die narrower than its stage leaves the stage's foot to the history,
        // as long as the guidance keeps its lines beside the die.
        const int32_t stageW = stageR - stageL;
        const int32_t stageH = stageB - stageT;
        const int32_t dieFoot = stageT + (stageW < stageH ? stageW : stageH);
        const int32_t guidanceFoot = f.guidance.rect.top + FITTED_GUIDANCE_LINES * BODY_LINE;
        int32_t caption = (dieFoot > guidanceFoot ? dieFoot : guidanceFoot) + 8;
        if (caption > h - DESKTOP_CAPTION_FROM_BOTTOM) caption = h - DESKTOP_CAPTION_FROM_BOTTOM;
        f.guidance.rect.bottom = caption - 2;
        f.historyCaption.rect.top = caption;
        f.historyCaption.rect.bottom = caption + 25;
        f.controls.history.y = caption + 28;
        // The history box keeps the desktop's bottom edge.
        const int32_t historyBottom = h - DESKTOP_HISTORY_FROM_BOTTOM + DESKTOP_HISTORY_H;
        f.controls.history.h = historyBottom - f.controls.history.y;
    }
    return f;
}

GfxRect DieExtent(const FrameLayout& layout) {
    // Corners are whole pixels truncated toward the centre; the outline reaches
    // up to two pixels beyond them.
    const int32_t reach = static_cast<int32_t>(fabs(layout.dieScale) * DIE_RADIUS) + 2;
    return GfxRect{layout.dieX - reach, layout.dieY - reach, layout.dieX + reach + 1,
                   layout.dieY + reach + 1};
}
