// The web shell: the window procedure's work, called on the page's events; no controls, timer or sound.
// Those the page's scripts keep, with the session across a reload.
#include <locale.h>
#include <stdint.h>
#include <wchar.h>

#include "gfx/gfx.h"
#include "ui/layout.h"
#include "ui/paint_window.h"
#include "ui/ui_resources.h"
#include "die/model.h"
#include "die/paint.h"
#include "die/view.h"
#include "oracle/history.h"
#include "oracle/outcome.h"
#include "oracle/platform.h"
#include "oracle/roll.h"
#include "web/exports.h"
#include "web/gfx_web.h"
#include "web/imports.h"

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
    {L"CONTROL_BACK_COLOUR", (int32_t)CONTROL_BACK_COLOUR},
    {L"CONTROL_TEXT_COLOUR", (int32_t)CONTROL_TEXT_COLOUR},
    {L"LAYOUT_INTS", ORACLE_LAYOUT_INTS},
    {L"FACE_COUNT", FACE_COUNT},
    {L"HISTORY_CAPACITY", HISTORY_CAPACITY},
};
const int32_t PAGE_VALUE_COUNT = sizeof kPageValues / sizeof kPageValues[0];

// The die of the Windows window at its first size (the client area of 1004 x
// 701 on Windows 10), whose texts are the fonts' own size.
const double WINDOW_DIE_SCALE = ComputeFrameLayout(1004, 701).dieScale;
// The smallest the page's die texts get.
const int32_t LEAST_DIE_TEXT_PX = 10;

// What the last frame showed beside the die. While a roll tumbles only the die
// moves, so a frame whose texts and arrangement are the last one's repaints
// only the die's box: the rest of the canvas already shows it.
struct ShownFrame {
    int32_t valid;
    const wchar_t* headline;  // static texts
    const wchar_t* guidance;
    wchar_t faceLine[FACE_LINE_CHARS];
};

// The shell's whole state.
struct Shell {
    FrameLayout layout;  // the arrangement for the page's viewport
    // The die's texts for that layout's die: drawn only where they fit whole,
    // and on a die smaller than the window's shrunk with it.
    DieFonts dieFonts;
    int32_t reducedMotion;  // the page asks for no motion
    // The face the die showed before the roll that runs: without motion the die
    // keeps it until the result, so it never shows the answer early.
    int32_t heldFace;
    ShownFrame shown;
    wchar_t restoredQuestion[QUESTION_CHARS];  // a kept roll's question, written by the page
    int32_t layoutInts[ORACLE_LAYOUT_INTS];    // what OracleLayout hands the page
    wchar_t spokenAnswer[SPOKEN_ANSWER_CHARS];  // what OracleSpokenAnswer hands the page
};

// Until the page gives its viewport: the smallest window's arrangement.
Shell shell = {
    ComputeFrameLayout(MIN_TRACK_WIDTH, MIN_TRACK_HEIGHT), {}, 0, START_FACE, {}, {}, {}, {},
};

int32_t ScaledPx(const UiFontSpec& spec, double k) {
    int32_t px = static_cast<int32_t>(-spec.height * k + 0.5);
    if (px < LEAST_DIE_TEXT_PX) px = LEAST_DIE_TEXT_PX;
    return px > -spec.height ? -spec.height : px;
}

void MakeDieFonts(const UiFontSpec& label, int32_t labelPx, const UiFontSpec& number, int32_t numberPx) {
    if (shell.dieFonts.label) GfxDeleteObject(shell.dieFonts.label);
    if (shell.dieFonts.number) GfxDeleteObject(shell.dieFonts.number);
    shell.dieFonts.wholeOnly = WebTextInk;
    shell.dieFonts.label = WebCreateFont(-labelPx, label.weight, label.face);
    shell.dieFonts.number = WebCreateFont(-numberPx, number.weight, number.face);
}

