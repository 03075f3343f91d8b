#include "ui/layout.h"

#include <math.h>

FrameLayout ComputeFrameLayout(int32_t w, int32_t h) {
    const int32_t x = DesktopColumnX(w);
    FrameLayout f = {};
    f.arrangement = FRAME_DESKTOP;
    f.w = w;
    f.h = h;
    f.header = FrameTextAt(DESKTOP_MARGIN, 28, 500, 52);
    f.title = FrameTextAt(DESKTOP_MARGIN, 73, w - DESKTOP_COLUMN_GAP, DESKTOP_TITLE_BOTTOM);
    f.questionCaption = FrameTextAt(x, 146, w - DESKTOP_MARGIN, 172);
    f.headline = FrameTextAt(x, 295, w - 25, 345);
    f.faceLine = FrameTextAt(x, 351, w - 25, 377);
    f.guidance = FrameTextAt(x, 389, w - DESKTOP_MARGIN, h - 185, GFX_DT_WORDBREAK);
    f.historyCaption =
        FrameTextAt(DESKTOP_MARGIN, h - DESKTOP_CAPTION_FROM_BOTTOM, w - DESKTOP_MARGIN, h - 163);
    f.footer = FrameTextAt(DESKTOP_MARGIN, h - 38, w - DESKTOP_MARGIN, h - 12, GFX_DT_CENTER);
    f.dieScale = fmin(static_cast<double>(h - DESKTOP_DIE_ROWS_H) / DESKTOP_DIE_UNITS_H,
                      static_cast<double>(w) / DESKTOP_DIE_UNITS_W);
    f.dieX = w / 4;
    f.dieY = (h - DESKTOP_DIE_RAISE) / 2;
    f.controls.question = ControlRect{x, DESKTOP_QUESTION_Y, w - x - DESKTOP_MARGIN, 34};
    f.controls.roll = ControlRect{x, 226, w - x - DESKTOP_MARGIN, 46};
    f.controls.sound = ControlRect{w - DESKTOP_SOUND_FROM_RIGHT, 24, DESKTOP_SOUND_W, 30};
    f.controls.history = ControlRect{DESKTOP_MARGIN, h - DESKTOP_HISTORY_FROM_BOTTOM,
                                     w - 2 * DESKTOP_MARGIN, DESKTOP_HISTORY_H};
    return f;
}

ControlLayout ComputeControlLayout(int32_t w, int32_t h) { return ComputeFrameLayout(w, h).controls; }

DieView LayoutDieView(const FrameLayout& f, int32_t face, int32_t rolling, int32_t tick) {
    return ComputeDieViewAt(face, rolling, tick, f.dieScale, f.dieX, f.dieY);
}

DieView ComputeDieView(int32_t face, int32_t rolling, int32_t tick, int32_t w, int32_t h) {
    return LayoutDieView(ComputeFrameLayout(w, h), face, rolling, tick);
}
