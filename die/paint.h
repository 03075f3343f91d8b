// Paints the visible faces of a posed die.
#pragma once
#include "app/gfx.h"
#include "die/view.h"

void PaintDie(GfxDC* dc, const DieView& view);
