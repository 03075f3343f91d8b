// The look both platforms share: brushes and fonts that live from window
// creation to destruction, the values they are made from, and the controls'
// captions and limits.
#pragma once
#include <stdint.h>
#include <wchar.h>

#include "die/paint.h"
#include "gfx/gfx.h"
#include "oracle/roll.h"

struct UiResources {
    GfxObject backgroundBrush;
    GfxObject controlBrush;
    GfxObject titleFont;
    GfxObject bodyFont;
    GfxObject headlineFont;
    GfxObject smallFont;
};

extern UiResources uiResources;

// A font as the platforms make it: em height in pixels (negative), weight, face.
struct UiFontSpec {
    int32_t height;
    int32_t weight;
    const wchar_t* face;
};

const int32_t UI_WEIGHT_NORMAL = 400;
const int32_t UI_WEIGHT_SEMIBOLD = 600;

const UiFontSpec TITLE_FONT = {-34, UI_WEIGHT_NORMAL, L"Georgia"};
const UiFontSpec BODY_FONT = {-18, UI_WEIGHT_NORMAL, L"Segoe UI"};
const UiFontSpec HEADLINE_FONT = {-32, UI_WEIGHT_SEMIBOLD, L"Georgia"};
const UiFontSpec SMALL_FONT = {-14, UI_WEIGHT_NORMAL, L"Segoe UI"};

constexpr GfxColor BACKGROUND_COLOUR = GfxRgb(23, 21, 19);
// The two boxes: light text on dark brown-grey.
constexpr GfxColor CONTROL_BACK_COLOUR = GfxRgb(37, 34, 30);
constexpr GfxColor CONTROL_TEXT_COLOUR = GfxRgb(240, 235, 225);

// What the question box holds: its buffer less the terminator.
const int32_t QUESTION_LIMIT = QUESTION_CHARS - 1;
// The smallest main window (outer size) the desktop arrangement is made for.
const int32_t MIN_TRACK_WIDTH = 860;
const int32_t MIN_TRACK_HEIGHT = 650;

extern const wchar_t ROLL_CAPTION[];
extern const wchar_t HISTORY_PLACEHOLDER[];
// The edit boxes' names, their painted captions in the case a reader speaks.
extern const wchar_t QUESTION_BOX_NAME[];
extern const wchar_t HISTORY_BOX_NAME[];

// The die painter's fonts, from the shared ones.
inline DieFonts UiDieFonts() {
    return DieFonts{uiResources.bodyFont, uiResources.smallFont, nullptr, 1.0};
}
