#include <gtest/gtest.h>

#include <math.h>
#include <stdint.h>

#include <map>
#include <string>
#include <vector>

#include "ui/ui_resources.h"
#include "die/model.h"
#include "die/paint.h"
#include "die/view.h"
#include "ui/layout.h"
#include "oracle/outcome.h"
#include "support/recording_gfx.h"

namespace {

struct ModelXY {
    double x, y;
};

// Calls of one face: fill and outline, clip, 35 strokes, optional labels, restore.
const int FILL_CALLS = 9;
const int CLIP_CALLS = 4;
const int STROKE_CALLS = 70;
// The extra 2 are the CreatePen and SelectObject of the speckle pen, so strokes start at offset 9
// + 4 + 2 = 15 and end before offset 85. These offsets must change together with the list in
// FaceOps, because CheckFaceBlock indexes calls by them.
const int FIRST_STROKE = FILL_CALLS + CLIP_CALLS + 2;
const int AFTER_STROKES = FIRST_STROKE + STROKE_CALLS;

// Builds the exact call order for one face. Without labels it has 15 + 70 + 2 + 1 = 88 calls; the
// three texts add four calls each, which makes 100. RestoreDC comes last in both cases, so labels
// are drawn while the triangle clip is still in force.
std::vector<GfxOp> FaceOps(bool labelled) {
    std::vector<GfxOp> ops = {
        GfxOp::CreateSolidBrush, GfxOp::CreatePen,    GfxOp::SelectObject,
        GfxOp::SelectObject,     GfxOp::Polygon,      GfxOp::SelectObject,
        GfxOp::SelectObject,     GfxOp::DeleteObject, GfxOp::DeleteObject,
        GfxOp::SaveDC,           GfxOp::CreatePolygonRgn, GfxOp::SelectClipRgn,
        GfxOp::DeleteObject,     GfxOp::CreatePen,    GfxOp::SelectObject,
    };
    for (int i = 0; i < 35; ++i) {
        ops.push_back(GfxOp::MoveTo);
        ops.push_back(GfxOp::LineTo);
    }
    ops.push_back(GfxOp::SelectObject);
    ops.push_back(GfxOp::DeleteObject);
    if (labelled) {
        for (int i = 0; i < 3; ++i) {
            ops.push_back(GfxOp::SelectObject);
            ops.push_back(GfxOp::SetTextColor);
            ops.push_back(GfxOp::SetBkMode);
            ops.push_back(GfxOp::DrawText);
        }
    }
    ops.push_back(GfxOp::RestoreDC);
    return ops;
}

// Order counts: the same triangle listed from another corner is a mismatch, so the checks also pin
// the vertex order handed to the graphics layer.
bool SamePoints(const std::vector<GfxPoint>& a, const std::vector<GfxPoint>& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (a[i].x != b[i].x || a[i].y != b[i].y) return false;
    }
    return true;
}

std::string Describe(const std::vector<GfxPoint>& p) {
    std::string s;
    for (const GfxPoint& q : p) s += "(" + std::to_string(q.x) + "," + std::to_string(q.y) + ")";
    return s;
}

void ExpectRect(const GfxRect& r, int32_t left, int32_t top, int32_t right, int32_t bottom) {
    EXPECT_EQ(left, r.left);
    EXPECT_EQ(top, r.top);
    EXPECT_EQ(right, r.right);
    EXPECT_EQ(bottom, r.bottom);
}

// BuildDieModel has to run before Place, which looks up vertex indices in dieModel. Tests that
// loop over cases repeat the reset and MakeDC themselves, so counts and indices start from zero
// for each case and dc belongs to the current record.
class PaintDieTest : public ::testing::Test {
protected:
    void SetUp() override {
        BuildDieModel();
        ResetGfxForTest();
        dc = rec.MakeDC();
    }

