// The drawing seam as the program has it, win32/gfx.cpp on real GDI, held
// against what it was asked to draw. This executable's Gfx* functions record
// each call and the state GDI keeps for it (pens, brushes, fonts, text colour
// and mode, the clip region, saved states), then hand it to win32/gfx.cpp,
// compiled in here under its own namespace; after each fill, polygon and text
// the pixels it changed in the memory bitmap are checked against the record:
// colours, a pen's width across an edge, a font's height, nothing outside the
// call's own shape or its clip, a text only blended between what lay under it
// and its colour.
#include <windows.h>
#include <stddef.h>

#include <gtest/gtest.h>

#include <math.h>
#include <stdio.h>

#include <map>
#include <string>
#include <vector>

#include "die/model.h"
#include "gfx/gfx.h"
#include "ui/paint_window.h"
#include "ui/ui_resources.h"
#include "oracle/roll.h"
#include "win/paint_frame.h"

namespace real {
#include "win32/gfx.cpp"
}

namespace {

struct Kept {
    enum Kind { Brush, Pen, Region, Font } kind = Brush;
    COLORREF colour = 0;
    int width = 0;
    std::vector<GfxPoint> points;
    int fillMode = 0;
    int fontHeight = 0;
};

struct DcState {
    GfxObject pen = nullptr, brush = nullptr, font = nullptr;
    COLORREF text = RGB(0, 0, 0);
    int bkMode = 2;  // OPAQUE, a new context's
    bool clipped = false;
    std::vector<GfxPoint> clip;
    int clipMode = 0;
};

Kept Make(Kept::Kind kind, COLORREF colour = 0) {
    Kept k;
    k.kind = kind;
    k.colour = colour;
    return k;
}

std::map<GfxObject, Kept> objects;
std::map<GfxDC*, DcState> states;
std::map<GfxDC*, std::vector<DcState>> saved;

// The bitmap watched, and what was found.
Frame* watched = nullptr;
struct Counts {
    int fills = 0, polygons = 0, texts = 0, clippedTexts = 0, pens = 0, fonts = 0;
};
Counts counts;
std::vector<std::string> faults;

void Fault(const char* format, ...) {
    if (faults.size() > 20) return;
    char line[512];
    va_list args;
    va_start(args, format);
    vsnprintf(line, sizeof line, format, args);
    va_end(args);
    faults.push_back(line);
}

// Winding number of a closed polygon around the pixel centre (x + 0.5, y + 0.5).
int Winding(const std::vector<GfxPoint>& p, double x, double y) {
    int w = 0;
    for (size_t i = 0; i < p.size(); ++i) {
        const GfxPoint a = p[i], b = p[(i + 1) % p.size()];
        const double cross = (b.x - a.x) * (y - a.y) - (x - a.x) * (b.y - a.y);
        if (a.y <= y && b.y > y && cross > 0) ++w;
        if (a.y > y && b.y <= y && cross < 0) --w;
    }
    return w;
}

double EdgeDistance(const std::vector<GfxPoint>& p, double x, double y) {
    double best = 1e9;
    for (size_t i = 0; i < p.size(); ++i) {
        const double ax = p[i].x, ay = p[i].y, bx = p[(i + 1) % p.size()].x, by = p[(i + 1) % p.size()].y;
        const double dx = bx - ax, dy = by - ay, len2 = dx * dx + dy * dy;
        double t = len2 > 0 ? ((x - ax) * dx + (y - ay) * dy) / len2 : 0;
        t = t < 0 ? 0 : t > 1 ? 1 : t;
        best = fmin(best, hypot(x - ax - t * dx, y - ay - t * dy));
    }
    return best;
}

// Inside the shape by its fill mode, or within `margin` of its edges.
bool Inside(const std::vector<GfxPoint>& p, int mode, int x, int y, double margin) {
    const int w = Winding(p, x + 0.5, y + 0.5);
    const bool in = mode == GFX_WINDING ? w != 0 : (w & 1) != 0;
    if (margin >= 0) return in || EdgeDistance(p, x + 0.5, y + 0.5) <= margin;
    return in && EdgeDistance(p, x + 0.5, y + 0.5) > -margin;
}

bool InClip(const DcState& s, int x, int y, double margin) {
    return !s.clipped || Inside(s.clip, s.clipMode, x, y, margin);
}

int Channel(COLORREF c, int i) { return i == 0 ? GetRValue(c) : i == 1 ? GetGValue(c) : GetBValue(c); }

// The pixels a call changed, by comparing before and after.
struct Change {
    std::vector<uint32_t> before;
    explicit Change(const Frame& f) : before(f.Pixels()) {}
    static COLORREF Of(uint32_t p) { return RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF); }
    COLORREF Before(const Frame& f, int x, int y) const { return Of(before[(size_t)y * f.w + x]); }
};

