// The web build's drawing surface, natively: what it hands the page for each
// drawing operation, with the page's functions recorded here.
#include <gtest/gtest.h>

#include <stdint.h>

#include <set>
#include <string>
#include <utility>
#include <vector>

#include "gfx/gfx.h"
#include "web/gfx_web.h"
#include "web/imports.h"

namespace {

// One recorded call from the drawing surface to the page. Arguments are flattened into one integer
// list whose layout depends on op, and text stays empty except for fonts and drawn text.
struct PageCall {
    std::string op;
    std::vector<int32_t> args;
    std::wstring text;
};
// The log shared by the Js functions below and the tests. SetUp empties it, and a test empties it
// again when only what follows matters. That forgets the calls but not the surface's own idea of
// what the page already holds.
std::vector<PageCall> page;

void Record(const char* op, std::vector<int32_t> args, std::wstring text = L"") {
    page.push_back(PageCall{op, std::move(args), std::move(text)});
}

}  // namespace

int32_t JsGenRandom(uint32_t*) { return 0; }
void JsMessageBox(const wchar_t*, const wchar_t*) {}
void JsGetWindowText(int32_t, wchar_t* buffer, int32_t) { buffer[0] = 0; }
void JsSetWindowText(int32_t, const wchar_t*) {}
void JsEnableWindow(int32_t, int32_t) {}
void JsSetTimer(uint32_t) {}
void JsKillTimer() {}
void JsMessageBeep() {}
void JsInvalidate() {}
void JsGfxTextInk(const wchar_t*, int32_t, int32_t, int32_t, int32_t, int32_t, uint32_t, int32_t,
                  int32_t* ink) {
    ink[0] = ink[1] = ink[2] = ink[3] = 0;
}
void JsPlaceControl(int32_t, int32_t, int32_t, int32_t, int32_t) {}

void JsGfxFont(int32_t id, int32_t height, int32_t weight, const wchar_t* face) {
    Record("font", {id, height, weight}, face);
}
int32_t canvasCleared = 0;  // what the page answers when the canvas is sized
// Records the sizing, then gives the answer the test chose. A nonzero canvasCleared tells the
// surface that the old picture is gone.
int32_t JsGfxCanvasSize(int32_t w, int32_t h) {
    Record("canvas size", {w, h});
    return canvasCleared;
}
void JsGfxBox(int32_t l, int32_t t, int32_t r, int32_t b) { Record("box", {l, t, r, b}); }
void JsGfxPresent() { Record("present", {}); }
void JsGfxFillRect(int32_t l, int32_t t, int32_t r, int32_t b, int32_t colour) {
    Record("fillrect", {l, t, r, b, colour});
}
// The layout is the x, y pairs, then fill, pen and width. For a triangle the six coordinates fill
// indexes 0 to 5, so fill is at 6, pen at 7 and width at 8.
void JsGfxPolygon(const int32_t* xy, int32_t count, int32_t fill, int32_t pen, int32_t width) {
    std::vector<int32_t> args(xy, xy + 2 * count);
    args.insert(args.end(), {fill, pen, width});
    Record("polygon", args);
}
// Each run is x, y, width and height, with the one colour for all runs appended last. Pixels()
// depends on that order.
void JsGfxRuns(const int32_t* xywh, int32_t count, int32_t colour) {
    std::vector<int32_t> args(xywh, xywh + 4 * count);
    args.push_back(colour);
    Record("runs", args);
}
// A count of 0 is recorded as an empty list, which is how the tests recognise the clip being taken
// off.
void JsGfxClip(const int32_t* xy, int32_t count) { Record("clip", std::vector<int32_t>(xy, xy + 2 * count)); }
// The text is copied by its length, so it need not end in a terminator. In args the font id is at
// index 5 and the colour at 6.
void JsGfxText(const wchar_t* text, int32_t length, int32_t l, int32_t t, int32_t r, int32_t b,
               uint32_t flags, int32_t font, int32_t colour) {
    Record("text", {l, t, r, b, (int32_t)flags, font, colour}, std::wstring(text, (size_t)length));
}

