// Paints the visible faces of a posed die.
#pragma once
#include "gfx/gfx.h"
#include "die/view.h"

// Where a text's ink would lie, drawn with the font in rect by the flags.
typedef void (*DieTextInk)(GfxObject font, const wchar_t* text, const GfxRect& rect,
                           unsigned flags, GfxRect* ink);

// The painter's caller owns the fonts: the labels' and the face numbers'.
struct DieFonts {
    GfxObject label;
    GfxObject number;
    // Null: each face's texts at their fixed places, cut to the face (the
    // window's die). Otherwise a text is drawn only where its ink, as this
    // tells it, lies whole inside its face, and the texts' places about the
    // face's centre scale by placeScale (the page's die, which may be small).
    DieTextInk wholeOnly;
    double placeScale;
};

void PaintDie(GfxDC* dc, const DieView& view, const DieFonts& fonts);
// Whether a face's label and number fit whole on it as the page's die draws
// them (fonts.wholeOnly set) in this view.
bool DieRestLabelFits(const DieView& view, int32_t face, const DieFonts& fonts);