template <typename F>
void ForChanged(const Frame& f, const Change& c, F each) {
    GdiFlush();
    for (int y = 0; y < f.h; ++y)
        for (int x = 0; x < f.w; ++x)
            if (f.bits[(size_t)y * f.w + x] != c.before[(size_t)y * f.w + x]) each(x, y);
}

void CheckFill(GfxDC* dc, const GfxRect& r, GfxObject brush, const Change& c) {
    const DcState& s = states[dc];
    const Kept& b = objects[brush];
    const Frame& f = *watched;
    ++counts.fills;
    ForChanged(f, c, [&](int x, int y) {
        if (x < r.left || x >= r.right || y < r.top || y >= r.bottom || !InClip(s, x, y, 1))
            Fault("fill %ld,%ld,%ld,%ld changed %d,%d outside it or its clip", r.left, r.top, r.right, r.bottom, x, y);
    });
    for (int y = r.top < 0 ? 0 : r.top; y < r.bottom && y < f.h; ++y)
        for (int x = r.left < 0 ? 0 : r.left; x < r.right && x < f.w; ++x)
            if (InClip(s, x, y, -1) && f.At(x, y) != b.colour) {
                Fault("fill %ld,%ld,%ld,%ld: %d,%d is %06lX, the brush %06lX", r.left, r.top, r.right, r.bottom, x, y,
                      f.At(x, y), b.colour);
                return;
            }
}

// The run of pen-coloured pixels across an edge at its middle, along the axis
// nearer its normal.
int PenRun(const Frame& f, GfxPoint a, GfxPoint b, COLORREF pen) {
    const double mx = (a.x + b.x) / 2.0, my = (a.y + b.y) / 2.0;
    const bool across = abs(b.y - a.y) > abs(b.x - a.x);  // a steep edge: scan along x
    const int cx = (int)floor(mx), cy = (int)floor(my);
    int best = 0;
    for (int start = -6; start <= 6; ++start) {
        int run = 0;
        for (int k = start; k <= 6; ++k) {
            const int x = across ? cx + k : cx, y = across ? cy : cy + k;
            if (x < 0 || y < 0 || x >= f.w || y >= f.h || f.At(x, y) != pen) break;
            ++run;
        }
        best = run > best ? run : best;
    }
    return best;
}

void CheckPolygon(GfxDC* dc, const GfxPoint* points, int count, const Change& c) {
    const DcState& s = states[dc];
    const Kept& pen = objects[s.pen];
    const Kept& brush = objects[s.brush];
    const Frame& f = *watched;
    const std::vector<GfxPoint> p(points, points + count);
    ++counts.polygons;
    const double reach = pen.width / 2.0 + 1.5;
    ForChanged(f, c, [&](int x, int y) {
        const COLORREF now = f.At(x, y);
        if (!Inside(p, GFX_WINDING, x, y, reach) || !InClip(s, x, y, 1))
            Fault("polygon changed %d,%d, %.1f px from its edges or outside its clip", x, y, EdgeDistance(p, x + 0.5, y + 0.5));
        else if (now != pen.colour && now != brush.colour)
            Fault("polygon drew %06lX at %d,%d: neither its pen %06lX nor its brush %06lX", now, x, y, pen.colour, brush.colour);
    });
    int interior = 0;
    for (int y = 0; y < f.h; ++y)
        for (int x = 0; x < f.w; ++x)
            if (Inside(p, GFX_WINDING, x, y, -(pen.width + 1.0)) && InClip(s, x, y, -1)) {
                ++interior;
                if (f.At(x, y) != brush.colour) {
                    Fault("polygon's inside at %d,%d is %06lX, its brush %06lX", x, y, f.At(x, y), brush.colour);
                    return;
                }
            }
    if (interior == 0) return;
    // Each edge long enough, whose middle no clip cuts: the pen's width across it.
    for (int i = 0; i < count; ++i) {
        const GfxPoint a = p[(size_t)i], b = p[(size_t)(i + 1) % p.size()];
        if (hypot(b.x - a.x, b.y - a.y) < 12 || !InClip(s, (a.x + b.x) / 2, (a.y + b.y) / 2, -4)) continue;
        const int run = PenRun(f, a, b, pen.colour);
        const int most = (int)ceil(pen.width * 1.42) + 1;
        ++counts.pens;
        if (run < pen.width || run > most)
            Fault("pen of width %d, %06lX: %d pixels across the edge %ld,%ld-%ld,%ld", pen.width, pen.colour, run, a.x, a.y,
                  b.x, b.y);
    }
}

