// The drawing surface on the page's canvas; no pen styles, wide lines, opaque text or clips but triangles.
// Device contexts, their selections, saved states and clip regions are kept here,
// as GDI keeps them; the page is told only what reaches pixels, and only when it
// changes. The memory context draws straight onto the visible canvas: a frame is
// drawn within one task of the page, and a canvas shows only what a task left on it.
#include <string.h>
#include <wchar.h>

#include "gfx/gfx.h"
#include "ui/ui_resources.h"
#include "web/gfx_web.h"
#include "web/imports.h"

enum ObjectKind { KIND_FREE, KIND_BRUSH, KIND_PEN, KIND_FONT, KIND_BITMAP, KIND_REGION };

struct GfxObjectT {
    int32_t kind;
    GfxColor colour;  // brush, pen
    int32_t width;    // pen
    int32_t font;     // font: the page's id
    int32_t w, h;     // bitmap
    GfxPoint points[3];
    int32_t count;  // region
};

struct GfxWindow {};

namespace {

const int OBJECT_CAPACITY = 64;
const int SAVE_DEPTH = 16;
const int RUN_CAPACITY = 256;  // pixel runs of one-pixel lines, drawn as one path
// How far a text's ink, or the box widened to device pixels, may reach past its rectangle.
const int32_t CULL_MARGIN = 8;

struct DcState {
    GfxObject pen;
    GfxObject brush;
    GfxObject font;
    GfxObject bitmap;
    GfxColor textColour;
    int32_t clipCount;  // 0: no clip region
    GfxPoint clip[3];
};

}  // namespace

struct GfxDC {
    int32_t alive;
    int32_t memory;
    DcState state;
    DcState saved[SAVE_DEPTH];
    int32_t savedCount;
    GfxPoint position;
};

