// Composes each frame of the main window off-screen and copies it in one transfer.
#pragma once
#include "app/gfx.h"

void PaintMainWindow(GfxWindow* window);