void CheckText(GfxDC* dc, const wchar_t* text, const GfxRect& r, unsigned flags, const Change& c) {
    const DcState& s = states[dc];
    const Frame& f = *watched;
    ++counts.texts;
    if (s.clipped) ++counts.clippedTexts;
    int changed = 0, inked = 0;
    std::vector<bool> rows((size_t)f.h, false);
    ForChanged(f, c, [&](int x, int y) {
        ++changed;
        rows[(size_t)y] = true;
        if (x < r.left || x >= r.right || y < r.top || y >= r.bottom || !InClip(s, x, y, 1)) {
            Fault("text \"%ls\" changed %d,%d outside its rectangle %ld,%ld,%ld,%ld or its clip", text, x, y, r.left, r.top,
                  r.right, r.bottom);
            return;
        }
        // Drawn in the transparent mode, a text pixel lies between what was
        // there and the text's colour, channel by channel.
        const COLORREF was = c.Before(f, x, y), now = f.At(x, y);
        bool between = true, full = true;
        for (int k = 0; k < 3; ++k) {
            const int lo = Channel(was, k) < Channel(s.text, k) ? Channel(was, k) : Channel(s.text, k);
            const int hi = Channel(was, k) > Channel(s.text, k) ? Channel(was, k) : Channel(s.text, k);
            between = between && Channel(now, k) >= lo - 2 && Channel(now, k) <= hi + 2;
            full = full && abs(Channel(now, k) - Channel(s.text, k)) <= 24;
        }
        if (!between)
            Fault("text \"%ls\" at %d,%d: %06lX, not between %06lX under it and its colour %06lX", text, x, y, now, was, s.text);
        inked += full;
    });
    if (changed == 0) return;  // nothing of it inside its clip
    if (inked == 0) Fault("text \"%ls\": no pixel in its colour %06lX", text, s.text);
    // Its first line (the first run of rows with ink): as tall as its font
    // says, give or take; a clipped one may be cut.
    (void)flags;
    if (objects.count(s.font) && !s.clipped) {
        int y = 0;
        while (y < f.h && !rows[(size_t)y]) ++y;
        int ink = 0;
        while (y + ink < f.h && rows[(size_t)(y + ink)]) ++ink;
        const int em = abs(objects[s.font].fontHeight);
        ++counts.fonts;
        if (ink < em * 0.45 || ink > em * 1.3)
            Fault("text \"%ls\" in a font %d px high: its first line's ink %d px high", text, em, ink);
    }
}

}  // namespace

