// Brushes and fonts that live from window creation to destruction.
#pragma once
#include "app/gfx.h"

struct UiResources {
    GfxObject backgroundBrush;
    GfxObject controlBrush;
    GfxObject titleFont;
    GfxObject bodyFont;
    GfxObject headlineFont;
    GfxObject smallFont;
};

extern UiResources uiResources;
