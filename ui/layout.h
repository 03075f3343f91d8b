// Where everything of a frame goes for a client area of w x h: the texts, the
// die and the four controls. The Windows program always uses the desktop
// arrangement; the page picks one for its viewport.
#pragma once
#include <stdint.h>

#include "die/view.h"
#include "gfx/gfx.h"

struct ControlRect {
    int32_t x, y, w, h;
};

struct ControlLayout {
    ControlRect question;
    ControlRect roll;
    ControlRect sound;
    ControlRect history;
};

enum FrameArrangement {
    FRAME_DESKTOP,    // the window's own: two columns, fixed rows
    FRAME_FITTED,     // the desktop rows, with the die fitted to its stage
    FRAME_COLUMN,     // one column, for narrow screens
    FRAME_LANDSCAPE,  // two compact columns, for short screens
};

// One text item's place and drawing flags.
struct FrameText {
    GfxRect rect;
    unsigned flags;
};

inline FrameText FrameTextAt(int32_t l, int32_t t, int32_t r, int32_t b, unsigned flags = 0) {
    return FrameText{GfxRect{l, t, r, b}, flags};
}

struct FrameLayout {
    int32_t arrangement;
    // The frame's size: the client area, or taller where the page scrolls.
    int32_t w, h;
    FrameText header;
    FrameText title;
    FrameText questionCaption;
    FrameText headline;
    FrameText faceLine;
    FrameText guidance;
    FrameText historyCaption;
    FrameText footer;
    // Pixels per model unit, and the pixel the die's centre is drawn at.
    double dieScale;
    int32_t dieX, dieY;
    ControlLayout controls;
};

// The desktop arrangement's numbers that the page's fitted arrangement keeps.
const int32_t DESKTOP_MARGIN = 35;        // left and right of the panel's texts and controls
const int32_t DESKTOP_COLUMN_GAP = 20;    // from the middle to the right column, and the title's right margin
const int32_t DESKTOP_TITLE_BOTTOM = 128;
const int32_t DESKTOP_QUESTION_Y = 177;
const int32_t DESKTOP_SOUND_FROM_RIGHT = 150;  // the sound button's left edge
const int32_t DESKTOP_SOUND_W = 115;
const int32_t DESKTOP_CAPTION_FROM_BOTTOM = 188;  // the history caption's top
const int32_t DESKTOP_HISTORY_FROM_BOTTOM = 160;  // the history box's top
const int32_t DESKTOP_HISTORY_H = 105;
// The window's die: its scale is the smaller of the height the rows leave it
// over its height in model units and the width over its width in model units;
// not clamped, so a client height of DESKTOP_DIE_ROWS_H or less gives zero or
// below. Its centre: the middle of the left half, a little above the middle of
// the height (integer halves, truncated).
const int32_t DESKTOP_DIE_ROWS_H = 340;
const double DESKTOP_DIE_UNITS_H = 3.5;
const double DESKTOP_DIE_UNITS_W = 4.6;
const int32_t DESKTOP_DIE_RAISE = 45;
// Where the right column, the answer and the controls, starts: the same edge
// as the painted text panel.
inline int32_t DesktopColumnX(int32_t w) { return w / 2 + DESKTOP_COLUMN_GAP; }

// The desktop arrangement for a client area of w x h.
FrameLayout ComputeFrameLayout(int32_t w, int32_t h);
// The die of this layout in a pose.
DieView LayoutDieView(const FrameLayout& layout, int32_t face, int32_t rolling, int32_t tick);
// The window's die in a pose, for a client area of w x h.
DieView ComputeDieView(int32_t face, int32_t rolling, int32_t tick, int32_t w, int32_t h);
// The arrangement the page draws in a viewport of w x h CSS pixels.
FrameLayout ComputePageLayout(int32_t w, int32_t h);
// The desktop arrangement's controls.
ControlLayout ComputeControlLayout(int32_t w, int32_t h);

// The box (left, top, right, bottom, exclusive) that the die of this layout
// stays within at every pose, its outline included.
GfxRect DieExtent(const FrameLayout& layout);