// The seam the core calls: recorded, handed to win32/gfx.cpp, checked.
GfxDC* GfxBeginPaint(GfxWindow* window, GfxPaint* paint) { return real::GfxBeginPaint(window, paint); }
void GfxEndPaint(GfxWindow* window, const GfxPaint* paint) { real::GfxEndPaint(window, paint); }
void GfxGetClientRect(GfxWindow* window, GfxRect* rect) { real::GfxGetClientRect(window, rect); }
GfxDC* GfxCreateCompatibleDC(GfxDC* dc) { return real::GfxCreateCompatibleDC(dc); }
GfxObject GfxCreateCompatibleBitmap(GfxDC* dc, int32_t w, int32_t h) { return real::GfxCreateCompatibleBitmap(dc, w, h); }
void GfxDeleteDC(GfxDC* dc) {
    states.erase(dc);
    real::GfxDeleteDC(dc);
}
void GfxBitBlt(GfxDC* dst, int32_t x, int32_t y, int32_t w, int32_t h, GfxDC* src, int32_t sx, int32_t sy,
               uint32_t rop) {
    real::GfxBitBlt(dst, x, y, w, h, src, sx, sy, rop);
}
GfxObject GfxCreateSolidBrush(GfxColor color) {
    GfxObject o = real::GfxCreateSolidBrush(color);
    objects[o] = Make(Kept::Brush, color);
    return o;
}
GfxObject GfxCreatePen(int style, int width, GfxColor color) {
    GfxObject o = real::GfxCreatePen(style, width, color);
    Kept k = Make(Kept::Pen, color);
    k.width = width;
    objects[o] = k;
    return o;
}
GfxObject GfxCreatePolygonRgn(const GfxPoint* points, int count, int fillMode) {
    GfxObject o = real::GfxCreatePolygonRgn(points, count, fillMode);
    Kept k = Make(Kept::Region);
    k.points.assign(points, points + count);
    k.fillMode = fillMode;
    objects[o] = k;
    return o;
}
GfxObject GfxSelectObject(GfxDC* dc, GfxObject object) {
    auto it = objects.find(object);
    if (it != objects.end()) {
        DcState& s = states[dc];
        if (it->second.kind == Kept::Pen) s.pen = object;
        if (it->second.kind == Kept::Brush) s.brush = object;
        if (it->second.kind == Kept::Font) s.font = object;
    }
    return real::GfxSelectObject(dc, object);
}
void GfxDeleteObject(GfxObject object) {
    objects.erase(object);
    real::GfxDeleteObject(object);
}
void GfxFillRect(GfxDC* dc, const GfxRect* rect, GfxObject brush) {
    if (dc != watched->Dc()) return real::GfxFillRect(dc, rect, brush);
    Change c(*watched);
    real::GfxFillRect(dc, rect, brush);
    CheckFill(dc, *rect, brush, c);
}
void GfxPolygon(GfxDC* dc, const GfxPoint* points, int count) {
    if (dc != watched->Dc()) return real::GfxPolygon(dc, points, count);
    Change c(*watched);
    real::GfxPolygon(dc, points, count);
    CheckPolygon(dc, points, count, c);
}
void GfxMoveTo(GfxDC* dc, int32_t x, int32_t y) { real::GfxMoveTo(dc, x, y); }
void GfxLineTo(GfxDC* dc, int32_t x, int32_t y) { real::GfxLineTo(dc, x, y); }
void GfxSetTextColor(GfxDC* dc, GfxColor color) {
    states[dc].text = color;
    real::GfxSetTextColor(dc, color);
}
void GfxSetBkMode(GfxDC* dc, int mode) {
    states[dc].bkMode = mode;
    real::GfxSetBkMode(dc, mode);
}
void GfxDrawText(GfxDC* dc, const wchar_t* text, int length, GfxRect* rect, unsigned flags) {
    if (dc != watched->Dc()) return real::GfxDrawText(dc, text, length, rect, flags);
    const GfxRect r = *rect;
    Change c(*watched);
    real::GfxDrawText(dc, text, length, rect, flags);
    CheckText(dc, text, r, flags, c);
}
int GfxSaveDC(GfxDC* dc) {
    saved[dc].push_back(states[dc]);
    return real::GfxSaveDC(dc);
}
void GfxRestoreDC(GfxDC* dc, int level) {
    std::vector<DcState>& stack = saved[dc];
    const size_t at = level < 0 ? stack.size() - (size_t)(-level) : (size_t)level - 1;
    if (at < stack.size()) {
        states[dc] = stack[at];
        stack.resize(at);
    }
    real::GfxRestoreDC(dc, level);
}
void GfxSelectClipRgn(GfxDC* dc, GfxObject region) {
    DcState& s = states[dc];
    s.clipped = region != nullptr;
    s.clip = region ? objects[region].points : std::vector<GfxPoint>();
    s.clipMode = region ? objects[region].fillMode : 0;
    real::GfxSelectClipRgn(dc, region);
}

namespace {

class GdiSeam : public ::testing::Test {
protected:
    void SetUp() override {
        objects.clear();
        states.clear();
        saved.clear();
        faults.clear();
        counts = Counts{};
        BuildDieModel();
        const UiFontSpec* specs[4] = {&TITLE_FONT, &BODY_FONT, &HEADLINE_FONT, &SMALL_FONT};
        GfxObject* fonts[4] = {&uiResources.titleFont, &uiResources.bodyFont, &uiResources.headlineFont,
                               &uiResources.smallFont};
        for (int i = 0; i < 4; ++i) {
            // As the window makes them.
            *fonts[i] = (GfxObject)CreateFontW(specs[i]->height, 0, 0, 0, specs[i]->weight, FALSE, FALSE, FALSE,
                                               DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                                               CLEARTYPE_QUALITY, 0, specs[i]->face);
            Kept k = Make(Kept::Font);
            k.fontHeight = specs[i]->height;
            objects[*fonts[i]] = k;
        }
        uiResources.backgroundBrush = GfxCreateSolidBrush(BACKGROUND_COLOUR);
        uiResources.controlBrush = GfxCreateSolidBrush(CONTROL_BACK_COLOUR);
    }
    void TearDown() override {
        for (GfxObject o : {uiResources.titleFont, uiResources.bodyFont, uiResources.headlineFont, uiResources.smallFont,
                            uiResources.backgroundBrush, uiResources.controlBrush})
            DeleteObject((HGDIOBJ)o);
        watched = nullptr;
    }
    static std::string Faults() {
        std::string out;
        for (const std::string& f : faults) out += f + "\n";
        return out;
    }
};

}  // namespace