    // Every face behind the die, so only faces a test places are drawn.
    static DieView HiddenView(double scale, int32_t centreX, int32_t centreY) {
        DieView v;
        for (Vec3& p : v.rotated) p = Vec3{0.0, 0.0, -1.0};
        for (Vec3& c : v.centres) c = Vec3{0.0, 0.0, -1.0};
        // The draw order starts as the identity, so face i stands at position i until PutAt moves
        // it.
        for (int32_t i = 0; i < FACE_COUNT; ++i) v.drawOrder[i] = i;
        v.scale = scale;
        v.centreX = centreX;
        v.centreY = centreY;
        return v;
    }

    // Corners in the face's own vertex order; the centre only matters for z and the anchor.
    static void Place(DieView& v, int32_t face, const ModelXY corners[3], Vec3 centre) {
        for (int k = 0; k < 3; ++k) {
            // Corners are written through the model's vertex table, and faces share vertices.
            // Placing a second face that has a vertex in common with the first would therefore
            // move the first one's corner too. All three corners take the z of the centre.
            v.rotated[dieModel.faces[face].v[k]] = Vec3{corners[k].x, corners[k].y, centre.z};
        }
        v.centres[face] = centre;
    }

    static void PutAt(DieView& v, int32_t face, int32_t position) {
        for (int32_t p = 0; p < FACE_COUNT; ++p) {
            if (v.drawOrder[p] == face) {
                // A swap keeps drawOrder a permutation: the face that stood at the target position
                // moves to the vacated slot. Putting 7 at 0 and then 16 at 1 leaves 7 where it
                // was, since only slots 16 and 1 are touched the second time.
                v.drawOrder[p] = v.drawOrder[position];
                v.drawOrder[position] = face;
                return;
            }
        }
    }

    // The order matters, since the result is compared as a whole vector with what the recorder
    // reports as alive.
    std::vector<GfxObject> UiObjects() const {
        return {uiResources.backgroundBrush, uiResources.controlBrush, uiResources.titleFont,
                uiResources.bodyFont, uiResources.headlineFont, uiResources.smallFont};
    }

    RecordingGfx& rec = recordingGfx;
    GfxDC* dc = nullptr;
};

// One face checked call by call. Returns the index just past its block.
struct FaceExpect {
    // Corners are in pixels, and grey is the one value used for red, green and blue. The anchor
    // and number are read only when labelled is true, so an unlabelled face can pass 0, 0 and
    // nullptr.
    int32_t face;
    std::vector<GfxPoint> corners;
    int grey;
    bool labelled;
    int32_t anchorX, anchorY;
    const wchar_t* number;
};

