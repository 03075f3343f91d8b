// The web shell: what the window procedure does on Windows, as functions the
// page calls on its events.
#include <locale.h>
#include <stdint.h>

#include "gfx/gfx.h"
#include "ui/layout.h"
#include "ui/paint_window.h"
#include "ui/ui_resources.h"
#include "die/model.h"
#include "oracle/outcome.h"
#include "oracle/platform.h"
#include "oracle/roll.h"
#include "web/gfx_web.h"
#include "web/imports.h"

#define ORACLE_EXPORT(name) extern "C" __attribute__((export_name(#name)))

namespace {

GfxObject MakeFont(const UiFontSpec& font) {
    return WebCreateFont(font.height, font.weight, font.face);
}

// The numbers the page shares with the core, by name: each is defined once, here
// or in the portable code, and the page reads them at start.
struct NamedValue {
    const wchar_t* name;
    int32_t value;
};

const NamedValue kPageValues[] = {
    {L"UI_QUESTION_EDIT", UI_QUESTION_EDIT},
    {L"UI_ROLL_BUTTON", UI_ROLL_BUTTON},
    {L"UI_SOUND_BUTTON", UI_SOUND_BUTTON},
    {L"UI_HISTORY_EDIT", UI_HISTORY_EDIT},
    {L"DT_CENTER", (int32_t)GFX_DT_CENTER},
    {L"DT_VCENTER", (int32_t)GFX_DT_VCENTER},
    {L"DT_WORDBREAK", (int32_t)GFX_DT_WORDBREAK},
    {L"DT_SINGLELINE", (int32_t)GFX_DT_SINGLELINE},
    {L"QUESTION_LIMIT", QUESTION_LIMIT},
    {L"MIN_WIDTH", MIN_TRACK_WIDTH},
    {L"MIN_HEIGHT", MIN_TRACK_HEIGHT},
    {L"BACKGROUND_COLOUR", (int32_t)BACKGROUND_COLOUR},
    {L"CONTROL_BACK_COLOUR", (int32_t)CONTROL_BACK_COLOUR},
    {L"CONTROL_TEXT_COLOUR", (int32_t)CONTROL_TEXT_COLOUR},
    {L"ROLL_TICK_MS", (int32_t)ROLL_TICK_MS},
};
const int32_t PAGE_VALUE_COUNT = sizeof kPageValues / sizeof kPageValues[0];

}  // namespace

ORACLE_EXPORT(oracle_create) void OracleCreate() {
    // The C library's wide formatted print passes through the multibyte locale:
    // in the plain "C" one every character past ASCII would end the text.
    setlocale(LC_ALL, "C.UTF-8");
    uiResources.backgroundBrush = GfxCreateSolidBrush(BACKGROUND_COLOUR);
    uiResources.controlBrush = GfxCreateSolidBrush(CONTROL_BACK_COLOUR);
    uiResources.titleFont = MakeFont(TITLE_FONT);
    uiResources.bodyFont = MakeFont(BODY_FONT);
    uiResources.headlineFont = MakeFont(HEADLINE_FONT);
    uiResources.smallFont = MakeFont(SMALL_FONT);
    // The page's controls start empty: their captions come from here, as on Windows.
    PlatformSetWindowText(UI_ROLL_BUTTON, ROLL_CAPTION);
    PlatformSetWindowText(UI_SOUND_BUTTON, SOUND_OFF_TEXT);
    PlatformSetWindowText(UI_HISTORY_EDIT, HISTORY_PLACEHOLDER);
    BuildDieModel();
}

ORACLE_EXPORT(oracle_value_count) int32_t OracleValueCount() { return PAGE_VALUE_COUNT; }

ORACLE_EXPORT(oracle_value_name) const wchar_t* OracleValueName(int32_t i) {
    return i >= 0 && i < PAGE_VALUE_COUNT ? kPageValues[i].name : L"";
}

ORACLE_EXPORT(oracle_value) int32_t OracleValue(int32_t i) {
    return i >= 0 && i < PAGE_VALUE_COUNT ? kPageValues[i].value : 0;
}

// The page's id of the font the controls use.
ORACLE_EXPORT(oracle_control_font) int32_t OracleControlFont() { return WebFontId(uiResources.bodyFont); }

// The page's client area changed: place the controls and repaint everything.
ORACLE_EXPORT(oracle_size) void OracleSize(int32_t w, int32_t h) {
    WebSetClientSize(w, h);
    const ControlLayout layout = ComputeControlLayout(w, h);
    JsPlaceControl(UI_QUESTION_EDIT, layout.question.x, layout.question.y, layout.question.w,
                   layout.question.h);
    JsPlaceControl(UI_ROLL_BUTTON, layout.roll.x, layout.roll.y, layout.roll.w, layout.roll.h);
    JsPlaceControl(UI_SOUND_BUTTON, layout.sound.x, layout.sound.y, layout.sound.w,
                   layout.sound.h);
    JsPlaceControl(UI_HISTORY_EDIT, layout.history.x, layout.history.y, layout.history.w,
                   layout.history.h);
    PlatformInvalidate(UI_MAIN_WINDOW);
}

ORACLE_EXPORT(oracle_paint) void OraclePaint() { PaintMainWindow(WebMainWindow()); }

ORACLE_EXPORT(oracle_roll) void OracleRoll() { StartRoll(); }

ORACLE_EXPORT(oracle_toggle_sound) void OracleToggleSound() { ToggleSound(); }

ORACLE_EXPORT(oracle_timer) void OracleTimer() { OnRollTimer(); }

// The rolling flag, so the page can tell a roll from a refused request.
ORACLE_EXPORT(oracle_rolling) int32_t OracleRolling() { return oracleState.rolling; }

ORACLE_EXPORT(oracle_sound_on) int32_t OracleSoundOn() { return oracleState.soundOn; }

// The three answer texts as the frame shows them, for the page's live region.
ORACLE_EXPORT(oracle_headline) const wchar_t* OracleHeadline() { return HeadlineText(oracleState); }

ORACLE_EXPORT(oracle_face_line) const wchar_t* OracleFaceLine() {
    static wchar_t faceLine[FACE_LINE_CHARS];
    return FaceLineText(oracleState, faceLine);
}

ORACLE_EXPORT(oracle_guidance) const wchar_t* OracleGuidance() { return GuidanceText(oracleState); }