// Whole frames as the window composes them, waiting, rolling and with a
// result, at the window's size and a narrower one; every fill, face and text
// checked as it is drawn.
TEST_F(GdiSeam, EveryCallOfAFrameDrawsWhatItWasAsked) {
    struct Case {
        int w, h;
        OracleState state;
    } cases[] = {
        {1004, 701, {START_FACE, 0, 0, 0, 0}},
        {1004, 701, {7, 1, 0, 0, 9}},
        {900, 760, {12, 0, 1, 0, 0}},
    };
    for (const Case& c : cases) {
        oracleState = c.state;
        Frame f(c.w, c.h);
        watched = &f;
        counts = Counts{};
        ComposeWindowFrame(f.Dc(), f.w, f.h);
        SCOPED_TRACE(testing::Message() << c.w << " x " << c.h << ", face " << c.state.face << ", rolling "
                                        << c.state.rolling << ", tick " << c.state.tick);
        EXPECT_EQ("", Faults());
        // Checks that ran: fills, faces with their pens, texts in and out of clips, fonts.
        EXPECT_GE(counts.fills, 1);
        EXPECT_GE(counts.polygons, 8);
        EXPECT_GE(counts.pens, 8);
        EXPECT_GE(counts.texts, 9);
        EXPECT_GE(counts.clippedTexts, 1);
        EXPECT_GE(counts.fonts, 3);
        printf("seam: %d x %d: %d fills, %d polygons (%d pen widths measured), %d texts (%d clipped, %d font heights)\n",
               c.w, c.h, counts.fills, counts.polygons, counts.pens, counts.texts, counts.clippedTexts, counts.fonts);
        faults.clear();
    }
    oracleState = OracleState{START_FACE, 0, 0, 0, 0};
}

// A scene of the seam's own, where each argument shows in the pixels: a star
// clip in the winding mode (its centre inside), a fill across it, a polygon
// with a wide pen, a text in the title's font in and out of the clip.
TEST_F(GdiSeam, ClipFillModePenAndFontReachTheBitmap) {
    Frame f(300, 200);
    watched = &f;
    GfxDC* dc = f.Dc();
    const GfxRect all = {0, 0, 300, 200};
    GfxFillRect(dc, &all, uiResources.backgroundBrush);
    const GfxPoint star[5] = {{150, 10}, {200, 190}, {50, 70}, {250, 70}, {100, 190}};
    GfxObject region = GfxCreatePolygonRgn(star, 5, GFX_WINDING);
    const int level = GfxSaveDC(dc);
    GfxSelectClipRgn(dc, region);
    GfxObject red = GfxCreateSolidBrush(GfxRgb(200, 30, 20));
    GfxFillRect(dc, &all, red);
    GfxRestoreDC(dc, level);
    // The star's centre is inside only in the winding mode; its corners' outside never.
    EXPECT_EQ(RGB(200, 30, 20), f.At(150, 100)) << "the star's centre: the clip's fill mode";
    EXPECT_EQ((COLORREF)BACKGROUND_COLOUR, f.At(10, 10)) << "outside the star: the clip";
    const GfxPoint square[4] = {{20, 20}, {120, 20}, {120, 120}, {20, 120}};
    GfxObject pen = GfxCreatePen(GFX_PS_SOLID, 5, GfxRgb(10, 200, 40));
    GfxObject blue = GfxCreateSolidBrush(GfxRgb(20, 40, 210));
    GfxObject keptPen = GfxSelectObject(dc, pen);
    GfxObject keptBrush = GfxSelectObject(dc, blue);
    GfxPolygon(dc, square, 4);
    GfxSelectObject(dc, keptPen);
    GfxSelectObject(dc, keptBrush);
    EXPECT_EQ(RGB(20, 40, 210), f.At(70, 70)) << "the polygon's brush";
    GfxDrawTextItem(dc, uiResources.titleFont, GfxRgb(241, 236, 225), L"Kestrane", GfxRect{130, 120, 300, 200},
                    GFX_DT_SINGLELINE);
    EXPECT_EQ("", Faults());
    EXPECT_EQ(1, counts.polygons);
    EXPECT_EQ(4, counts.pens) << "the pen's width measured on each side";
    EXPECT_EQ(1, counts.fonts);
    for (GfxObject o : {region, red, pen, blue}) GfxDeleteObject(o);
}