namespace {

// The surface's whole state: one window, its two contexts and what the page's canvas holds.
// All zeros to start with, so that the pools take no room in the module.
struct Surface {
    GfxObjectT objects[OBJECT_CAPACITY];  // every object made; KIND_FREE: a slot unused
    // What a new device context holds before anything is selected; set by FreshState.
    GfxObjectT stockPen;
    GfxObjectT stockBrush;
    GfxObjectT stockFont;
    GfxObjectT stockBitmap;
    int32_t fontsMade;         // fonts made so far; a font's page id is its number, from 1
    GfxWindow mainWindow;      // the one window the shell paints
    GfxDC windowDc;            // the window's context: only copied to
    GfxDC memoryDc;            // the one memory context, the only one that draws
    int32_t clientW, clientH;  // the client area, in CSS pixels; 0: not given yet
    int32_t sentClipCount;     // the clip the page's canvas has now; 0: none
    GfxPoint sentClip[3];
    // The box a frame repaints: asked for by the shell, and in force for the
    // frame being drawn unless its canvas was cleared.
    int32_t boxAsked;
    GfxRect box;
    int32_t boxInForce;
    int32_t runs[RUN_CAPACITY * 4];  // pixel runs not yet sent: x, y, w, h each
    int32_t runCount;
    int32_t runColour;  // the runs' one colour, while runCount is not 0
};

Surface surface;

DcState FreshState() {
    surface.stockPen = GfxObjectT{KIND_PEN, 0, 1, 0, 0, 0, {}, 0};
    surface.stockBrush = GfxObjectT{KIND_BRUSH, 0xFFFFFF, 0, 0, 0, 0, {}, 0};
    surface.stockFont = GfxObjectT{KIND_FONT, 0, 0, 0, 0, 0, {}, 0};
    surface.stockBitmap = GfxObjectT{KIND_BITMAP, 0, 0, 0, 1, 1, {}, 0};
    DcState s;
    memset(&s, 0, sizeof s);
    s.pen = &surface.stockPen;
    s.brush = &surface.stockBrush;
    s.font = &surface.stockFont;
    s.bitmap = &surface.stockBitmap;
    s.textColour = 0;
    return s;
}

GfxObject NewObject(int32_t kind) {
    for (GfxObjectT& o : surface.objects) {
        if (o.kind == KIND_FREE) {
            memset(&o, 0, sizeof o);
            o.kind = kind;
            return &o;
        }
    }
    return nullptr;  // as a failed creation: nothing is drawn with it
}

void FlushRuns() {
    if (surface.runCount > 0) {
        JsGfxRuns(surface.runs, surface.runCount, (int32_t)surface.runColour);
    }
    surface.runCount = 0;
}

bool SameClip(const DcState& s) {
    if (s.clipCount != surface.sentClipCount) return false;
    const GfxPoint* sent = surface.sentClip;
    for (int32_t i = 0; i < s.clipCount; ++i) {
        if (s.clip[i].x != sent[i].x || s.clip[i].y != sent[i].y) return false;
    }
    return true;
}

// Only the memory context draws; the window's context is only copied to.
bool Drawable(GfxDC* dc) { return dc == &surface.memoryDc && dc->alive; }

// Whether something within l, t, r, b leaves the box being repainted untouched.
bool Culled(int32_t l, int32_t t, int32_t r, int32_t b) {
    const GfxRect& box = surface.box;
    return surface.boxInForce && (r + CULL_MARGIN <= box.left || l - CULL_MARGIN >= box.right ||
                                  b + CULL_MARGIN <= box.top || t - CULL_MARGIN >= box.bottom);
}

void SyncClip(const DcState& s) {
    if (SameClip(s)) return;
    FlushRuns();
    int32_t xy[6];
    for (int32_t i = 0; i < s.clipCount; ++i) {
        xy[2 * i] = s.clip[i].x;
        xy[2 * i + 1] = s.clip[i].y;
    }
    JsGfxClip(xy, s.clipCount);
    surface.sentClipCount = s.clipCount;
    memcpy(surface.sentClip, s.clip, sizeof surface.sentClip);
}

bool IsSelected(GfxObject o) {
    const GfxDC* dcs[2] = {&surface.windowDc, &surface.memoryDc};
    for (const GfxDC* dc : dcs) {
        if (!dc->alive) continue;
        const DcState& s = dc->state;
        if (s.pen == o || s.brush == o || s.font == o || s.bitmap == o) return true;
    }
    return false;
}

void AddRun(int32_t x, int32_t y, int32_t w, int32_t h, GfxColor colour) {
    if (surface.runCount == RUN_CAPACITY || (int32_t)colour != surface.runColour) FlushRuns();
    surface.runColour = (int32_t)colour;
    int32_t* r = surface.runs + 4 * surface.runCount++;
    r[0] = x;
    r[1] = y;
    r[2] = w;
    r[3] = h;
}

int32_t Abs(int32_t v) { return v < 0 ? -v : v; }

// A triangle's pixels as a GDI region holds them: a pixel is in when its point
// is inside, or on a top or left edge.
struct PixelClip {
    int32_t on;
    GfxPoint p[3];
};

PixelClip ClipOf(const DcState& s) {
    PixelClip c;
    c.on = s.clipCount == 3;
    memcpy(c.p, s.clip, sizeof c.p);
    if (!c.on) return c;
    const int64_t area = (int64_t)(c.p[1].x - c.p[0].x) * (c.p[2].y - c.p[0].y) -
                         (int64_t)(c.p[1].y - c.p[0].y) * (c.p[2].x - c.p[0].x);
    if (area < 0) {
        const GfxPoint t = c.p[1];
        c.p[1] = c.p[2];
        c.p[2] = t;
    }
    if (area == 0) c.on = -1;  // an empty region: nothing gets through
    return c;
}

bool InClip(const PixelClip& c, int32_t x, int32_t y) {
    if (c.on == 0) return true;
    if (c.on < 0) return false;
    for (int k = 0; k < 3; ++k) {
        const GfxPoint& a = c.p[k];
        const GfxPoint& b = c.p[(k + 1) % 3];
        const int64_t dx = b.x - a.x;
        const int64_t dy = b.y - a.y;
        const int64_t w = dx * (y - a.y) - dy * (x - a.x);
        const bool topLeft = (dy == 0 && dx > 0) || dy < 0;
        if (w < 0 || (w == 0 && !topLeft)) return false;
    }
    return true;
}

// Bresenham's line without its end point, as GDI draws with a cosmetic pen
// (the only lines the painters draw are one pixel wide),
// cut to the clip pixel by pixel; neighbouring pixels on one row (or column)
// are joined into one run.
void Line(int32_t x0, int32_t y0, int32_t x1, int32_t y1, GfxColor colour,
          const PixelClip& clip) {
    const int32_t ax = Abs(x1 - x0);
    const int32_t ay = Abs(y1 - y0);
    const int32_t sx = x1 > x0 ? 1 : -1;
    const int32_t sy = y1 > y0 ? 1 : -1;
    const bool xMajor = ax >= ay;
    const int32_t steps = xMajor ? ax : ay;
    int32_t runX = 0, runY = 0, runLen = 0;  // the run's smallest pixel and its length
    int32_t lastX = 0, lastY = 0;
    for (int32_t i = 0; i < steps; ++i) {
        // Minor offset i * minor / major, rounded half up.
        int32_t x, y;
        if (xMajor) {
            x = x0 + sx * i;
            y = y0 + sy * ((2 * i * ay + ax) / (2 * ax));
        } else {
            y = y0 + sy * i;
            x = x0 + sx * ((2 * i * ax + ay) / (2 * ay));
        }
        const bool in = InClip(clip, x, y);
        const bool joins = runLen > 0 && in && (xMajor ? y == lastY : x == lastX);
        if (!joins && runLen > 0) {
            AddRun(runX, runY, xMajor ? runLen : 1, xMajor ? 1 : runLen, colour);
            runLen = 0;
        }
        if (!in) continue;
        if (runLen == 0) {
            runX = x;
            runY = y;
        }
        if (x < runX) runX = x;
        if (y < runY) runY = y;
        runLen += 1;
        lastX = x;
        lastY = y;
    }
    if (runLen > 0) AddRun(runX, runY, xMajor ? runLen : 1, xMajor ? 1 : runLen, colour);
}

}  // namespace

