#include <gtest/gtest.h>

#include <stdint.h>
#include <stdio.h>
#include <wctype.h>

#include <algorithm>
#include <string>
#include <vector>

#include "ui/app_info.h"
#include "ui/paint_window.h"
#include "ui/ui_resources.h"
#include "die/model.h"
#include "die/paint.h"
#include "die/view.h"
#include "oracle/roll.h"
#include "support/recording_gfx.h"
#include "support/recording_platform.h"
#include "support/shown_colour.h"

namespace {

struct ClientSize {
    int32_t w, h;
};
// The client area of the initial 1020 x 740 window, and an odd width near the minimum.
const ClientSize kSizes[] = {{1004, 701}, {845, 611}};

struct DisplayState {
    const char* name;
    OracleState state;
    const wchar_t* headline;
    const wchar_t* faceLine;
    const wchar_t* guidance;
};

const wchar_t* const WAITING_LINE = L"ASK. ROLL. IMAGINE.";
const wchar_t* const ROLLING_GUIDANCE = L"The mill is turning...";

// Faces are zero-based in the state and one-based on screen: face 0 reads FACE 1 / 20. While
// rolling, the face line stays at the waiting text, even though the state already holds a face.
// WindowFramesStayAsTheyWere uses the order of these rows as the columns of its digest table.
const DisplayState kStates[] = {
    {"waiting", {START_FACE, 0, 0, 0, 0}, L"Fate is waiting.", WAITING_LINE,
     L"Ask a yes-or-no question and let your story unfold."},
    {"first roll", {7, 1, 0, 0, 9}, L"Rolling...", WAITING_LINE, ROLLING_GUIDANCE},
    {"later roll", {19, 1, 1, 0, 22}, L"Rolling...", WAITING_LINE, ROLLING_GUIDANCE},
    {"result 1", {0, 0, 1, 0, 28}, L"No, and...", L"FACE 1 / 20",
     L"No - and another obstacle or consequence appears."},
    {"result 20", {19, 0, 1, 0, 28}, L"Yes, and...", L"FACE 20 / 20",
     L"Yes - and an extra opportunity opens up."},
};

const GfxColor CAPTION = GfxRgb(215, 183, 124);
const GfxColor BRIGHT = GfxRgb(241, 236, 225);
const GfxColor MUTED = GfxRgb(183, 173, 157);
// Adjacent literals are joined by the compiler, and a narrow one next to a wide one becomes wide,
// so APP_VERSION has to be a macro for a string literal. The empty wide literal before APP_TITLE
// below does the same job.
const wchar_t* const FOOTER =
    L"Crafted by Voskari Story Tools  |  voskari.example/oracle  |  Space to roll  |  v" APP_VERSION;

struct PanelItem {
    std::wstring text;
    GfxObject font;
    GfxColor colour;
    GfxRect rect;
    unsigned flags;
};

std::vector<PanelItem> ExpectedPanel(const DisplayState& s, int32_t w, int32_t h) {
    // The right-hand column starts 20 pixels past the middle, using integer division: width 1004
    // gives 522 and width 845 gives 422 + 20 = 442. Items are listed in drawing order, which
    // TextPanelInEveryDisplayState relies on when it pairs them with recorded calls.
    const int32_t x = w / 2 + 20;
    return {
        {L"VOSKARI / STORY TOOLS", uiResources.smallFont, CAPTION, {35, 28, 500, 52}, 0},
        {L"" APP_TITLE, uiResources.titleFont, BRIGHT, {35, 73, w - 20, 128}, 0},
        {L"YOUR QUESTION (OPTIONAL)", uiResources.smallFont, CAPTION, {x, 146, w - 35, 172}, 0},
        {s.headline, uiResources.headlineFont, BRIGHT, {x, 295, w - 25, 345}, 0},
        {s.faceLine, uiResources.smallFont, CAPTION, {x, 351, w - 25, 377}, 0},
        {s.guidance, uiResources.bodyFont, MUTED, {x, 389, w - 35, h - 185}, GFX_DT_WORDBREAK},
        {L"RECENT ROLLS - THIS SESSION", uiResources.smallFont, CAPTION,
         {35, h - 188, w - 35, h - 163}, 0},
        {FOOTER, uiResources.smallFont, MUTED, {35, h - 38, w - 35, h - 12}, GFX_DT_CENTER},
    };
}

// What a call drew, without object identities, so two runs can be compared.
std::string Signature(const GfxCall& c) {
    // The DC, the selected state and the bitmap or copy sizes are not part of the string, so tests
    // that care about those compare the fields directly.
    std::string s = GfxOpName(c.op);
    for (const GfxPoint& p : c.points) {
        s += " (" + std::to_string(p.x) + "," + std::to_string(p.y) + ")";
    }
    s += " r" + std::to_string(c.rect.left) + "," + std::to_string(c.rect.top) + "," +
         std::to_string(c.rect.right) + "," + std::to_string(c.rect.bottom);
    s += " xy" + std::to_string(c.x) + "," + std::to_string(c.y);
    s += " c" + std::to_string(c.color) + " s" + std::to_string(c.style) + " w" +
         std::to_string(c.width) + " m" + std::to_string(c.mode) + " f" + std::to_string(c.flags);
    s += " n" + std::to_string(c.saved) + " t" + std::to_string(c.text.size());
    // Characters go in as numeric codes, so wide text outside ASCII survives in a narrow string
    // without loss.
    for (wchar_t ch : c.text) s += std::to_string((unsigned)ch) + ".";
    return s;
}

class PaintWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetOracleForTest();
        BuildDieModel();
    }
    void TearDown() override { ResetOracleForTest(); }

    void Paint(const OracleState& state, ClientSize size) {
        ResetGfxForTest(size.w, size.h);
        oracleState = state;
        PaintFrame(rec.window, ComputeFrameLayout(size.w, size.h), oracleState, PoseOf(oracleState),
                   UiDieFonts());
    }

    // Indices of the DrawText calls of the panel: the first two and the last six.
    std::vector<int> PanelCalls() const {
        std::vector<GfxTextItem> texts = rec.Texts();
        std::vector<int> out;
        // With fewer than eight texts the two groups would overlap. The empty result makes the
        // callers' size checks fail before they use an index.
        if (texts.size() < 8) return out;
        for (size_t i = 0; i < texts.size(); ++i) {
            // The number of texts in between depends on how many die faces are labelled in the
            // pose, so the last six are counted from the end.
            if (i < 2 || i >= texts.size() - 6) out.push_back(texts[i].callIndex);
        }
        return out;
    }

    RecordingGfx& rec = recordingGfx;
};

}  // namespace