namespace {

// A set makes comparisons independent of drawing order and of how pixels were grouped into runs,
// and it counts a pixel set twice only once.
typedef std::set<std::pair<int32_t, int32_t>> PixelSet;

// Every pixel the page was told to set in that colour.
PixelSet Pixels(GfxColor colour) {
    PixelSet pixels;
    for (const PageCall& c : page) {
        if (c.op != "runs" || c.args.back() != (int32_t)colour) continue;
        // The bound leaves out the trailing colour: two runs give 9 values, so i takes 0 and 4,
        // and at 8 the test 12 < 9 stops the loop.
        for (size_t i = 0; i + 4 < c.args.size(); i += 4) {
            for (int32_t y = c.args[i + 1]; y < c.args[i + 1] + c.args[i + 3]; ++y) {
                for (int32_t x = c.args[i]; x < c.args[i] + c.args[i + 2]; ++x) pixels.insert({x, y});
            }
        }
    }
    return pixels;
}

int CountOf(const char* op) {
    int n = 0;
    for (const PageCall& c : page) n += c.op == op;
    return n;
}

// Searches backwards for the newest call of that kind and gives null if there is none. The pointer
// leads into page, so it holds only until the next recorded call or clear.
const PageCall* Last(const char* op) {
    for (size_t i = page.size(); i-- > 0;) {
        if (page[i].op == op) return &page[i];
    }
    return nullptr;
}

// A frame's back buffer, as the window painter makes one.
class WebSurfaceTest : public testing::Test {
protected:
    // Builds the chain a frame needs: the window's context, a memory context compatible with it,
    // and a bitmap selected into that. The object the bitmap displaces is kept, because TearDown
    // must put it back.
    void SetUp() override {
        page.clear();
        WebSetClientSize(400, 300);
        windowDc = GfxBeginPaint(WebMainWindow(), &paint);
        dc = GfxCreateCompatibleDC(windowDc);
        bitmap = GfxCreateCompatibleBitmap(windowDc, 400, 300);
        kept = GfxSelectObject(dc, bitmap);
    }
    // Undoes SetUp in reverse. The bitmap has to leave the context first, since a selected object
    // is not deleted.
    void TearDown() override {
        GfxSelectObject(dc, kept);
        GfxDeleteObject(bitmap);
        GfxDeleteDC(dc);
        GfxEndPaint(WebMainWindow(), &paint);
    }
    // Draws the lines through the pen, then flushes what is batched.
    void Lines(const std::vector<GfxRect>& lines, GfxColor colour) {
        GfxObject pen = GfxCreatePen(GFX_PS_SOLID, 1, colour);
        GfxObject old = GfxSelectObject(dc, pen);
        // Each GfxRect serves as two points, not as a box, so right may be less than left and
        // bottom less than top.
        for (const GfxRect& l : lines) {
            GfxMoveTo(dc, l.left, l.top);
            GfxLineTo(dc, l.right, l.bottom);
        }
        GfxSelectObject(dc, old);
        GfxDeleteObject(pen);
        // The copy to the window makes the surface hand over the strokes it has gathered. Without
        // it the log could still lack them when a test reads it.
        GfxBitBlt(windowDc, 0, 0, 400, 300, dc, 0, 0, GFX_SRCCOPY);
    }