GfxObject WebCreateFont(int32_t height, int32_t weight, const wchar_t* face) {
    GfxObject font = NewObject(KIND_FONT);
    if (!font) return nullptr;
    font->font = ++surface.fontsMade;
    JsGfxFont(font->font, height, weight, face);
    return font;
}

int32_t WebFontId(GfxObject font) { return font && font->kind == KIND_FONT ? font->font : 0; }

void WebPaintOnly(const GfxRect* only) {
    surface.boxAsked = only != nullptr;
    if (only) surface.box = *only;
}

void WebSetClientSize(int32_t w, int32_t h) {
    surface.clientW = w;
    surface.clientH = h;
}

GfxDC* GfxBeginPaint(GfxWindow* window, GfxPaint* paint) {
    (void)window;
    memset(paint, 0, sizeof *paint);
    surface.windowDc.alive = 1;
    surface.windowDc.memory = 0;
    surface.windowDc.state = FreshState();
    surface.windowDc.savedCount = 0;
    return &surface.windowDc;
}

void GfxEndPaint(GfxWindow* window, const GfxPaint* paint) {
    (void)window;
    (void)paint;
    surface.windowDc.alive = 0;
}

void GfxGetClientRect(GfxWindow* window, GfxRect* rect) {
    (void)window;
    // Until the page gives its size: the smallest window's.
    if (!surface.clientW) *rect = GfxRect{0, 0, MIN_TRACK_WIDTH, MIN_TRACK_HEIGHT};
    else *rect = GfxRect{0, 0, surface.clientW, surface.clientH};
}

GfxDC* GfxCreateCompatibleDC(GfxDC* dc) {
    (void)dc;
    // One memory context at a time is all a frame needs.
    if (surface.memoryDc.alive) return nullptr;
    surface.memoryDc.alive = 1;
    surface.memoryDc.memory = 1;
    surface.memoryDc.state = FreshState();
    surface.memoryDc.savedCount = 0;
    surface.memoryDc.position = GfxPoint{0, 0};
    return &surface.memoryDc;
}

GfxObject GfxCreateCompatibleBitmap(GfxDC* dc, int32_t w, int32_t h) {
    (void)dc;
    GfxObject bitmap = NewObject(KIND_BITMAP);
    if (!bitmap) return nullptr;
    bitmap->w = w;
    bitmap->h = h;
    return bitmap;
}