size_t CheckFaceBlock(const RecordingGfx& rec, GfxDC* dc, size_t b, const FaceExpect& e) {
    SCOPED_TRACE("face " + std::to_string(e.face));
    std::vector<GfxOp> want = FaceOps(e.labelled);
    EXPECT_EQ(want, rec.Ops(b, b + want.size()));
    // A short record has already failed the comparison above; leaving here keeps the fixed offsets
    // below from reading past the end. The fatal ASSERT macros can't be used for this, as they
    // need a function that returns void.
    if (rec.calls.size() < b + want.size()) return rec.calls.size();
    const GfxCall* c = &rec.calls[b];
    for (size_t i = 0; i < want.size(); ++i) {
        // Calls such as creating a pen or deleting an object carry no DC, so only those that name
        // one are compared.
        if (c[i].dc != nullptr) {
            EXPECT_EQ(dc, c[i].dc) << i;
        }
    }

    GfxObject brush = c[0].result;
    GfxObject pen = c[1].result;
    EXPECT_EQ(GfxRgb(e.grey, e.grey, e.grey), c[0].color);
    EXPECT_EQ(GFX_PS_SOLID, c[1].style);
    EXPECT_EQ(2, c[1].width);
    EXPECT_EQ(GfxRgb(126, 125, 121), c[1].color);
    EXPECT_EQ(brush, c[2].object);
    EXPECT_EQ(pen, c[3].object);
    // The outline is drawn with both selected and before any clipping.
    EXPECT_TRUE(SamePoints(e.corners, c[4].points)) << Describe(c[4].points);
    EXPECT_EQ(brush, c[4].state.brush);
    EXPECT_EQ(pen, c[4].state.pen);
    EXPECT_FALSE(c[4].state.clipped);
    // SelectObject returns the object it replaced. Selecting those two results again puts the old
    // brush and pen back, which must happen before the deletes that follow, because deleting a
    // selected object is a fault.
    EXPECT_EQ(c[2].result, c[5].object);
    EXPECT_EQ(c[3].result, c[6].object);
    EXPECT_EQ(brush, c[7].object);
    EXPECT_EQ(pen, c[8].object);

    GfxObject region = c[10].result;
    EXPECT_TRUE(SamePoints(e.corners, c[10].points));
    EXPECT_EQ(GFX_WINDING, c[10].mode);
    EXPECT_EQ(region, c[11].object);
    // The region is deleted straight after being selected as the clip. The DC keeps its own copy
    // of the clip, so the strokes and labels are still cut to the triangle.
    EXPECT_EQ(region, c[12].object);

    GfxObject speckle = c[13].result;
    EXPECT_EQ(GFX_PS_SOLID, c[13].style);
    EXPECT_EQ(1, c[13].width);
    EXPECT_EQ(GfxRgb(84, 83, 82), c[13].color);
    EXPECT_EQ(speckle, c[14].object);
    // Two calls per stroke: MoveTo at even steps from offset 15, LineTo right after it. Each
    // stroke runs 5 pixels right and 3 up, with the speckle pen selected and the clip equal to the
    // outline.
    for (int i = FIRST_STROKE; i < AFTER_STROKES; i += 2) {
        EXPECT_EQ(speckle, c[i].state.pen);
        EXPECT_TRUE(SamePoints(e.corners, c[i].state.clip)) << i;
        EXPECT_EQ(c[i].x + 5, c[i + 1].x) << i;
        EXPECT_EQ(c[i].y - 3, c[i + 1].y) << i;
    }
    EXPECT_EQ(c[14].result, c[AFTER_STROKES].object);
    EXPECT_EQ(speckle, c[AFTER_STROKES + 1].object);

    size_t end = want.size();
    if (e.labelled) {
        struct Text {
            GfxObject font;
            GfxColor colour;
            std::wstring text;
            int32_t left, top, right, bottom;
            unsigned flags;
        };
        // The rectangles hang off the anchor. For an anchor at (210, 290) the label gets (110,
        // 264) to (310, 320), the symbol (160, 235) to (260, 263) and the number (170, 317) to
        // (250, 338).
        const int32_t x = e.anchorX, y = e.anchorY;
        const Text texts[3] = {
            {uiResources.bodyFont, GfxRgb(250, 250, 245), kOutcomes[e.face].label, x - 100, y - 26,
             x + 100, y + 30, 37u},
            {uiResources.bodyFont, GfxRgb(255, 255, 255), L"\u2726", x - 50, y - 55, x + 50, y - 27,
             1u},
            {uiResources.smallFont, GfxRgb(230, 230, 227), e.number, x - 40, y + 27, x + 40, y + 48,
             1u},
        };
        for (int t = 0; t < 3; ++t) {
            // Each text takes four calls, so they begin at offsets 87, 91 and 95. Within a group,
            // q[0] selects the font, q[1] sets the colour, q[2] the background mode and q[3]
            // draws.
            const GfxCall* q = &c[AFTER_STROKES + 2 + 4 * t];
            EXPECT_EQ(texts[t].font, q[0].object) << t;
            EXPECT_EQ(texts[t].colour, q[1].color) << t;
            EXPECT_EQ(GFX_TRANSPARENT, q[2].mode) << t;
            EXPECT_EQ(texts[t].text, q[3].text) << t;
            EXPECT_EQ(-1, q[3].length) << t;
            EXPECT_EQ(texts[t].flags, q[3].flags) << t;
            ExpectRect(q[3].rect, texts[t].left, texts[t].top, texts[t].right, texts[t].bottom);
            EXPECT_TRUE(SamePoints(e.corners, q[3].state.clip)) << t;
        }
    }
    // The restore must name the level returned by this face's own SaveDC, so that any state saved
    // earlier by the caller stays on the stack.
    EXPECT_EQ(c[9].saved, c[end - 1].saved);
    return b + end;
}

}  // namespace

