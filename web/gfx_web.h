// What the web shell needs of the drawing surface beyond gfx/gfx.h.
#pragma once
#include <stdint.h>
#include <wchar.h>

#include "gfx/gfx.h"

// A font by em height in pixels (negative, as the painters' fonts are given) and weight.
GfxObject WebCreateFont(int32_t height, int32_t weight, const wchar_t* face);
// The client area in CSS pixels, which GfxGetClientRect reports.
void WebSetClientSize(int32_t w, int32_t h);
// The page's id of a font made by WebCreateFont; 0 for anything else.
int32_t WebFontId(GfxObject font);
// The box the next frames repaint, where nothing else has changed since the
// last frame; null: the whole frame. A frame whose canvas was cleared is whole.
void WebPaintOnly(const GfxRect* box);
// Where a text's ink would lie on the canvas (the die painter's DieTextInk).
void WebTextInk(GfxObject font, const wchar_t* text, const GfxRect& rect, unsigned flags,
                GfxRect* ink);
// The one window the shell paints.
GfxWindow* WebMainWindow();
