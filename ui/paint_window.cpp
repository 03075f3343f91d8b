// Every frame is composed whole in a memory context and handed to the window at
// once, so nothing flickers and the update rectangle never matters. On Windows
// the frame is a bitmap that reaches the window in one block copy; the page
// draws straight on its canvas within one task, and the copy ends the frame.
#include "ui/paint_window.h"

#include <stdint.h>
#include <wchar.h>

#include "die/paint.h"
#include "oracle/outcome.h"
#include "ui/app_info.h"
#include "ui/ui_resources.h"

namespace {

#define FOOTER_START L"Crafted by Voskari Story Tools  |  voskari.example/oracle  |  "
#define FOOTER_END L"  |  v" APP_VERSION
// By RollHint: the window's keys, the page's keys, a screen with only touch.
const wchar_t* const kFooterTexts[3] = {
    FOOTER_START L"Space to roll" FOOTER_END,
    FOOTER_START L"Space or Enter to roll" FOOTER_END,
    FOOTER_START L"Tap Roll" FOOTER_END,
};
RollHint rollHint = ROLL_HINT_SPACE;

GfxColor CaptionColour() { return GfxRgb(215, 183, 124); }
GfxColor BrightColour() { return GfxRgb(241, 236, 225); }
GfxColor MutedColour() { return GfxRgb(183, 173, 157); }

void Item(GfxDC* dc, GfxObject font, GfxColor colour, const wchar_t* text, const FrameText& at) {
    GfxDrawTextItem(dc, font, colour, text, at.rect, at.flags);
}

}  // namespace

void SetRollHint(RollHint hint) { rollHint = hint; }

void ComposeFrame(GfxDC* back, const FrameLayout& f, const OracleState& state,
                  const DiePose& pose, const DieFonts& dieFonts) {
    const GfxRect client = {0, 0, f.w, f.h};

    GfxFillRect(back, &client, uiResources.backgroundBrush);

    Item(back, uiResources.smallFont, CaptionColour(), L"VOSKARI / STORY TOOLS", f.header);
    Item(back, uiResources.titleFont, BrightColour(), L"" APP_TITLE, f.title);

    PaintDie(back, LayoutDieView(f, pose.face, pose.rolling, pose.tick), dieFonts);

    wchar_t faceLine[FACE_LINE_CHARS];
    const wchar_t* headline = HeadlineText(state);
    const wchar_t* faceText = FaceLineText(state, faceLine);
    const wchar_t* guidance = GuidanceText(state);

    Item(back, uiResources.smallFont, CaptionColour(), L"YOUR QUESTION (OPTIONAL)",
         f.questionCaption);
    Item(back, uiResources.headlineFont, BrightColour(), headline, f.headline);
    Item(back, uiResources.smallFont, CaptionColour(), faceText, f.faceLine);
    Item(back, uiResources.bodyFont, MutedColour(), guidance, f.guidance);
    Item(back, uiResources.smallFont, CaptionColour(), L"RECENT ROLLS - THIS SESSION",
         f.historyCaption);
    Item(back, uiResources.smallFont, MutedColour(), kFooterTexts[rollHint], f.footer);
}

void PaintFrame(GfxWindow* window, const FrameLayout& layout, const OracleState& state,
                const DiePose& pose, const DieFonts& dieFonts) {
    GfxPaint paint;
    GfxDC* windowDc = GfxBeginPaint(window, &paint);
    GfxRect client;
    GfxGetClientRect(window, &client);
    const int32_t w = client.right;
    const int32_t h = client.bottom;

    // The bitmap must match the window, not the memory DC, which starts monochrome.
    GfxDC* back = GfxCreateCompatibleDC(windowDc);
    GfxObject frame = GfxCreateCompatibleBitmap(windowDc, w, h);
    GfxObject keptBitmap = GfxSelectObject(back, frame);

    ComposeFrame(back, layout, state, pose, dieFonts);

    GfxBitBlt(windowDc, 0, 0, w, h, back, 0, 0, GFX_SRCCOPY);

    // A bitmap still selected cannot be freed: put the kept one back first.
    GfxSelectObject(back, keptBitmap);
    GfxDeleteObject(frame);
    GfxDeleteDC(back);
    GfxEndPaint(window, &paint);
}