// Faces go in draw order, not index order; a face at 0.6 gets no labels, one at 1.5 does.
TEST_F(PaintDieTest, CallSequenceOfUnlabelledThenLabelledFace) {
    DieView v = HiddenView(2.0, 200, 300);
    // At scale 2 around (200, 300), with y pointing up in the model and down on screen, the corner
    // (-20, -10) becomes (200 - 40, 300 + 20) = (160, 320).
    const ModelXY near[3] = {{-20, -10}, {30, -15}, {5, 40}};
    const ModelXY far[3] = {{-60, -50}, {-10, -70}, {-40, -20}};
    // Faces 7 and 16 share no vertex, so placing one does not move the other.
    Place(v, 16, near, Vec3{5.0, 5.0, 1.5});
    Place(v, 7, far, Vec3{-35.0, -45.0, 0.6});
    PutAt(v, 7, 0);
    PutAt(v, 16, 1);

    PaintDie(dc, v, UiDieFonts());

    // Grey for z 0.6 is trunc(7.8) + 18 = 25, and for z 1.5 it is trunc(19.5) + 18 = 37. The
    // second block is checked from the index the first one returned, and the final index must
    // equal the record's size, so no stray call can follow.
    size_t next = CheckFaceBlock(rec, dc, 0,
                                 FaceExpect{7, {{80, 400}, {180, 440}, {120, 340}}, 25, false, 0, 0,
                                            nullptr});
    next = CheckFaceBlock(rec, dc, next,
                          FaceExpect{16, {{160, 320}, {260, 330}, {210, 220}}, 37, true, 210, 290,
                                     L"17"});
    EXPECT_EQ(rec.calls.size(), next);
    EXPECT_TRUE(rec.faults.empty()) << rec.faults.front();
}

