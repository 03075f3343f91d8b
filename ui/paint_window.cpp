// Every frame is composed whole in a back buffer and reaches the window in one
// block copy, so nothing flickers and the update rectangle never matters.
#include "ui/paint_window.h"

#include <stdint.h>
#include <wchar.h>

#include "ui/ui_resources.h"
#include "die/paint.h"
#include "die/view.h"
#include "oracle/outcome.h"
#include "oracle/roll.h"

namespace {

const wchar_t FOOTER_TEXT[] =
    L"Crafted by Voskari Story Tools  |  voskari.example/oracle  |  Space to roll  |  v1.1.0";

GfxColor CaptionColour() { return GfxRgb(215, 183, 124); }
GfxColor BrightColour() { return GfxRgb(241, 236, 225); }
GfxColor MutedColour() { return GfxRgb(183, 173, 157); }

}  // namespace

void ComposeFrame(GfxDC* back, int32_t w, int32_t h) {
    const GfxRect client = {0, 0, w, h};
    const int32_t x = w / 2 + 20;

    GfxFillRect(back, &client, uiResources.backgroundBrush);

    GfxDrawTextItem(back, uiResources.smallFont, CaptionColour(), L"VOSKARI / STORY TOOLS",
             GfxRect{35, 28, 500, 52}, 0);
    GfxDrawTextItem(back, uiResources.titleFont, BrightColour(), L"The Kestrane D20 Oracle",
             GfxRect{35, 73, w - 20, 128}, 0);

    PaintDie(back, ComputeDieView(oracleState.face, oracleState.rolling, oracleState.tick, w, h),
             UiDieFonts());

    wchar_t faceLine[FACE_LINE_CHARS];
    const wchar_t* headline = HeadlineText(oracleState);
    const wchar_t* faceText = FaceLineText(oracleState, faceLine);
    const wchar_t* guidance = GuidanceText(oracleState);

    GfxDrawTextItem(back, uiResources.smallFont, CaptionColour(), L"YOUR QUESTION (OPTIONAL)",
             GfxRect{x, 146, w - 35, 172}, 0);
    GfxDrawTextItem(back, uiResources.headlineFont, BrightColour(), headline,
             GfxRect{x, 295, w - 25, 345}, 0);
    GfxDrawTextItem(back, uiResources.smallFont, CaptionColour(), faceText,
             GfxRect{x, 351, w - 25, 377}, 0);
    GfxDrawTextItem(back, uiResources.bodyFont, MutedColour(), guidance,
             GfxRect{x, 389, w - 35, h - 185}, GFX_DT_WORDBREAK);
    GfxDrawTextItem(back, uiResources.smallFont, CaptionColour(), L"RECENT ROLLS - THIS SESSION",
             GfxRect{35, h - 188, w - 35, h - 163}, 0);
    GfxDrawTextItem(back, uiResources.smallFont, MutedColour(), FOOTER_TEXT,
             GfxRect{35, h - 38, w - 35, h - 12}, GFX_DT_CENTER);
}

void PaintMainWindow(GfxWindow* window) {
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

    ComposeFrame(back, w, h);

    GfxBitBlt(windowDc, 0, 0, w, h, back, 0, 0, GFX_SRCCOPY);

    // A bitmap still selected cannot be freed: put the kept one back first.
    GfxSelectObject(back, keptBitmap);
    GfxDeleteObject(frame);
    GfxDeleteDC(back);
    GfxEndPaint(window, &paint);
}
