// Paints the visible faces of a posed die.
#pragma once
#include "gfx/gfx.h"
#include "die/view.h"

// The painter's caller owns the fonts: the labels' and the face numbers'.
struct DieFonts {
    GfxObject label;
    GfxObject number;
};

void PaintDie(GfxDC* dc, const DieView& view, const DieFonts& fonts);