void GfxDeleteDC(GfxDC* dc) {
    if (!dc || dc != &surface.memoryDc) return;
    FlushRuns();
    surface.memoryDc.alive = 0;
}

void GfxBitBlt(GfxDC* dst, int32_t x, int32_t y, int32_t w, int32_t h, GfxDC* src, int32_t sx,
               int32_t sy, uint32_t rop) {
    (void)x, (void)y, (void)w, (void)h, (void)sx, (void)sy, (void)rop;
    if (dst != &surface.windowDc || !Drawable(src)) return;
    FlushRuns();
    // The page's clips nest inside the box's: the last one comes off first.
    if (surface.sentClipCount) {
        JsGfxClip(nullptr, 0);
        surface.sentClipCount = 0;
    }
    JsGfxPresent();
    surface.boxInForce = 0;
}

GfxObject GfxCreateSolidBrush(GfxColor color) {
    GfxObject brush = NewObject(KIND_BRUSH);
    if (brush) brush->colour = color & 0xFFFFFF;
    return brush;
}

GfxObject GfxCreatePen(int style, int width, GfxColor color) {
    (void)style;  // solid is the only style drawn
    GfxObject pen = NewObject(KIND_PEN);
    if (!pen) return nullptr;
    pen->colour = color & 0xFFFFFF;
    pen->width = width < 1 ? 1 : width;
    return pen;
}

GfxObject GfxCreatePolygonRgn(const GfxPoint* points, int count, int fillMode) {
    (void)fillMode;  // a triangle fills the same either way
    if (count != 3) return nullptr;
    GfxObject region = NewObject(KIND_REGION);
    if (!region) return nullptr;
    memcpy(region->points, points, sizeof region->points);
    region->count = 3;
    return region;
}

GfxObject GfxSelectObject(GfxDC* dc, GfxObject object) {
    if (!dc || !dc->alive || !object) return nullptr;
    DcState& s = dc->state;
    GfxObject previous = nullptr;
    switch (object->kind) {
    case KIND_PEN: previous = s.pen; s.pen = object; break;
    case KIND_BRUSH: previous = s.brush; s.brush = object; break;
    case KIND_FONT: previous = s.font; s.font = object; break;
    case KIND_BITMAP:
        if (!dc->memory) return nullptr;
        previous = s.bitmap;
        s.bitmap = object;
        // A new size (or pixel ratio) clears the canvas and its state, its clip included.
        if (object != &surface.stockBitmap) {
            FlushRuns();
            const int32_t cleared = JsGfxCanvasSize(object->w, object->h);
            if (cleared) surface.sentClipCount = 0;
            surface.boxInForce = surface.boxAsked && !cleared;
            if (surface.boxInForce) {
                const GfxRect& box = surface.box;
                JsGfxBox(box.left, box.top, box.right, box.bottom);
            }
        }
        break;
    case KIND_REGION:
        GfxSelectClipRgn(dc, object);
        return nullptr;
    default: return nullptr;
    }
    return previous;
}

void GfxDeleteObject(GfxObject object) {
    if (!object || object < surface.objects || object >= surface.objects + OBJECT_CAPACITY) return;
    // GDI refuses to delete what a device context still holds.
    if (IsSelected(object)) return;
    object->kind = KIND_FREE;
}

void GfxFillRect(GfxDC* dc, const GfxRect* rect, GfxObject brush) {
    if (!Drawable(dc) || !brush || brush->kind != KIND_BRUSH) return;
    if (rect->right <= rect->left || rect->bottom <= rect->top) return;
    if (Culled(rect->left, rect->top, rect->right, rect->bottom)) return;
    SyncClip(dc->state);
    FlushRuns();
    JsGfxFillRect(rect->left, rect->top, rect->right, rect->bottom, (int32_t)brush->colour);
}