// Back buffer and W x H bitmap both made from the window's DC, one fill, one
// copy of the whole frame, then the kept bitmap back before anything is freed.
TEST_F(PaintWindowTest, FrameIsComposedOffScreenAndReleased) {
    for (const ClientSize& size : kSizes) {
        for (const DisplayState& s : kStates) {
            SCOPED_TRACE(std::string(s.name) + " " + std::to_string(size.w));
            Paint(s.state, size);
            const std::vector<GfxCall>& c = rec.calls;
            // Six opening calls and five closing ones are indexed below; more than 11 means the
            // two groups cannot overlap and something was drawn between them.
            ASSERT_GT(c.size(), 11u);
            ASSERT_EQ(GfxOp::BeginPaint, c[0].op);
            EXPECT_EQ(rec.window, c[0].window);
            GfxDC* windowDc = c[0].resultDc;
            EXPECT_EQ(GfxOp::GetClientRect, c[1].op);
            ASSERT_EQ(GfxOp::CreateCompatibleDC, c[2].op);
            EXPECT_EQ(windowDc, c[2].dc);
            GfxDC* back = c[2].resultDc;
            ASSERT_EQ(GfxOp::CreateCompatibleBitmap, c[3].op);
            EXPECT_EQ(windowDc, c[3].dc);
            EXPECT_EQ(size.w, c[3].w);
            EXPECT_EQ(size.h, c[3].h);
            GfxObject frame = c[3].result;
            ASSERT_EQ(GfxOp::SelectObject, c[4].op);
            EXPECT_EQ(back, c[4].dc);
            EXPECT_EQ(frame, c[4].object);
            // The bitmap that the new DC held at first. It has to be selected again before the
            // frame is deleted, because a bitmap still selected into a DC must not be deleted.
            GfxObject kept = c[4].result;
            ASSERT_EQ(GfxOp::FillRect, c[5].op);
            EXPECT_EQ(back, c[5].dc);
            EXPECT_EQ(uiResources.backgroundBrush, c[5].object);
            EXPECT_EQ(0, c[5].rect.left);
            EXPECT_EQ(0, c[5].rect.top);
            EXPECT_EQ(size.w, c[5].rect.right);
            EXPECT_EQ(size.h, c[5].rect.bottom);

            const size_t n = c.size();
            const std::vector<GfxOp> tail = {GfxOp::BitBlt, GfxOp::SelectObject,
                                             GfxOp::DeleteObject, GfxOp::DeleteDC,
                                             GfxOp::EndPaint};
            // The order is forced by ownership: copy while the frame is still selected, put the
            // kept bitmap back, delete the frame, then delete the back DC, and end the paint last
            // because the copy needs the window's DC.
            ASSERT_EQ(tail, rec.Ops(n - 5));
            const GfxCall& blt = c[n - 5];
            EXPECT_EQ(windowDc, blt.dc);
            EXPECT_EQ(back, blt.srcDc);
            EXPECT_EQ(frame, blt.srcBitmap);
            EXPECT_EQ(0, blt.x);
            EXPECT_EQ(0, blt.y);
            EXPECT_EQ(size.w, blt.w);
            EXPECT_EQ(size.h, blt.h);
            EXPECT_EQ(0, blt.sx);
            EXPECT_EQ(0, blt.sy);
            EXPECT_EQ(GFX_SRCCOPY, blt.rop);
            EXPECT_EQ(back, c[n - 4].dc);
            EXPECT_EQ(kept, c[n - 4].object);
            EXPECT_EQ(frame, c[n - 3].object);
            EXPECT_FALSE(c[n - 3].objectWasSelected);
            EXPECT_EQ(back, c[n - 2].dc);
            EXPECT_EQ(kept, c[n - 2].state.bitmap);
            EXPECT_EQ(windowDc, c[n - 1].dc);
            EXPECT_EQ(rec.window, c[n - 1].window);

            EXPECT_EQ(1, rec.Count(GfxOp::BitBlt));
            EXPECT_EQ(1, rec.Count(GfxOp::FillRect));
            // The window's DC only models the back buffer and receives the copy.
            for (const GfxCall& call : c) {
                if (call.dc != windowDc) continue;
                EXPECT_TRUE(call.op == GfxOp::CreateCompatibleDC ||
                            call.op == GfxOp::CreateCompatibleBitmap ||
                            call.op == GfxOp::BitBlt || call.op == GfxOp::EndPaint)
                    << GfxOpName(call.op);
            }
            EXPECT_TRUE(rec.faults.empty()) << rec.faults.front();
            EXPECT_TRUE(rec.AliveDCs().empty());
            EXPECT_EQ(1, rec.window->paintsBegun);
            EXPECT_EQ(1, rec.window->paintsEnded);
            const std::vector<GfxObject> shared = {
                uiResources.backgroundBrush, uiResources.controlBrush, uiResources.titleFont,
                uiResources.bodyFont, uiResources.headlineFont, uiResources.smallFont};
            // The six shared UI objects belong to the program rather than to one frame, so they
            // must be all that is left alive after painting.
            EXPECT_EQ(shared, rec.Alive());
            for (const GfxCall* d : rec.Calls(GfxOp::DeleteObject)) {
                EXPECT_FALSE(d->objectWasSelected) << d->index;
            }
        }
    }
}