// Strokes worked out by hand on the triangle (120,380) (320,400) (150,180).
// Face 0's first pair (998, 533) folds to (0.002, 0.467), its second (824, 23)
// does not; face 19 starts from its own seed, wherever it stands in the order.
TEST_F(PaintDieTest, SpeckleStrokesFollowTheFaceSeedAndFold) {
    const ModelXY corners[3] = {{-40, -40}, {60, -50}, {-25, 60}};
    struct Case {
        int32_t face;
        int32_t position;
        GfxPoint strokes[2];
    };
    // The start is A + a(B - A) + b(C - A), truncated. With a = 0.002 and b = 0.467, x is 120 +
    // 0.4 + 14.01 = 134 and y is 380 + 0.04 - 93.4 = 286. The second pair, 0.824 and 0.023, gives
    // 285 and 391 in the same way.
    const Case cases[] = {
        {0, 19, {{134, 286}, {285, 391}}},
        {19, 0, {{206, 314}, {194, 355}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.face);
        ResetGfxForTest();
        dc = rec.MakeDC();
        DieView v = HiddenView(2.0, 200, 300);
        Place(v, c.face, corners, Vec3{0.0, 0.0, 0.5});
        // Face 0 is drawn at position 19 and face 19 at position 0, so a seed taken from the draw
        // position instead of the face index would fail both cases.
        PutAt(v, c.face, c.position);

        PaintDie(dc, v, UiDieFonts());

        std::vector<const GfxCall*> moves = rec.Calls(GfxOp::MoveTo);
        std::vector<const GfxCall*> lines = rec.Calls(GfxOp::LineTo);
        ASSERT_EQ(35u, moves.size());
        ASSERT_EQ(35u, lines.size());
        for (int s = 0; s < 2; ++s) {
            EXPECT_EQ(c.strokes[s].x, moves[s]->x) << s;
            EXPECT_EQ(c.strokes[s].y, moves[s]->y) << s;
            EXPECT_EQ(c.strokes[s].x + 5, lines[s]->x) << s;
            EXPECT_EQ(c.strokes[s].y - 3, lines[s]->y) << s;
        }
        // Folding keeps every start inside the triangle's bounds.
        for (const GfxCall* m : moves) {
            EXPECT_GE(m->x, 120);
            EXPECT_LE(m->x, 320);
            EXPECT_GE(m->y, 180);
            EXPECT_LE(m->y, 400);
        }
    }
}

// Painted when z > 0, labelled when z > 1.1, both strict.
TEST_F(PaintDieTest, VisibilityAndLabelThresholds) {
    const ModelXY corners[3] = {{-20, -10}, {30, -15}, {5, 40}};
    struct Case {
        double z;
        int polygons;
        int texts;
    };
    // Values sit right at each limit: 0.0 is not painted but 1e-9 is, and 1.1 stays unlabelled
    // while the next double above it gets its three texts.
    const Case cases[] = {
        {-0.5, 0, 0},  {0.0, 0, 0},  {1e-9, 1, 0},
        {1.1, 1, 0},   {nextafter(1.1, 2.0), 1, 3}, {1.5115, 1, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.z);
        ResetGfxForTest();
        dc = rec.MakeDC();
        DieView v = HiddenView(2.0, 200, 300);
        Place(v, 11, corners, Vec3{0.0, 0.0, c.z});

        PaintDie(dc, v, UiDieFonts());

        EXPECT_EQ(c.polygons, rec.Count(GfxOp::Polygon));
        EXPECT_EQ(c.texts, rec.Count(GfxOp::DrawText));
        EXPECT_EQ(35 * c.polygons, rec.Count(GfxOp::LineTo));
        if (c.polygons == 0) {
            // A hidden face must cost nothing at all: not even a brush is created or a state saved
            // before the depth test.
            EXPECT_TRUE(rec.calls.empty());
        }
        EXPECT_TRUE(rec.faults.empty());
    }
}

// g = trunc(13 z) + 18, low 8 bits: truncated, not rounded.
TEST_F(PaintDieTest, GreyLevelByDepth) {
    const ModelXY corners[3] = {{-20, -10}, {30, -15}, {5, 40}};
    // For 0.99, 13 z is 12.87, which truncates to 12 and gives 30, where rounding would give 31.
    // For 19.0 the sum is 247 + 18 = 265, and its low 8 bits are 9.
    const struct {
        double z;
        int grey;
    } cases[] = {{1e-9, 18}, {0.5038, 24}, {0.99, 30}, {1.0, 31},
                 {1.1266, 32}, {1.5115, 37}, {19.0, 9}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.z);
        ResetGfxForTest();
        dc = rec.MakeDC();
        DieView v = HiddenView(2.0, 200, 300);
        Place(v, 4, corners, Vec3{0.0, 0.0, c.z});
        PaintDie(dc, v, UiDieFonts());
        std::vector<const GfxCall*> brushes = rec.Calls(GfxOp::CreateSolidBrush);
        ASSERT_EQ(1u, brushes.size());
        EXPECT_EQ(GfxRgb(c.grey, c.grey, c.grey), brushes[0]->color);
    }
}

// Corners truncate the product and then add; the anchor adds in double and then
// truncates, so they part by a pixel only for negative, fractional offsets.
TEST_F(PaintDieTest, CornerAndAnchorRoundDifferently) {
    // An offset of -10.5 truncates to -10 for a corner, giving 100 - 10 = 90, but the anchor
    // truncates 100 - 10.5 = 89.5 to 89. With +10.5 both give 110, and the whole offset -12 gives
    // 88 twice.
    const struct {
        double modelX, modelY;  // at scale 3: offsets of 3x, -3y pixels
        int32_t cornerX, cornerY, anchorX, anchorY;
    } cases[] = {
        {-3.5, 3.5, 90, 290, 89, 289},
        {3.5, -3.5, 110, 310, 110, 310},
        {-4.0, 4.0, 88, 288, 88, 288},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.modelX);
        ResetGfxForTest();
        dc = rec.MakeDC();
        DieView v = HiddenView(3.0, 100, 300);
        const ModelXY corners[3] = {{c.modelX, c.modelY}, {20, 0}, {0, 20}};
        // The face's centre is set to its first corner, so both roundings act on the same model
        // point; z 1.5 is there to get the labels from which the anchor is read back.
        Place(v, 19, corners, Vec3{c.modelX, c.modelY, 1.5});

        PaintDie(dc, v, UiDieFonts());

        std::vector<const GfxCall*> polygons = rec.Calls(GfxOp::Polygon);
        ASSERT_EQ(1u, polygons.size());
        EXPECT_EQ(c.cornerX, polygons[0]->points[0].x);
        EXPECT_EQ(c.cornerY, polygons[0]->points[0].y);
        std::vector<GfxTextItem> texts = rec.Texts();
        ASSERT_EQ(3u, texts.size());
        // The anchor is never recorded directly, so it is inferred from the label's left and top
        // and the number's right and bottom edges.
        EXPECT_EQ(c.anchorX - 100, texts[0].rect.left);
        EXPECT_EQ(c.anchorY - 26, texts[0].rect.top);
        EXPECT_EQ(c.anchorX + 40, texts[2].rect.right);
        EXPECT_EQ(c.anchorY + 48, texts[2].rect.bottom);
    }
}

