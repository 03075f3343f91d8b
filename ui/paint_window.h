// Composes each frame of the main window whole, in a memory context, and hands
// it to the window at once.
#pragma once
#include <stdint.h>

#include "die/paint.h"
#include "gfx/gfx.h"
#include "ui/layout.h"

// What the die shows: a face, still or tumbling at a tick.
struct DiePose {
    int32_t face;
    int32_t rolling;
    int32_t tick;
};

// How the footer says to roll. The window keeps its first; the page, where
// Enter in the question box rolls too, one of the others.
enum RollHint { ROLL_HINT_SPACE, ROLL_HINT_SPACE_OR_ENTER, ROLL_HINT_TAP };
void SetRollHint(RollHint hint);

// The pose of the oracle's state.
DiePose OraclePose();

// The window's frame: the desktop arrangement for its client area.
void PaintMainWindow(GfxWindow* window);
// A frame of the given arrangement (or, without one, the desktop arrangement
// for the client area), its die in the given pose.
// The die's texts are the window's (UiDieFonts) unless dieFonts is given.
void PaintFrame(GfxWindow* window, const FrameLayout* layout, const DiePose& pose,
                const DieFonts* dieFonts = nullptr);
// Everything of one frame but the memory context and the closing copy: any device context of w x h.
void ComposeFrame(GfxDC* dc, int32_t w, int32_t h);
void ComposeFrameAt(GfxDC* dc, const FrameLayout& layout, const DiePose& pose,
                    const DieFonts* dieFonts = nullptr);