// The eight items: text, rectangle, font, colour, transparent mode and flags,
// each set by its own SelectObject / SetTextColor / SetBkMode just before it.
TEST_F(PaintWindowTest, TextPanelInEveryDisplayState) {
    for (const ClientSize& size : kSizes) {
        for (const DisplayState& s : kStates) {
            SCOPED_TRACE(std::string(s.name) + " " + std::to_string(size.w));
            Paint(s.state, size);
            GfxDC* back = rec.calls[2].resultDc;
            std::vector<int> panel = PanelCalls();
            std::vector<PanelItem> want = ExpectedPanel(s, size.w, size.h);
            ASSERT_EQ(want.size(), panel.size());
            for (size_t i = 0; i < want.size(); ++i) {
                SCOPED_TRACE(i + 1);
                const GfxCall* c = &rec.calls[(size_t)panel[i]];
                EXPECT_EQ(want[i].text, c->text);
                EXPECT_EQ(-1, c->length);
                EXPECT_EQ(want[i].flags, c->flags);
                EXPECT_EQ(want[i].rect.left, c->rect.left);
                EXPECT_EQ(want[i].rect.top, c->rect.top);
                EXPECT_EQ(want[i].rect.right, c->rect.right);
                EXPECT_EQ(want[i].rect.bottom, c->rect.bottom);
                EXPECT_EQ(back, c->dc);
                EXPECT_EQ(want[i].font, c->state.font);
                EXPECT_EQ(Rgb{want[i].colour}, Rgb{c->state.textColor});
                EXPECT_EQ(GFX_TRANSPARENT, c->state.bkMode);
                EXPECT_FALSE(c->state.clipped);
                ASSERT_GE(panel[i], 3);
                EXPECT_EQ((std::vector<GfxOp>{GfxOp::SelectObject, GfxOp::SetTextColor,
                                              GfxOp::SetBkMode}),
                          rec.Ops((size_t)panel[i] - 3, (size_t)panel[i]));
                EXPECT_EQ(want[i].font, c[-3].object);
                EXPECT_EQ(Rgb{want[i].colour}, Rgb{c[-2].color});
                EXPECT_EQ(GFX_TRANSPARENT, c[-1].mode);
            }
        }
    }
}