void GfxPolygon(GfxDC* dc, const GfxPoint* points, int count) {
    if (!Drawable(dc) || count < 2 || count > 16) return;
    const DcState& s = dc->state;
    GfxRect bounds = {points[0].x, points[0].y, points[0].x, points[0].y};
    for (int i = 1; i < count; ++i) {
        if (points[i].x < bounds.left) bounds.left = points[i].x;
        if (points[i].x > bounds.right) bounds.right = points[i].x;
        if (points[i].y < bounds.top) bounds.top = points[i].y;
        if (points[i].y > bounds.bottom) bounds.bottom = points[i].y;
    }
    const int32_t pen = s.pen->width;
    if (Culled(bounds.left - pen, bounds.top - pen, bounds.right + pen, bounds.bottom + pen)) return;
    SyncClip(s);
    FlushRuns();
    int32_t xy[32];
    for (int i = 0; i < count; ++i) {
        xy[2 * i] = points[i].x;
        xy[2 * i + 1] = points[i].y;
    }
    JsGfxPolygon(xy, count, (int32_t)s.brush->colour, (int32_t)s.pen->colour, s.pen->width);
}

void GfxMoveTo(GfxDC* dc, int32_t x, int32_t y) {
    if (!dc || !dc->alive) return;
    dc->position = GfxPoint{x, y};
}

void GfxLineTo(GfxDC* dc, int32_t x, int32_t y) {
    if (!Drawable(dc)) return;
    const GfxPoint from = dc->position;
    dc->position = GfxPoint{x, y};
    if (Culled(from.x < x ? from.x : x, from.y < y ? from.y : y, (from.x > x ? from.x : x) + 1,
               (from.y > y ? from.y : y) + 1)) {
        return;
    }
    // Lines are cut here, exactly; the page's clip is for text and fills.
    SyncClip(dc->state);
    const GfxObjectT* pen = dc->state.pen;
    Line(from.x, from.y, x, y, pen->colour, ClipOf(dc->state));
}

void GfxSetTextColor(GfxDC* dc, GfxColor color) {
    if (dc && dc->alive) dc->state.textColour = color & 0xFFFFFF;
}

// Every text the painters draw is transparent, the only mode the canvas draws.
void GfxSetBkMode(GfxDC* dc, int mode) {
    (void)dc;
    (void)mode;
}

void GfxDrawText(GfxDC* dc, const wchar_t* text, int length, GfxRect* rect, unsigned flags) {
    if (!Drawable(dc) || !text) return;
    const size_t n = length < 0 ? wcslen(text) : (size_t)length;
    if (n == 0 || Culled(rect->left, rect->top, rect->right, rect->bottom)) return;
    SyncClip(dc->state);
    FlushRuns();
    const DcState& s = dc->state;
    JsGfxText(text, (int32_t)n, rect->left, rect->top, rect->right, rect->bottom, flags,
              s.font->font, (int32_t)s.textColour);
}

int GfxSaveDC(GfxDC* dc) {
    if (!dc || !dc->alive || dc->savedCount == SAVE_DEPTH) return 0;
    dc->saved[dc->savedCount++] = dc->state;
    return dc->savedCount;
}

void GfxRestoreDC(GfxDC* dc, int saved) {
    if (!dc || !dc->alive) return;
    // A negative number counts back from the latest save.
    const int index = saved < 0 ? dc->savedCount + saved + 1 : saved;
    if (index < 1 || index > dc->savedCount) return;
    dc->state = dc->saved[index - 1];
    dc->savedCount = index - 1;
}

void GfxSelectClipRgn(GfxDC* dc, GfxObject region) {
    if (!dc || !dc->alive) return;
    DcState& s = dc->state;
    if (!region) {
        s.clipCount = 0;
        return;
    }
    if (region->kind != KIND_REGION) return;
    // The context's own copy: the region may be deleted at once.
    memcpy(s.clip, region->points, sizeof s.clip);
    s.clipCount = region->count;
}

void WebTextInk(GfxObject font, const wchar_t* text, const GfxRect& rect, unsigned flags,
                GfxRect* ink) {
    int32_t box[4] = {0, 0, 0, 0};
    if (font && font->kind == KIND_FONT && text && text[0]) {
        JsGfxTextInk(text, (int32_t)wcslen(text), rect.left, rect.top, rect.right, rect.bottom,
                     flags, font->font, box);
    }
    *ink = GfxRect{box[0], box[1], box[2], box[3]};
}

GfxWindow* WebMainWindow() { return &surface.mainWindow; }
