#include "ui/layout.h"

#include "die/view.h"

FrameLayout ComputeFrameLayout(int32_t w, int32_t h) {
    // The right column starts at the same edge as the painted text panel.
    const int32_t x = w / 2 + 20;
    FrameLayout f = {};
    f.arrangement = FRAME_DESKTOP;
    f.w = w;
    f.h = h;
    f.header = FrameTextAt(35, 28, 500, 52);
    f.title = FrameTextAt(35, 73, w - 20, 128);
    f.questionCaption = FrameTextAt(x, 146, w - 35, 172);
    f.headline = FrameTextAt(x, 295, w - 25, 345);
    f.faceLine = FrameTextAt(x, 351, w - 25, 377);
    f.guidance = FrameTextAt(x, 389, w - 35, h - 185, GFX_DT_WORDBREAK);
    f.historyCaption = FrameTextAt(35, h - 188, w - 35, h - 163);
    f.footer = FrameTextAt(35, h - 38, w - 35, h - 12, GFX_DT_CENTER);
    f.dieScale = DieScaleFor(w, h);
    f.dieX = w / 4;
    f.dieY = (h - 45) / 2;
    f.controls.question = ControlRect{x, 177, w - x - 35, 34};
    f.controls.roll = ControlRect{x, 226, w - x - 35, 46};
    f.controls.sound = ControlRect{w - 150, 24, 115, 30};
    f.controls.history = ControlRect{35, h - 160, w - 70, 105};
    return f;
}

ControlLayout ComputeControlLayout(int32_t w, int32_t h) { return ComputeFrameLayout(w, h).controls; }