// The boxes' captions as painted are their accessible names in capitals: a
// reader hears what the eye reads above each box.
TEST_F(PaintWindowTest, PaintedCaptionsAreTheBoxesNames) {
    Paint(kStates[0].state, kSizes[0]);
    std::vector<std::wstring> drawn;
    for (const GfxTextItem& t : rec.Texts()) drawn.push_back(t.text);
    for (const wchar_t* name : {QUESTION_BOX_NAME, HISTORY_BOX_NAME}) {
        std::wstring caption(name);
        for (wchar_t& ch : caption) ch = (wchar_t)towupper(ch);
        EXPECT_NE(drawn.end(), std::find(drawn.begin(), drawn.end(), caption))
            << "no caption painted for the box named \"" << std::string(caption.begin(), caption.end()) << "\"";
    }
}

// Between the title and the question caption comes exactly what PaintDie draws
// for ComputeDieView(face, rolling, tick, W, H) of the same state.
TEST_F(PaintWindowTest, DieIsPaintedBetweenTitleAndPanel) {
    for (const ClientSize& size : kSizes) {
        for (const DisplayState& s : kStates) {
            SCOPED_TRACE(std::string(s.name) + " " + std::to_string(size.w));
            Paint(s.state, size);
            std::vector<int> panel = PanelCalls();
            ASSERT_EQ(8u, panel.size());
            std::vector<std::string> framed;
            // The range begins just after the title's DrawText and stops before the three calls
            // that set up the question caption, so it holds the die's calls and nothing else.
            for (int i = panel[1] + 1; i < panel[2] - 3; ++i) {
                framed.push_back(Signature(rec.calls[(size_t)i]));
            }

            // The reset discards the window's record, which is why its die calls were first copied
            // into strings. Object handles may differ between the two runs, and the signatures
            // leave them out.
            ResetGfxForTest(size.w, size.h);
            PaintDie(rec.MakeDC(), ComputeDieView(s.state.face, s.state.rolling, s.state.tick,
                                                  size.w, size.h),
                     UiDieFonts());
            std::vector<std::string> alone;
            for (const GfxCall& c : rec.calls) alone.push_back(Signature(c));

            EXPECT_GT(rec.Count(GfxOp::Polygon), 0);
            EXPECT_EQ(alone, framed);
        }
    }
}

