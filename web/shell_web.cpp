// The web shell: what the window procedure does on Windows, as functions the
// page calls on its events.
#include <locale.h>
#include <stdint.h>

#include "app/gfx.h"
#include "app/layout.h"
#include "app/paint_window.h"
#include "app/ui_resources.h"
#include "die/model.h"
#include "oracle/outcome.h"
#include "oracle/platform.h"
#include "oracle/roll.h"
#include "web/gfx_web.h"
#include "web/imports.h"

#define ORACLE_EXPORT(name) extern "C" __attribute__((export_name(#name)))

namespace {
const int32_t FW_NORMAL = 400;
const int32_t FW_SEMIBOLD = 600;
}  // namespace

ORACLE_EXPORT(oracle_create) void OracleCreate() {
    // The C library's wide formatted print passes through the multibyte locale:
    // in the plain "C" one every character past ASCII would end the text.
    setlocale(LC_ALL, "C.UTF-8");
    uiResources.backgroundBrush = GfxCreateSolidBrush(GfxRgb(23, 21, 19));
    uiResources.controlBrush = GfxCreateSolidBrush(GfxRgb(37, 34, 30));
    uiResources.titleFont = WebCreateFont(-34, FW_NORMAL, L"Georgia");
    uiResources.bodyFont = WebCreateFont(-18, FW_NORMAL, L"Segoe UI");
    uiResources.headlineFont = WebCreateFont(-32, FW_SEMIBOLD, L"Georgia");
    uiResources.smallFont = WebCreateFont(-14, FW_NORMAL, L"Segoe UI");
    BuildDieModel();
}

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

// One face through the same unbiased draw as a roll, without rolling: -1 if the
// generator failed.
ORACLE_EXPORT(oracle_draw_face) int32_t OracleDrawFace() {
    int32_t face = 0;
    return DrawFace(&face) ? face : -1;
}

// The three answer texts as the frame shows them, for the page's live region.
ORACLE_EXPORT(oracle_headline) const wchar_t* OracleHeadline() { return HeadlineText(oracleState); }

ORACLE_EXPORT(oracle_face_line) const wchar_t* OracleFaceLine() {
    static wchar_t faceLine[FACE_LINE_CHARS];
    return FaceLineText(oracleState, faceLine);
}

ORACLE_EXPORT(oracle_guidance) const wchar_t* OracleGuidance() { return GuidanceText(oracleState); }
