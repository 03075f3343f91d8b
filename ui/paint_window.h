// Composes each frame of the main window whole, in a memory context, and hands
// it to the window at once.
#pragma once
#include <stdint.h>

#include "die/paint.h"
#include "die/view.h"
#include "gfx/gfx.h"
#include "oracle/roll.h"
#include "ui/layout.h"

// How the footer says to roll. The window keeps its first; the page, where
// Enter in the question box rolls too, one of the others.
enum RollHint { ROLL_HINT_SPACE, ROLL_HINT_SPACE_OR_ENTER, ROLL_HINT_TAP };
void SetRollHint(RollHint hint);

// One frame of the given arrangement: the texts of state, the die in pose (the
// state's own, or another where the page holds the die still) with its texts
// in dieFonts (the window's are UiDieFonts()), on any device context of the
// layout's size. The caller owns the context; nothing is read from globals but
// the resources and the roll hint.
void ComposeFrame(GfxDC* dc, const FrameLayout& layout, const OracleState& state,
                  const DiePose& pose, const DieFonts& dieFonts);
// The same frame composed in a memory context and copied to the window at once.
void PaintFrame(GfxWindow* window, const FrameLayout& layout, const OracleState& state,
                const DiePose& pose, const DieFonts& dieFonts);