namespace {

const wchar_t VERSION_MARK[] = L"<version>";

// What one whole frame drew, as one number: every call's signature, with the
// shared object each selection or fill used (its name and colour). The
// version in the footer is hashed as a fixed mark, so a release keeps the digests.
uint64_t FrameDigest(const RecordingGfx& rec) {
    const std::wstring version = L"" APP_VERSION;
    uint64_t h = 1469598103934665603ull;
    for (GfxCall c : rec.calls) {
        const size_t at = c.text.find(version);
        if (at != std::wstring::npos) c.text.replace(at, version.size(), VERSION_MARK);
        std::string s = Signature(c);
        if (c.object && !c.object->name.empty()) {
            for (wchar_t ch : c.object->name) s += (char)ch;
            s += " oc" + std::to_string(c.object->color);
        }
        for (unsigned char ch : s + "\n") {
            h ^= ch;
            h *= 1099511628211ull;
        }
    }
    return h;
}

const ClientSize kGoldenSizes[] = {{844, 611}, {1004, 701}, {1003, 700}, {1920, 1017}, {860, 1000}};
const size_t GOLDEN_STATES = sizeof kStates / sizeof kStates[0];

// The digests the program has always drawn, one row per size, one column per state.
const uint64_t kGoldenDigests[][GOLDEN_STATES] = {
#include "native/window_frames.inc"
};
static_assert(sizeof kGoldenDigests / sizeof kGoldenDigests[0] == sizeof kGoldenSizes / sizeof kGoldenSizes[0],
              "a row of digests for each size");

// The table as window_frames.inc holds it, for pasting back after a wanted change.
std::string GoldenTable(const uint64_t (*digests)[GOLDEN_STATES], size_t rows) {
    std::string out;
    char cell[32];
    for (size_t i = 0; i < rows; ++i) {
        out += "    {";
        for (size_t k = 0; k < GOLDEN_STATES; ++k) {
            snprintf(cell, sizeof cell, "%s0x%016llxull", k ? ", " : "", (unsigned long long)digests[i][k]);
            out += cell;
        }
        out += "},  // " + std::to_string(kGoldenSizes[i].w) + " x " + std::to_string(kGoldenSizes[i].h) + "\n";
    }
    return out;
}

}  // namespace

// The window's frames, call for call, as the program has always drawn them: at
// the smallest client area, the initial one, an odd size, a large one and a tall
// one, in every display state. On a difference the table of what was drawn is
// written beside the test and the command to take it is printed.
TEST_F(PaintWindowTest, WindowFramesStayAsTheyWere) {
    const size_t rows = sizeof kGoldenSizes / sizeof kGoldenSizes[0];
    uint64_t seen[sizeof kGoldenSizes / sizeof kGoldenSizes[0]][GOLDEN_STATES];
    bool same = true;
    for (size_t i = 0; i < rows; ++i) {
        for (size_t k = 0; k < GOLDEN_STATES; ++k) {
            Paint(kStates[k].state, kGoldenSizes[i]);
            seen[i][k] = FrameDigest(rec);
            EXPECT_EQ(kGoldenDigests[i][k], seen[i][k])
                << kGoldenSizes[i].w << " x " << kGoldenSizes[i].h << ", " << kStates[k].name;
            same = same && kGoldenDigests[i][k] == seen[i][k];
        }
    }
    if (same) return;
    const std::string table = GoldenTable(seen, rows);
    const std::string written = GOLDEN_OUT_DIR "/window_frames.inc";
    FILE* f = fopen(written.c_str(), "w");
    if (f) {
        fputs(table.c_str(), f);
        fclose(f);
    }
    ADD_FAILURE() << "the frames as drawn now:\n" << table
                  << (f ? "if the change is wanted:  cp " + written + " " GOLDEN_SOURCE_DIR "/window_frames.inc"
                        : "(could not write " + written + ")");
}