// At rest the rolled face and its three neighbours are labelled, each with its
// own label and number and cut to its own triangle; ten faces in all are painted.
TEST_F(PaintDieTest, RestPoseOfTheRealDie) {
    for (int32_t face : {0, 8, 15, 19}) {
        SCOPED_TRACE(face);
        ResetGfxForTest();
        dc = rec.MakeDC();
        PaintDie(dc, ComputeDieView(face, 0, 28, 1004, 701), UiDieFonts());

        std::map<uint32_t, int> greys;
        for (const GfxCall* b : rec.Calls(GfxOp::CreateSolidBrush)) greys[b->color & 0xFF]++;
        // The greys are counted by level, whatever the draw order. Six faces at 24 have z near 0.5
        // and so no labels; the three at 32 and the one at 37 are the four labelled faces.
        EXPECT_EQ((std::map<uint32_t, int>{{24, 6}, {32, 3}, {37, 1}}), greys);
        EXPECT_EQ(10, rec.Count(GfxOp::Polygon));

        std::vector<GfxPoint> lastPolygon;
        std::vector<std::wstring> numbers;
        std::wstring label;
        for (const GfxCall& c : rec.calls) {
            if (c.op == GfxOp::Polygon) lastPolygon = c.points;
            if (c.op != GfxOp::DrawText) continue;
            // Texts follow their own face's polygon in the record, so the latest polygon is the
            // triangle that must clip them.
            EXPECT_TRUE(SamePoints(lastPolygon, c.state.clip));
            if (c.flags == 37u) label = c.text;
            // The label is drawn before the number of the same face, so when the number arrives,
            // label already holds the matching text. Numbers are one higher than face indices,
            // hence n - 1.
            if (c.state.font == uiResources.smallFont) {
                numbers.push_back(c.text);
                int n = std::stoi(c.text);
                ASSERT_TRUE(n >= 1 && n <= FACE_COUNT);
                EXPECT_EQ(kOutcomes[n - 1].label, label);
            }
        }
        ASSERT_EQ(4u, numbers.size());
        // Farthest first: the rolled face is painted last.
        EXPECT_EQ(std::to_wstring(face + 1), numbers.back());
        EXPECT_TRUE(rec.faults.empty()) << rec.faults.front();
    }
}

