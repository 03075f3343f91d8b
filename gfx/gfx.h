// The drawing operations both painters use: a thin, portable face over GDI.
// Each platform implements it once: win32/gfx.cpp maps every call one to one
// onto GDI32/USER32; web/gfx.cpp draws straight on the page's Canvas 2D, where
// the memory context and its bitmap only carry the frame's size and the closing
// copy ends the frame; tests link a recording implementation.
#pragma once
#include <stdint.h>
#include <wchar.h>

struct GfxDC;       // a device context
struct GfxWindow;   // a window
struct GfxObjectT;  // a brush, pen, font, bitmap or region
typedef GfxObjectT* GfxObject;

typedef uint32_t GfxColor;  // 0x00BBGGRR, as COLORREF
constexpr GfxColor GfxRgb(int r, int g, int b) {
    return (GfxColor)((r & 0xFF) | ((g & 0xFF) << 8) | ((b & 0xFF) << 16));
}

struct GfxPoint {
    int32_t x, y;
};
struct GfxRect {
    int32_t left, top, right, bottom;
};

// Opaque room for the platform's paint record (PAINTSTRUCT is 72 bytes on x64).
struct GfxPaint {
    alignas(8) unsigned char bytes[80];
};

// Values as the platform defines them.
const int GFX_PS_SOLID = 0;
const int GFX_TRANSPARENT = 1;
const int GFX_WINDING = 2;
const uint32_t GFX_SRCCOPY = 0x00CC0020;
const unsigned GFX_DT_CENTER = 0x1;
const unsigned GFX_DT_VCENTER = 0x4;
const unsigned GFX_DT_WORDBREAK = 0x10;
const unsigned GFX_DT_SINGLELINE = 0x20;

GfxDC* GfxBeginPaint(GfxWindow* window, GfxPaint* paint);
void GfxEndPaint(GfxWindow* window, const GfxPaint* paint);
void GfxGetClientRect(GfxWindow* window, GfxRect* rect);

GfxDC* GfxCreateCompatibleDC(GfxDC* dc);
GfxObject GfxCreateCompatibleBitmap(GfxDC* dc, int32_t w, int32_t h);
void GfxDeleteDC(GfxDC* dc);
void GfxBitBlt(GfxDC* dst, int32_t x, int32_t y, int32_t w, int32_t h, GfxDC* src, int32_t sx,
               int32_t sy, uint32_t rop);

GfxObject GfxCreateSolidBrush(GfxColor color);
GfxObject GfxCreatePen(int style, int width, GfxColor color);
GfxObject GfxCreatePolygonRgn(const GfxPoint* points, int count, int fillMode);
GfxObject GfxSelectObject(GfxDC* dc, GfxObject object);
void GfxDeleteObject(GfxObject object);

void GfxFillRect(GfxDC* dc, const GfxRect* rect, GfxObject brush);
void GfxPolygon(GfxDC* dc, const GfxPoint* points, int count);
void GfxMoveTo(GfxDC* dc, int32_t x, int32_t y);
void GfxLineTo(GfxDC* dc, int32_t x, int32_t y);
void GfxSetTextColor(GfxDC* dc, GfxColor color);
void GfxSetBkMode(GfxDC* dc, int mode);
void GfxDrawText(GfxDC* dc, const wchar_t* text, int length, GfxRect* rect, unsigned flags);

int GfxSaveDC(GfxDC* dc);
void GfxRestoreDC(GfxDC* dc, int saved);
void GfxSelectClipRgn(GfxDC* dc, GfxObject region);

// One text item: each sets font, colour and mode itself, since whatever was
// drawn before may have left anything selected.
inline void GfxDrawTextItem(GfxDC* dc, GfxObject font, GfxColor colour, const wchar_t* text,
                            GfxRect rect, unsigned flags) {
    GfxSelectObject(dc, font);
    GfxSetTextColor(dc, colour);
    GfxSetBkMode(dc, GFX_TRANSPARENT);
    GfxDrawText(dc, text, -1, &rect, flags);
}
