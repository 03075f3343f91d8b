// Composes each frame of the main window off-screen and copies it in one transfer.
#pragma once
#include <stdint.h>

#include "gfx/gfx.h"

void PaintMainWindow(GfxWindow* window);
// Everything of one frame but the buffer and the copy: any device context of w x h.
void ComposeFrame(GfxDC* dc, int32_t w, int32_t h);