// The die's texts for the die of this layout: the window's sizes and places
// scaled with the die, and the sizes smaller still while some face at rest
// would not show its whole label and number.
void SizeDieFonts(const FrameLayout& f) {
    double k = f.dieScale / WINDOW_DIE_SCALE;
    if (k > 1.0) k = 1.0;
    shell.dieFonts.placeScale = k;
    int32_t labelPx = ScaledPx(BODY_FONT, k);
    int32_t numberPx = ScaledPx(SMALL_FONT, k);
    for (;;) {
        MakeDieFonts(BODY_FONT, labelPx, SMALL_FONT, numberPx);
        bool all = true;
        for (int32_t face = 0; face < FACE_COUNT && all; ++face) {
            all = DieRestLabelFits(ComputeDieViewAt(face, 0, ROLL_TICKS, f.dieScale, f.dieX, f.dieY),
                                   face, shell.dieFonts);
        }
        if (all || (labelPx <= LEAST_DIE_TEXT_PX && numberPx <= LEAST_DIE_TEXT_PX)) return;
        if (labelPx > LEAST_DIE_TEXT_PX) labelPx -= 1;
        if (numberPx > LEAST_DIE_TEXT_PX) numberPx -= 1;
    }
}

void Place(UiWindow window, const ControlRect& r) { JsPlaceControl(window, r.x, r.y, r.w, r.h); }

bool OnlyTheDieMoved(int32_t rolling, const wchar_t* headline, const wchar_t* faceLine,
                     const wchar_t* guidance) {
    const ShownFrame& shown = shell.shown;
    return shown.valid && rolling && wcscmp(shown.headline, headline) == 0 &&
           wcscmp(shown.guidance, guidance) == 0 && wcscmp(shown.faceLine, faceLine) == 0;
}

}  // namespace

void OracleCreate() {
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
    // Enter in the page's question box rolls too.
    SetRollHint(ROLL_HINT_SPACE_OR_ENTER);
    BuildDieModel();
}

int32_t OracleValueCount() { return PAGE_VALUE_COUNT; }

const wchar_t* OracleValueName(int32_t i) {
    return i >= 0 && i < PAGE_VALUE_COUNT ? kPageValues[i].name : L"";
}

int32_t OracleValue(int32_t i) {
    return i >= 0 && i < PAGE_VALUE_COUNT ? kPageValues[i].value : 0;
}

// The page's id of the font the controls use.
int32_t OracleControlFont() { return WebFontId(uiResources.bodyFont); }

const wchar_t* OracleQuestionBoxName() { return QUESTION_BOX_NAME; }

const wchar_t* OracleHistoryBoxName() { return HISTORY_BOX_NAME; }

const wchar_t* OracleHistoryPlaceholder() { return HISTORY_PLACEHOLDER; }

// The viewport changed: pick the arrangement, size the frame, place the
// controls and repaint everything.
void OracleSize(int32_t w, int32_t h) {
    shell.layout = ComputePageLayout(w, h);
    SizeDieFonts(shell.layout);
    shell.shown.valid = 0;
    WebSetClientSize(shell.layout.w, shell.layout.h);
    JsFrameSize(shell.layout.w, shell.layout.h);
    Place(UI_QUESTION_EDIT, shell.layout.controls.question);
    Place(UI_ROLL_BUTTON, shell.layout.controls.roll);
    Place(UI_SOUND_BUTTON, shell.layout.controls.sound);
    Place(UI_HISTORY_EDIT, shell.layout.controls.history);
    PlatformInvalidate(UI_MAIN_WINDOW);
}

void OracleSetReducedMotion(int32_t on) {
    shell.reducedMotion = on != 0;
    shell.shown.valid = 0;
    PlatformInvalidate(UI_MAIN_WINDOW);
}

void OracleSetTouchOnly(int32_t on) {
    SetRollHint(on ? ROLL_HINT_TAP : ROLL_HINT_SPACE_OR_ENTER);
    shell.shown.valid = 0;
    PlatformInvalidate(UI_MAIN_WINDOW);
}

