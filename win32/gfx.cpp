// The drawing surface on GDI32 and USER32: each function is the call of its name; no state kept.
#include <windows.h>

#include <stddef.h>

#include "gfx/gfx.h"

// Forwards portable drawing calls to GDI and USER32 by reinterpreting handles, points and
// rectangles in place, so nothing is copied or translated and no state is kept here. That works
// only while both sides agree on size, layout and constant values, which the assertions check at
// compile time. Ownership follows GDI: what a create call returns stays with the caller until the
// matching delete call.
static_assert(sizeof(PAINTSTRUCT) <= sizeof(GfxPaint), "GfxPaint too small for PAINTSTRUCT");
// BeginPaint writes a PAINTSTRUCT straight into the caller's GfxPaint, so the storage must suit
// its alignment as well as its size.
static_assert(alignof(PAINTSTRUCT) <= alignof(GfxPaint), "GfxPaint under-aligned");
// Whole arrays of points are passed by cast, so equal size keeps the stride right and the offset
// keeps x and y from swapping.
static_assert(sizeof(GfxPoint) == sizeof(POINT) && offsetof(GfxPoint, y) == offsetof(POINT, y),
              "GfxPoint must be laid out as POINT");
static_assert(sizeof(GfxRect) == sizeof(RECT) && offsetof(GfxRect, top) == offsetof(RECT, top) &&
                  offsetof(GfxRect, right) == offsetof(RECT, right) &&
                  offsetof(GfxRect, bottom) == offsetof(RECT, bottom),
              "GfxRect must be laid out as RECT");
static_assert(sizeof(GfxColor) == sizeof(COLORREF), "GfxColor must be a COLORREF");
// These values reach GDI unconverted; a differing one stops the build instead of drawing wrongly.
static_assert(GFX_PS_SOLID == PS_SOLID && GFX_TRANSPARENT == TRANSPARENT &&
                  GFX_WINDING == WINDING && GFX_SRCCOPY == SRCCOPY,
              "GDI constants");
static_assert(GFX_DT_CENTER == DT_CENTER && GFX_DT_VCENTER == DT_VCENTER &&
                  GFX_DT_WORDBREAK == DT_WORDBREAK && GFX_DT_SINGLELINE == DT_SINGLELINE,
              "DrawText flags");

namespace {

HDC Hdc(GfxDC* dc) { return reinterpret_cast<HDC>(dc); }
HWND Hwnd(GfxWindow* window) { return reinterpret_cast<HWND>(window); }
GfxObject Obj(HGDIOBJ object) { return reinterpret_cast<GfxObject>(object); }
PAINTSTRUCT* Ps(GfxPaint* paint) { return reinterpret_cast<PAINTSTRUCT*>(paint); }

}  // namespace

// The filled paint structure must go back to GfxEndPaint with the same window.
GfxDC* GfxBeginPaint(GfxWindow* window, GfxPaint* paint) {
    return reinterpret_cast<GfxDC*>(BeginPaint(Hwnd(window), Ps(paint)));
}
void GfxEndPaint(GfxWindow* window, const GfxPaint* paint) {
    EndPaint(Hwnd(window), reinterpret_cast<const PAINTSTRUCT*>(paint));
}
void GfxGetClientRect(GfxWindow* window, GfxRect* rect) {
    GetClientRect(Hwnd(window), reinterpret_cast<RECT*>(rect));
}

GfxDC* GfxCreateCompatibleDC(GfxDC* dc) {
    return reinterpret_cast<GfxDC*>(CreateCompatibleDC(Hdc(dc)));
}
// Pass the window's DC here: a new memory DC holds a monochrome bitmap, and a bitmap made to match
// it would be monochrome too.
GfxObject GfxCreateCompatibleBitmap(GfxDC* dc, int32_t w, int32_t h) {
    return Obj(CreateCompatibleBitmap(Hdc(dc), w, h));
}
void GfxDeleteDC(GfxDC* dc) { DeleteDC(Hdc(dc)); }
void GfxBitBlt(GfxDC* dst, int32_t x, int32_t y, int32_t w, int32_t h, GfxDC* src, int32_t sx,
               int32_t sy, uint32_t rop) {
    BitBlt(Hdc(dst), x, y, w, h, Hdc(src), sx, sy, rop);
}

GfxObject GfxCreateSolidBrush(GfxColor color) { return Obj(CreateSolidBrush(color)); }
GfxObject GfxCreatePen(int style, int width, GfxColor color) {
    return Obj(CreatePen(style, width, color));
}
GfxObject GfxCreatePolygonRgn(const GfxPoint* points, int count, int fillMode) {
    return Obj(CreatePolygonRgn(reinterpret_cast<const POINT*>(points), count, fillMode));
}
// Returns the object that was selected before; select it back before deleting the new one.
GfxObject GfxSelectObject(GfxDC* dc, GfxObject object) {
    return Obj(SelectObject(Hdc(dc), reinterpret_cast<HGDIOBJ>(object)));
}
void GfxDeleteObject(GfxObject object) { DeleteObject(reinterpret_cast<HGDIOBJ>(object)); }

// The right and bottom edges are left out: left 0 and right 10 fill columns 0 to 9.
void GfxFillRect(GfxDC* dc, const GfxRect* rect, GfxObject brush) {
    FillRect(Hdc(dc), reinterpret_cast<const RECT*>(rect), reinterpret_cast<HBRUSH>(brush));
}
void GfxPolygon(GfxDC* dc, const GfxPoint* points, int count) {
    Polygon(Hdc(dc), reinterpret_cast<const POINT*>(points), count);
}
void GfxMoveTo(GfxDC* dc, int32_t x, int32_t y) { MoveToEx(Hdc(dc), x, y, nullptr); }
// The end point itself is not drawn.
void GfxLineTo(GfxDC* dc, int32_t x, int32_t y) { LineTo(Hdc(dc), x, y); }
void GfxSetTextColor(GfxDC* dc, GfxColor color) { SetTextColor(Hdc(dc), color); }
void GfxSetBkMode(GfxDC* dc, int mode) { SetBkMode(Hdc(dc), mode); }
void GfxDrawText(GfxDC* dc, const wchar_t* text, int length, GfxRect* rect, unsigned flags) {
    DrawTextW(Hdc(dc), text, length, reinterpret_cast<RECT*>(rect), flags);
}

int GfxSaveDC(GfxDC* dc) { return SaveDC(Hdc(dc)); }
void GfxRestoreDC(GfxDC* dc, int saved) { RestoreDC(Hdc(dc), saved); }
// GDI clips with a copy, so the caller still owns the region; null removes the clip.
void GfxSelectClipRgn(GfxDC* dc, GfxObject region) {
    SelectClipRgn(Hdc(dc), reinterpret_cast<HRGN>(region));
}