// Whatever the DC held on entry - objects, colours, mode, clip, position and an
// outer saved state - is what it holds on return; every object made is gone.
TEST_F(PaintDieTest, LeavesTheDcAsFoundAndNothingBehind) {
    const struct {
        int32_t face, rolling, tick, w, h;
    } poses[] = {{15, 0, 0, 1004, 701}, {3, 1, 1, 1004, 701}, {11, 1, 17, 844, 611},
                 {19, 1, 27, 1400, 900}};
    for (const auto& p : poses) {
        SCOPED_TRACE(p.tick);
        ResetGfxForTest();
        dc = rec.MakeDC();
        // Each value set here differs from the usual ones, so a setting that PaintDie reset to a
        // default instead of restoring would show up in the comparison.
        GfxObject brush = GfxCreateSolidBrush(GfxRgb(1, 2, 3));
        GfxObject pen = GfxCreatePen(GFX_PS_SOLID, 3, GfxRgb(4, 5, 6));
        const GfxPoint clip[4] = {{0, 0}, {900, 0}, {900, 700}, {0, 700}};
        GfxObject region = GfxCreatePolygonRgn(clip, 4, GFX_WINDING);
        GfxSaveDC(dc);
        GfxSelectObject(dc, brush);
        GfxSelectObject(dc, pen);
        GfxSelectObject(dc, uiResources.titleFont);
        GfxSetTextColor(dc, GfxRgb(7, 8, 9));
        GfxSetBkMode(dc, GFX_OPAQUE);
        GfxSelectClipRgn(dc, region);
        GfxMoveTo(dc, 17, 23);
        const GfxDcState before = dc->state;
        const std::vector<GfxDcState> savedBefore = dc->saved;
        // Counting starts here, so that the brush, pen and region made by the test itself are not
        // taken for PaintDie's.
        const size_t first = rec.calls.size();

        PaintDie(dc, ComputeDieView(p.face, p.rolling, p.tick, p.w, p.h), UiDieFonts());

        EXPECT_TRUE(before == dc->state);
        ASSERT_EQ(savedBefore.size(), dc->saved.size());
        EXPECT_TRUE(savedBefore[0] == dc->saved[0]);
        EXPECT_TRUE(rec.faults.empty()) << rec.faults.front();

        int made = 0, deleted = 0;
        for (size_t i = first; i < rec.calls.size(); ++i) {
            const GfxCall& c = rec.calls[i];
            // SelectObject also has a result, the object it replaced, but creates nothing, so it
            // is left out of the count.
            made += c.result != nullptr && c.op != GfxOp::SelectObject;
            if (c.op == GfxOp::DeleteObject) {
                ++deleted;
                EXPECT_FALSE(c.objectWasSelected) << i;
            }
        }
        int painted = rec.Count(GfxOp::Polygon);
        EXPECT_GT(painted, 0);
        EXPECT_EQ(4 * painted, made);  // brush, outline pen, region, speckle pen
        EXPECT_EQ(made, deleted);
        // The test's own three objects must outlive PaintDie along with the shared ones, and they
        // are appended in the order they were created.
        std::vector<GfxObject> alive = UiObjects();
        alive.push_back(brush);
        alive.push_back(pen);
        alive.push_back(region);
        EXPECT_EQ(alive, rec.Alive());
    }
}

// The record's own fault checks, so that "no faults" above means something.
TEST_F(PaintDieTest, RecorderCatchesMisuse) {
    struct Case {
        const char* what;
        void (*misuse)(GfxDC* dc);
    };
    // Each entry must raise exactly one fault. The setup steps inside a lambda are valid calls, so
    // a second fault would mean the recorder also objects to correct use.
    const Case cases[] = {
        {"delete selected brush",
         [](GfxDC* d) {
             GfxSelectObject(d, GfxCreateSolidBrush(0));
             GfxDeleteObject(d->state.brush);
         }},
        {"delete pen held by a saved state",
         [](GfxDC* d) {
             GfxObject pen = GfxCreatePen(GFX_PS_SOLID, 1, 0);
             // Putting the old pen back is not enough here: the saved state still refers to the
             // new pen, and a later restore would select a deleted object.
             GfxObject old = GfxSelectObject(d, pen);
             GfxSaveDC(d);
             GfxSelectObject(d, old);
             GfxDeleteObject(pen);
         }},
        {"delete twice",
         [](GfxDC*) {
             GfxObject b = GfxCreateSolidBrush(0);
             GfxDeleteObject(b);
             GfxDeleteObject(b);
         }},
        {"restore a level never saved", [](GfxDC* d) { GfxRestoreDC(d, GfxSaveDC(d) + 1); }},
        {"select a region", [](GfxDC* d) {
             const GfxPoint p[3] = {{0, 0}, {1, 0}, {0, 1}};
             GfxSelectObject(d, GfxCreatePolygonRgn(p, 3, GFX_WINDING));
         }},
        {"draw after DeleteDC", [](GfxDC* d) { GfxDeleteDC(d); GfxMoveTo(d, 0, 0); }},
        {"delete a stock object", [](GfxDC* d) { GfxDeleteObject(d->state.pen); }},
    };
    for (const Case& c : cases) {
        ResetGfxForTest();
        c.misuse(rec.MakeDC());
        EXPECT_EQ(1u, rec.faults.size()) << c.what;
    }

    // And RestoreDC brings back all of the saved state, clip included.
    ResetGfxForTest();
    dc = rec.MakeDC();
    const GfxDcState initial = dc->state;
    int saved = GfxSaveDC(dc);
    const GfxPoint p[3] = {{0, 0}, {9, 0}, {0, 9}};
    GfxObject region = GfxCreatePolygonRgn(p, 3, GFX_WINDING);
    GfxSelectClipRgn(dc, region);
    // Deleting the region must leave the clip in place, which the check on clipped below confirms
    // without a fault being recorded.
    GfxDeleteObject(region);
    GfxSelectObject(dc, uiResources.bodyFont);
    GfxSetTextColor(dc, GfxRgb(9, 9, 9));
    GfxSetBkMode(dc, GFX_TRANSPARENT);
    EXPECT_TRUE(dc->state.clipped);
    EXPECT_FALSE(initial == dc->state);
    GfxRestoreDC(dc, saved);
    EXPECT_TRUE(initial == dc->state);
    EXPECT_TRUE(rec.faults.empty());
}