    GfxPaint paint;
    GfxDC* windowDc = nullptr;
    GfxDC* dc = nullptr;
    GfxObject bitmap = nullptr;
    GfxObject kept = nullptr;
};

const GfxColor INK = GfxRgb(84, 83, 82);

struct LineCase {
    const char* name;
    GfxRect line;  // from left, top to right, bottom
    PixelSet pixels;
};

// The longer axis advances one pixel per step and the other is rounded. For 10, 20 to 15, 17 the
// rise after each step is 0, 0.6, 1.2, 1.8 and 2.4, giving y 20, 19, 19, 18 and 18. The end point
// 15, 17 is left out, so a line of no length sets nothing.
TEST_F(WebSurfaceTest, LinesLeaveOutTheirEndPoint) {
    const LineCase cases[] = {
        // The die's speckle stroke.
        {"up and right 5, 3", {10, 20, 15, 17}, {{10, 20}, {11, 19}, {12, 19}, {13, 18}, {14, 18}}},
        {"right", {3, 4, 7, 4}, {{3, 4}, {4, 4}, {5, 4}, {6, 4}}},
        {"left", {7, 4, 3, 4}, {{7, 4}, {6, 4}, {5, 4}, {4, 4}}},
        {"down", {2, 2, 2, 5}, {{2, 2}, {2, 3}, {2, 4}}},
        {"diagonal up-left", {5, 5, 2, 2}, {{5, 5}, {4, 4}, {3, 3}}},
        {"steep", {0, 0, 1, 4}, {{0, 0}, {0, 1}, {1, 2}, {1, 3}}},
        {"one pixel long", {8, 8, 9, 8}, {{8, 8}}},
        {"no length", {8, 8, 8, 8}, {}},
    };
    for (const LineCase& c : cases) {
        SCOPED_TRACE(c.name);
        page.clear();
        Lines({c.line}, INK);
        EXPECT_EQ(c.pixels, Pixels(INK));
    }
}

TEST_F(WebSurfaceTest, StrokesOfOnePenGoOutTogether) {
    std::vector<GfxRect> strokes;
    // Each stroke covers 5 columns and the next starts 7 further right, so none overlap and the 35
    // strokes must give exactly 175 different pixels.
    for (int i = 0; i < 35; ++i) strokes.push_back(GfxRect{10 + 7 * i, 50 + i, 15 + 7 * i, 47 + i});
    Lines(strokes, INK);
    // One call for 35 strokes shows that they were gathered and not sent line by line.
    EXPECT_EQ(1, CountOf("runs"));
    EXPECT_EQ(35u * 5u, Pixels(INK).size());
}

// Black first: a colour the runs could take for "none yet".
TEST_F(WebSurfaceTest, StrokesOfEachPenKeepTheirColour) {
    const GfxColor colours[] = {GfxRgb(0, 0, 0), INK, GfxRgb(0, 0, 0), GfxRgb(200, 10, 30)};
    for (int i = 0; i < 4; ++i) Lines({GfxRect{10, 10 + i, 14, 10 + i}}, colours[i]);
    EXPECT_EQ((PixelSet{{10, 10}, {11, 10}, {12, 10}, {13, 10}, {10, 12}, {11, 12}, {12, 12}, {13, 12}}),
              Pixels(colours[0]));
    EXPECT_EQ((PixelSet{{10, 11}, {11, 11}, {12, 11}, {13, 11}}), Pixels(INK));
    EXPECT_EQ((PixelSet{{10, 13}, {11, 13}, {12, 13}, {13, 13}}), Pixels(colours[3]));
}

// The triangle (0, 0), (8, 0), (0, 8) and rows of lines across it.
TEST_F(WebSurfaceTest, ClipIsTheContextsOwnCopyCutToThePixel) {
    const GfxPoint corners[3] = {{0, 0}, {8, 0}, {0, 8}};
    GfxObject region = GfxCreatePolygonRgn(corners, 3, GFX_WINDING);
    GfxSelectClipRgn(dc, region);
    GfxDeleteObject(region);
    // Takes the freed region's place: the context must not see it.
    const GfxPoint other[3] = {{100, 100}, {200, 100}, {100, 200}};
    GfxObject decoy = GfxCreatePolygonRgn(other, 3, GFX_WINDING);

    std::vector<GfxRect> rows;
    // The rows start left of the triangle, end right of it and go one past it above and below, so
    // the clip alone decides which pixels remain.
    for (int y = -1; y <= 9; ++y) rows.push_back(GfxRect{-2, y, 12, y});
    Lines(rows, INK);

    PixelSet want;
    // Inside, or on the top or left edge; the sloping edge faces down and right.
    for (int y = 0; y < 8; ++y) {
        // Pixels with x + y equal to 8 lie exactly on the sloping edge and are out. Row 0 keeps x
        // 0 to 7 and row 7 keeps only x 0, 36 pixels in all.
        for (int x = 0; x + y < 8; ++x) want.insert({x, y});
    }
    EXPECT_EQ(want, Pixels(INK));
    GfxDeleteObject(decoy);
}

// A pixel exactly on a face's edge: in on a top or left edge, out on a bottom,
// right or sloping right one, whichever way round the corners are given, and
// a pixel on a corner only where both its edges let it in. Rows of lines across
// each triangle; '#' marks the pixels that get through, from (0, 0).
TEST_F(WebSurfaceTest, ClipTakesPixelsOnTopAndLeftEdgesOnly) {
    struct ClipCase {
        const char* name;
        GfxPoint corners[3];
        std::vector<const char*> rows;
    };
    // The first two triangles share the diagonal of a 4 by 4 square. Row 2 gives x 0 and 1 to the
    // first and x 2 and 3 to the second, so the pixel on the diagonal belongs to one of them only.
    // Over the square that is 6 + 10 = 16 pixels: neighbouring faces leave no gap and no overlap.
    const ClipCase cases[] = {
        {"left and bottom edges, sloping right edge", {{0, 0}, {4, 4}, {0, 4}},
         {".....", "#....", "##...", "###..", "....."}},
        {"top and right edges, sloping left edge", {{0, 0}, {4, 0}, {4, 4}},
         {"####.", ".###.", "..##.", "...#.", "....."}},
        {"left edge, two sloping right edges", {{0, 0}, {6, 2}, {0, 4}},
         {".......", "###....", "######.", "###....", "......."}},
        {"two sloping left edges, right edge", {{6, 0}, {6, 4}, {0, 2}},
         {".......", "...###.", "######.", "...###.", "......."}},
        {"top edge, two sloping edges", {{0, 0}, {6, 0}, {3, 3}},
         {"######.", ".####..", "..##...", "......."}},
        {"bottom edge, two sloping edges", {{3, 0}, {6, 3}, {0, 3}},
         {".......", "..##...", ".####..", "......."}},
        {"flat: all corners on one line", {{0, 0}, {3, 3}, {6, 6}}, {"......."}},
    };
    for (const ClipCase& c : cases) {
        for (int winding = 0; winding < 2; ++winding) {
            SCOPED_TRACE(std::string(c.name) + (winding ? ", other winding" : ""));
            GfxPoint corners[3] = {c.corners[0], c.corners[1], c.corners[2]};
            // Swapping two corners reverses the direction round the triangle but leaves its area
            // alone, so the same picture is expected.
            if (winding) std::swap(corners[1], corners[2]);
            // Saved before the clip is selected and restored after the lines are flushed, so no
            // case is cut by the clip of the one before.
            const int saved = GfxSaveDC(dc);
            GfxObject region = GfxCreatePolygonRgn(corners, 3, GFX_WINDING);
            GfxSelectClipRgn(dc, region);
            GfxDeleteObject(region);
            page.clear();
            std::vector<GfxRect> rows;
            for (int y = -1; y <= 8; ++y) rows.push_back(GfxRect{-2, y, 10, y});
            Lines(rows, INK);
            GfxRestoreDC(dc, saved);
            PixelSet want;
            for (int y = 0; y < (int)c.rows.size(); ++y) {
                // Reads to the string's terminator, so rows may differ in length. Pixels outside
                // the picture are expected to be unset, and comparing whole sets checks that too.
                for (int x = 0; c.rows[y][x]; ++x) {
                    if (c.rows[y][x] == '#') want.insert({x, y});
                }
            }
            EXPECT_EQ(want, Pixels(INK));
        }
    }
}

TEST_F(WebSurfaceTest, RestoreBringsBackSelectionColoursAndClip) {
    GfxObject font = WebCreateFont(-18, 400, L"Segoe UI");
    // The id is read from the recorded call, not assumed, and before the second font is created,
    // as Last would then find that one.
    const int32_t fontId = Last("font")->args[0];
    GfxObject otherFont = WebCreateFont(-14, 400, L"Segoe UI");
    GfxObject pen = GfxCreatePen(GFX_PS_SOLID, 1, GfxRgb(1, 2, 3));
    GfxObject otherPen = GfxCreatePen(GFX_PS_SOLID, 1, GfxRgb(4, 5, 6));
    GfxObject brush = GfxCreateSolidBrush(GfxRgb(7, 8, 9));
    GfxObject otherBrush = GfxCreateSolidBrush(GfxRgb(10, 11, 12));
    // The two triangles differ only in size, so the coordinates in a clip call tell which region
    // is in force.
    const GfxPoint tri[3] = {{0, 0}, {50, 0}, {0, 50}};
    const GfxPoint otherTri[3] = {{0, 0}, {90, 0}, {0, 90}};
    GfxObject region = GfxCreatePolygonRgn(tri, 3, GFX_WINDING);
    GfxObject otherRegion = GfxCreatePolygonRgn(otherTri, 3, GFX_WINDING);

    GfxObject keptFont = GfxSelectObject(dc, font);
    GfxObject keptPen = GfxSelectObject(dc, pen);
    GfxObject keptBrush = GfxSelectObject(dc, brush);
    GfxSetTextColor(dc, GfxRgb(20, 21, 22));
    GfxSelectClipRgn(dc, region);

    // Restores once by the number GfxSaveDC returned and once by -1, which means the latest save.
    for (int relative = 0; relative < 2; ++relative) {
        SCOPED_TRACE(relative ? "RestoreDC(-1)" : "RestoreDC(number)");
        const int saved = GfxSaveDC(dc);
        // Selecting returns the object it displaces. In the second pass these checks also show
        // that the first restore had put the original objects back.
        EXPECT_EQ(font, GfxSelectObject(dc, otherFont));
        EXPECT_EQ(pen, GfxSelectObject(dc, otherPen));
        EXPECT_EQ(brush, GfxSelectObject(dc, otherBrush));
        GfxSetTextColor(dc, GfxRgb(30, 31, 32));
        GfxSelectClipRgn(dc, otherRegion);
        GfxRestoreDC(dc, relative ? -1 : saved);

        page.clear();
        GfxRect rect = {1, 2, 40, 30};
        GfxDrawText(dc, L"No", -1, &rect, GFX_DT_CENTER);
        GfxPolygon(dc, tri, 3);
        const PageCall* text = Last("text");
        ASSERT_NE(nullptr, text);
        EXPECT_EQ(L"No", text->text);
        EXPECT_EQ(fontId, text->args[5]);
        EXPECT_EQ((int32_t)GfxRgb(20, 21, 22), text->args[6]);
        const PageCall* polygon = Last("polygon");
        ASSERT_NE(nullptr, polygon);
        EXPECT_EQ((int32_t)GfxRgb(7, 8, 9), polygon->args[6]);
        EXPECT_EQ((int32_t)GfxRgb(1, 2, 3), polygon->args[7]);
        // The page's clip is the first triangle again (or was never changed).
        const PageCall* clip = Last("clip");
        if (clip) {
            EXPECT_EQ(std::vector<int32_t>({0, 0, 50, 0, 0, 50}), clip->args);
        }
    }

    // Restoring an earlier save drops the later ones.
    const int first = GfxSaveDC(dc);
    GfxSaveDC(dc);
    GfxRestoreDC(dc, first);
    GfxSelectObject(dc, otherPen);
    GfxRestoreDC(dc, first + 1);  // no longer exists: nothing changes
    EXPECT_EQ(otherPen, GfxSelectObject(dc, pen));

    // The clip and the selected objects are taken out of the context before the loop deletes them,
    // because deleting a selected object is refused.
    GfxSelectClipRgn(dc, nullptr);
    GfxSelectObject(dc, keptFont);
    GfxSelectObject(dc, keptPen);
    GfxSelectObject(dc, keptBrush);
    for (GfxObject o : {font, otherFont, pen, otherPen, brush, otherBrush, region, otherRegion}) {
        GfxDeleteObject(o);
    }
}

TEST_F(WebSurfaceTest, SelectedObjectsAreNotFreed) {
    GfxObject pen = GfxCreatePen(GFX_PS_SOLID, 2, GfxRgb(126, 125, 121));
    GfxObject keptPen = GfxSelectObject(dc, pen);
    GfxDeleteObject(pen);  // refused: still selected
    // Were it freed, this brush would take its place and the outline its colour.
    GfxObject brush = GfxCreateSolidBrush(GfxRgb(37, 37, 37));
    GfxObject keptBrush = GfxSelectObject(dc, brush);
    const GfxPoint tri[3] = {{10, 10}, {60, 10}, {10, 60}};
    GfxPolygon(dc, tri, 3);
    const PageCall* polygon = Last("polygon");
    ASSERT_NE(nullptr, polygon);
    EXPECT_EQ(std::vector<int32_t>({10, 10, 60, 10, 10, 60, (int32_t)GfxRgb(37, 37, 37),
                                    (int32_t)GfxRgb(126, 125, 121), 2}),
              polygon->args);
    // The refused delete left the pen alive, so once it is out of the context it needs a delete of
    // its own.
    GfxSelectObject(dc, keptPen);
    GfxSelectObject(dc, keptBrush);
    GfxDeleteObject(pen);
    GfxDeleteObject(brush);
}

TEST_F(WebSurfaceTest, StateReachesThePageOnlyWhenItChanges) {
    const GfxPoint tri[3] = {{0, 0}, {80, 0}, {0, 80}};
    GfxRect rect = {0, 0, 60, 20};
    // Each round drops the clip and the next selects an equal one, with nothing drawn in between,
    // so the page need not hear of either change. Three rounds of two texts and the last one make
    // 7 texts but only 2 clip calls.
    for (int face = 0; face < 3; ++face) {
        const int saved = GfxSaveDC(dc);
        GfxObject region = GfxCreatePolygonRgn(tri, 3, GFX_WINDING);
        GfxSelectClipRgn(dc, region);
        GfxDeleteObject(region);
        GfxDrawText(dc, L"Yes", -1, &rect, 0);
        GfxDrawText(dc, L"3", -1, &rect, GFX_DT_CENTER);
        GfxRestoreDC(dc, saved);
    }
    GfxDrawText(dc, L"after", -1, &rect, 0);
    EXPECT_EQ(7, CountOf("text"));
    // The same triangle three times over: set once, and taken off once for the last text.
    ASSERT_EQ(2, CountOf("clip"));
    for (const PageCall& c : page) {
        if (c.op != "clip") continue;
        EXPECT_EQ(std::vector<int32_t>({0, 0, 80, 0, 0, 80}), c.args) << "the first clip";
        break;
    }
    EXPECT_TRUE(Last("clip")->args.empty());
}

// One frame drawn while a box is asked for: the page gets what can reach the
// box and nothing else, and a canvas cleared by its sizing gets everything.
struct BoxCase {
    const char* name;
    // Null asks for the whole picture.
    const GfxRect* box;
    int32_t cleared;
    std::vector<std::string> ops;  // after the canvas's sizing
};

TEST_F(WebSurfaceTest, RepaintedBoxGetsOnlyWhatReachesIt) {
    // Ends the frame SetUp began. With the bitmap then taken out of the context, each pass can
    // select it again after WebPaintOnly and run a whole frame with its own box.
    GfxBitBlt(windowDc, 0, 0, 400, 300, dc, 0, 0, GFX_SRCCOPY);
    GfxSelectObject(dc, kept);
    const GfxRect box = {100, 100, 200, 200};
    // The full list has 12 operations. The box case drops the corner rectangle, the far text and
    // the outer triangle, which leaves 9, and adds the box call itself. A cleared canvas gets the
    // full list with no box call, since everything on it must be drawn again.
    const std::vector<std::string> all = {"fillrect", "fillrect", "text", "text", "text", "text", "polygon",
                                          "polygon", "clip", "runs", "clip", "present"};
    const BoxCase cases[] = {
        {"box", &box, 0, {"box", "fillrect", "text", "text", "text", "polygon", "clip", "runs", "clip", "present"}},
        {"box on a cleared canvas", &box, 1, all},
        {"no box", nullptr, 0, all},
    };
    for (const BoxCase& c : cases) {
        page.clear();
        canvasCleared = c.cleared;
        WebPaintOnly(c.box);
        GfxSelectObject(dc, bitmap);
        const GfxRect client = {0, 0, 400, 300};
        GfxObject brush = GfxCreateSolidBrush(GfxRgb(1, 2, 3));
        GfxFillRect(dc, &client, brush);
        const GfxRect corner = {300, 250, 390, 290};
        GfxFillRect(dc, &corner, brush);
        const GfxRect inside = {120, 120, 180, 140};
        // Ends 5 pixels left of the box and starts 4 below it, yet must be sent. So must the text
        // above, which ends 4 short of the box, while the far one is 50 to the right and 60 above
        // and is dropped.
        const GfxRect nearBy = {20, 204, 95, 220};  // its ink may reach the box
        const GfxRect above = {120, 80, 180, 96};
        const GfxRect far = {250, 20, 390, 40};
        for (const GfxRect* r : {&inside, &nearBy, &above, &far}) {
            // A copy, because GfxDrawText takes a rectangle it may write to and these are const.
            GfxRect at = *r;
            GfxDrawText(dc, L"Yes", -1, &at, 0);
        }
        const GfxPoint in[3] = {{110, 110}, {190, 110}, {110, 190}};
        const GfxPoint out[3] = {{300, 250}, {390, 250}, {300, 290}};
        GfxPolygon(dc, in, 3);
        GfxPolygon(dc, out, 3);
        // A clipped stroke inside, one outside: the clip comes off before the present.
        const int saved = GfxSaveDC(dc);
        GfxObject region = GfxCreatePolygonRgn(in, 3, GFX_WINDING);
        GfxSelectClipRgn(dc, region);
        GfxDeleteObject(region);
        // The first stroke starts where x + y is 250, inside the sloping edge at 300, and gives
        // the single runs call. The second lies outside both clip and box and must add nothing.
        GfxMoveTo(dc, 120, 130);
        GfxLineTo(dc, 125, 127);
        GfxMoveTo(dc, 10, 10);
        GfxLineTo(dc, 15, 7);
        GfxRestoreDC(dc, saved);
        GfxBitBlt(windowDc, 0, 0, 400, 300, dc, 0, 0, GFX_SRCCOPY);
        GfxSelectObject(dc, kept);
        GfxDeleteObject(brush);

        std::vector<std::string> ops;
        for (const PageCall& p : page) {
            // Sizing comes first in each frame whatever the box, so it is left out of the
            // comparison. That is also why the box call is looked for at index 1.
            if (p.op != "canvas size") ops.push_back(p.op);
        }
        if (c.box && !c.cleared) {
            EXPECT_EQ(std::vector<int32_t>({100, 100, 200, 200}), page[1].args) << c.name;
        }
        EXPECT_EQ(c.ops, ops) << c.name;
    }
    // The box and canvasCleared outlive the fixture and SetUp resets neither, so they are put back
    // for later tests. Selecting the bitmap again gives TearDown the state it expects to undo.
    WebPaintOnly(nullptr);
    canvasCleared = 0;
    GfxSelectObject(dc, bitmap);
}

}  // namespace