void OraclePaint() {
    DiePose pose = PoseOf(oracleState);
    const int32_t rolling = pose.rolling;
    if (shell.reducedMotion && pose.rolling) pose = DiePose{shell.heldFace, 0, 0};
    const wchar_t* headline = HeadlineText(oracleState);
    const wchar_t* guidance = GuidanceText(oracleState);
    wchar_t faceBuffer[FACE_LINE_CHARS];
    const wchar_t* faceLine = FaceLineText(oracleState, faceBuffer);
    const GfxRect die = DieExtent(shell.layout);
    WebPaintOnly(OnlyTheDieMoved(rolling, headline, faceLine, guidance) ? &die : nullptr);
    if (!shell.dieFonts.wholeOnly) SizeDieFonts(shell.layout);
    PaintFrame(WebMainWindow(), shell.layout, oracleState, pose, shell.dieFonts);
    shell.shown.valid = 1;
    shell.shown.headline = headline;
    shell.shown.guidance = guidance;
    wcsncpy(shell.shown.faceLine, faceLine, FACE_LINE_CHARS - 1);
    shell.shown.faceLine[FACE_LINE_CHARS - 1] = 0;
}

void OracleRoll() {
    const int32_t before = oracleState.face;
    const int32_t wasRolling = oracleState.rolling;
    StartRoll();
    if (!wasRolling && oracleState.rolling) shell.heldFace = before;
}

// The current arrangement for the page's tests: the arrangement, the frame's
// size, the eight text rectangles, the die's extent, then the four controls.
const int32_t* OracleLayout() {
    const FrameLayout& f = shell.layout;
    int32_t* p = shell.layoutInts;
    *p++ = f.arrangement;
    *p++ = f.w;
    *p++ = f.h;
    const GfxRect die = DieExtent(f);
    const GfxRect* rects[9] = {&f.header.rect,   &f.title.rect,    &f.questionCaption.rect,
                               &f.headline.rect, &f.faceLine.rect, &f.guidance.rect,
                               &f.historyCaption.rect, &f.footer.rect, &die};
    for (const GfxRect* r : rects) {
        *p++ = r->left;
        *p++ = r->top;
        *p++ = r->right;
        *p++ = r->bottom;
    }
    const ControlRect* controls[4] = {&f.controls.question, &f.controls.roll, &f.controls.sound,
                                      &f.controls.history};
    for (const ControlRect* c : controls) {
        *p++ = c->x;
        *p++ = c->y;
        *p++ = c->w;
        *p++ = c->h;
    }
    return shell.layoutInts;
}

double OracleDieScale() { return shell.layout.dieScale; }

void OracleToggleSound() { ToggleSound(); }

// The session the page keeps across a reload of its tab: what a roll drew and
// captured, and the calls that put a kept session back.
int32_t OracleFace() { return oracleState.face; }

const wchar_t* OracleRollQuestion() { return rollQuestion; }

// Where the page writes a kept roll's question before oracle_restore_roll.
wchar_t* OracleRestoreQuestion() { return shell.restoredQuestion; }

void OracleRestoreRoll(int32_t face) {
    shell.restoredQuestion[QUESTION_CHARS - 1] = L'\0';
    RestoreRoll(face, shell.restoredQuestion);
    if (!oracleState.rolling) shell.heldFace = oracleState.face;
}

void OracleFinishRoll() { FinishRoll(); }

void OracleTimer() { OnRollTimer(); }

// The rolling flag, so the page can tell a roll from a refused request.
int32_t OracleRolling() { return oracleState.rolling; }

int32_t OracleSoundOn() { return oracleState.soundOn; }

// The answer as a screen reader hears it, for the page's live region: the
// words the Windows program's answer label speaks.
const wchar_t* OracleSpokenAnswer() {
    return SpokenAnswerText(oracleState, shell.spokenAnswer);
}