namespace {

// A stand-in for the page's measure: ink of `inkW` x `inkH` pixels centred
// in the text's rectangle.
int32_t inkW = 0, inkH = 0;
void CentredInk(GfxObject, const wchar_t*, const GfxRect& r, unsigned, GfxRect* ink) {
    const int32_t x = (r.left + r.right) / 2, y = (r.top + r.bottom) / 2;
    *ink = GfxRect{x - inkW / 2, y - inkH / 2, x + inkW - inkW / 2, y + inkH - inkH / 2};
}

}  // namespace

// With the option the page sets, a text is drawn only where its ink lies whole
// inside its face (and its rectangle): the die at rest at the window's size,
// with ink that fits every labelled face, that fits only the rolled face, and
// that fits none; without the option the same die is drawn as ever.
TEST_F(PaintDieTest, WholeTextsOnlyLeavesOutWhatDoesNotFit) {
    const int32_t face = 8;
    const DieView v = ComputeDieView(face, 0, 28, 1004, 701);
    struct Case {
        const char* what;
        int32_t w, h;
        size_t texts;  // drawn
        bool rolledLabelled;
    };
    const Case cases[] = {
        {"small ink: all three texts on each of the four faces", 4, 4, 12, true},
        {"ink as wide as the rolled face's middle: its label alone", 128, 10, 1, true},
        {"ink wider than any face: nothing", 400, 10, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ResetGfxForTest();
        dc = rec.MakeDC();
        // The fonts are made anew with each reset.
        DieFonts whole = UiDieFonts();
        whole.wholeOnly = CentredInk;
        inkW = c.w;
        inkH = c.h;
        PaintDie(dc, v, whole);
        const std::vector<const GfxCall*> texts = rec.Calls(GfxOp::DrawText);
        EXPECT_EQ(c.texts, texts.size());
        bool rolled = false;
        for (const GfxCall* t : texts) rolled = rolled || t->text == kOutcomes[face].label;
        EXPECT_EQ(c.rolledLabelled, rolled);
        EXPECT_EQ(c.rolledLabelled && c.texts == 12, DieRestLabelFits(v, face, whole));
        EXPECT_TRUE(rec.faults.empty()) << rec.faults.front();
    }
    // The window's die: the same calls with or without a measure to hand.
    ResetGfxForTest();
    dc = rec.MakeDC();
    PaintDie(dc, v, UiDieFonts());
    EXPECT_EQ(12u, rec.Calls(GfxOp::DrawText).size());
    EXPECT_FALSE(DieRestLabelFits(v, face, UiDieFonts()));
}
