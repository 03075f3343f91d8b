#include "support/recording_gfx.h"

#include <string.h>
#include <wchar.h>

#include <algorithm>

#include "ui/ui_resources.h"

RecordingGfx recordingGfx;

// Objects are compared by handle, so two brushes of the same colour count as different. Clip
// points must match in order as well as in value.
bool GfxDcState::operator==(const GfxDcState& o) const {
    if (bitmap != o.bitmap || font != o.font || brush != o.brush || pen != o.pen) return false;
    if (textColor != o.textColor || bkMode != o.bkMode || clipped != o.clipped) return false;
    if (position.x != o.position.x || position.y != o.position.y) return false;
    // The sizes have to agree before the loop, which indexes both vectors with the same i.
    if (clip.size() != o.clip.size()) return false;
    for (size_t i = 0; i < clip.size(); ++i) {
        if (clip[i].x != o.clip[i].x || clip[i].y != o.clip[i].y) return false;
    }
    return true;
}

// There is no default case, so a compiler can warn when an op is added without a name; a value
// outside the enumeration falls through to "?".
const char* GfxOpName(GfxOp op) {
    switch (op) {
        case GfxOp::BeginPaint: return "BeginPaint";
        case GfxOp::EndPaint: return "EndPaint";
        case GfxOp::GetClientRect: return "GetClientRect";
        case GfxOp::CreateCompatibleDC: return "CreateCompatibleDC";
        case GfxOp::CreateCompatibleBitmap: return "CreateCompatibleBitmap";
        case GfxOp::DeleteDC: return "DeleteDC";
        case GfxOp::BitBlt: return "BitBlt";
        case GfxOp::CreateSolidBrush: return "CreateSolidBrush";
        case GfxOp::CreatePen: return "CreatePen";
        case GfxOp::CreatePolygonRgn: return "CreatePolygonRgn";
        case GfxOp::SelectObject: return "SelectObject";
        case GfxOp::DeleteObject: return "DeleteObject";
        case GfxOp::FillRect: return "FillRect";
        case GfxOp::Polygon: return "Polygon";
        case GfxOp::MoveTo: return "MoveTo";
        case GfxOp::LineTo: return "LineTo";
        case GfxOp::SetTextColor: return "SetTextColor";
        case GfxOp::SetBkMode: return "SetBkMode";
        case GfxOp::DrawText: return "DrawText";
        case GfxOp::SaveDC: return "SaveDC";
        case GfxOp::RestoreDC: return "RestoreDC";
        case GfxOp::SelectClipRgn: return "SelectClipRgn";
    }
    return "?";
}

// Frees all objects and DCs of the previous test, so handles kept from before a reset dangle. Ids
// start again at 0: the four stock objects take 0 to 3 and the six fake resources 4 to 9.
void ResetGfxForTest(int32_t clientW, int32_t clientH) {
    RecordingGfx& g = recordingGfx;
    g.calls.clear();
    g.faults.clear();
    g.objects.clear();
    g.dcs.clear();
    g.mainWindow = GfxWindow{clientW, clientH, 0, 0};
    g.window = &g.mainWindow;
    g.keepCalls = true;
    g.callCount = 0;
    g.lastCall = GfxCall{};
    // The pruned counts are part of each new id, so they must be cleared before the first
    // NewObject below.
    g.prunedObjects = 0;
    g.prunedDCs = 0;
    g.stockBitmap = g.NewObject(GfxKind::Bitmap, true, L"stock 1x1 monochrome bitmap");
    g.stockBitmap->w = 1;
    g.stockBitmap->h = 1;
    g.stockFont = g.NewObject(GfxKind::Font, true, L"stock system font");
    g.stockBrush = g.NewObject(GfxKind::Brush, true, L"stock white brush");
    g.stockBrush->color = GfxRgb(255, 255, 255);
    g.stockPen = g.NewObject(GfxKind::Pen, true, L"stock black pen");
    g.stockPen->width = 1;
    g.InstallFakeUiResources();
}

// Changes only the size; the paint counters keep their values, unlike in a reset.
void RecordingGfx::SetClientSize(int32_t w, int32_t h) {
    mainWindow.width = w;
    mainWindow.height = h;
}

// The record owns the object and hands out a plain pointer, which stays valid while the vector
// grows because the vector holds unique_ptrs. A creating call must be recorded first, since
// createdAt is taken from the latest call.
GfxObjectT* RecordingGfx::NewObject(GfxKind kind, bool stock, const wchar_t* name) {
    std::unique_ptr<GfxObjectT> o(new GfxObjectT());
    // Adding the pruned count keeps ids unique: with 10 objects made and 3 pruned, 7 + 3 gives the
    // next one id 10.
    o->id = (int)(objects.size() + prunedObjects);
    o->kind = kind;
    o->stock = stock;
    o->alive = true;
    o->name = name ? name : L"";
    o->color = 0;
    o->style = 0;
    o->width = 0;
    o->fillMode = 0;
    o->w = 0;
    o->h = 0;
    o->compatibleWith = nullptr;
    o->createdAt = LastCallIndex();
    o->deletedAt = -1;
    objects.push_back(std::move(o));
    return objects.back().get();
}

// Paint DCs and memory DCs start from the same state: the four stock objects, black text, opaque
// background, no clip and position 0,0. The stock objects must therefore exist already.
GfxDC* RecordingGfx::NewDC(bool memory, GfxWindow* win, GfxDC* compatibleWith) {
    std::unique_ptr<GfxDC> dc(new GfxDC());
    dc->id = (int)(dcs.size() + prunedDCs);
    dc->memory = memory;
    dc->alive = true;
    dc->window = win;
    dc->compatibleWith = compatibleWith;
    dc->state = GfxDcState{stockBitmap, stockFont, stockBrush, stockPen, GfxRgb(0, 0, 0),
                           GFX_OPAQUE, false, {}, GfxPoint{0, 0}};
    dc->createdAt = LastCallIndex();
    dc->deletedAt = -1;
    dcs.push_back(std::move(dc));
    return dcs.back().get();
}

GfxDC* RecordingGfx::MakeDC() {
    GfxDC* dc = NewDC(true, nullptr, nullptr);
    // No call made this DC, so the index NewDC took from the latest call is replaced by -1.
    dc->createdAt = -1;
    return dc;
}

// The fakes carry what the real objects are made from, so that a frame's
// digest changes with a colour or a font of the resources.
static std::wstring FontName(const wchar_t* slot, const UiFontSpec& font) {
    return std::wstring(slot) + L" " + std::to_wstring(font.height) + L"/" +
           std::to_wstring(font.weight) + L"/" + font.face;
}

void RecordingGfx::InstallFakeUiResources() {
    struct Fake {
        GfxObject* slot;
        GfxKind kind;
        std::wstring name;
        GfxColor color;
    };
    const Fake fakes[6] = {
        {&uiResources.backgroundBrush, GfxKind::Brush, L"backgroundBrush", BACKGROUND_COLOUR},
        {&uiResources.controlBrush, GfxKind::Brush, L"controlBrush", CONTROL_BACK_COLOUR},
        {&uiResources.titleFont, GfxKind::Font, FontName(L"titleFont", TITLE_FONT), 0},
        {&uiResources.bodyFont, GfxKind::Font, FontName(L"bodyFont", BODY_FONT), 0},
        {&uiResources.headlineFont, GfxKind::Font, FontName(L"headlineFont", HEADLINE_FONT), 0},
        {&uiResources.smallFont, GfxKind::Font, FontName(L"smallFont", SMALL_FONT), 0},
    };
    for (const Fake& f : fakes) {
        GfxObjectT* o = NewObject(f.kind, false, f.name.c_str());
        o->color = f.color;
        o->createdAt = -1;
        *f.slot = o;
    }
}

// The pointers lead into calls, so recording another call may move the vector's storage and leave
// them dangling. Fetch them again after more drawing.
std::vector<const GfxCall*> RecordingGfx::Calls(GfxOp op) const {
    std::vector<const GfxCall*> out;
    for (const GfxCall& c : calls) {
        if (c.op == op) out.push_back(&c);
    }
    return out;
}

int RecordingGfx::Count(GfxOp op) const { return (int)Calls(op).size(); }

// The range is half open and cut off at the end of the record: with 10 calls, Ops(7) gives calls
// 7, 8 and 9.
std::vector<GfxOp> RecordingGfx::Ops(size_t from, size_t to) const {
    std::vector<GfxOp> out;
    for (size_t i = from; i < calls.size() && i < to; ++i) out.push_back(calls[i].op);
    return out;
}

// Text, rectangle and clip are copied, so the items outlast later growth of calls. Font, colours
// and clip come from the state captured when the text was drawn, not from the DC as it is now.
std::vector<GfxTextItem> RecordingGfx::Texts() const {
    std::vector<GfxTextItem> out;
    for (const GfxCall& c : calls) {
        if (c.op != GfxOp::DrawText) continue;
        out.push_back(GfxTextItem{c.text, c.rect, c.flags, c.length, c.state.font,
                                  c.state.textColor, c.state.bkMode, c.state.clipped,
                                  c.state.clip, c.dc, c.index});
    }
    return out;
}

std::vector<GfxObject> RecordingGfx::Alive() const {
    std::vector<GfxObject> out;
    for (const auto& o : objects) {
        if (o->alive && !o->stock) out.push_back(o.get());
    }
    return out;
}

std::vector<GfxDC*> RecordingGfx::AliveDCs() const {
    std::vector<GfxDC*> out;
    for (const auto& dc : dcs) {
        if (dc->alive) out.push_back(dc.get());
    }
    return out;
}

// Regions are never found here, because a DC stores a copy of the clip points and not the region's
// handle.
static bool Holds(const GfxDcState& s, GfxObject o) {
    return s.bitmap == o || s.font == o || s.brush == o || s.pen == o;
}

// Saved states count because a RestoreDC could bring the object back. Released DCs are skipped, so
// deleting a DC also lets go of what was selected in it.
std::vector<GfxDC*> RecordingGfx::SelectedIn(GfxObject object) const {
    std::vector<GfxDC*> out;
    for (const auto& dc : dcs) {
        if (!dc->alive) continue;
        bool held = Holds(dc->state, object);
        for (const GfxDcState& s : dc->saved) held = held || Holds(s, object);
        if (held) out.push_back(dc.get());
    }
    return out;
}

// Produces lines such as "call 12 DeleteObject: stock object deleted", where the number is the
// index of the call.
void RecordingGfx::Fault(const GfxCall& call, const std::string& what) {
    faults.push_back("call " + std::to_string(call.index) + " " + GfxOpName(call.op) + ": " + what);
}

// While a Gfx* function runs this is that function's own call, since Record comes first; this is
// what ties createdAt to the creating call. Without kept calls, 5 counted calls give index 4, and
// none gives -1.
int RecordingGfx::LastCallIndex() const {
    if (!keepCalls) return (int)callCount - 1;
    return calls.empty() ? -1 : calls.back().index;
}

size_t RecordingGfx::PruneReleased() {
    // Kept calls hold pointers to objects and DCs, so nothing may be freed while they exist.
    if (keepCalls) return 0;
    const size_t objectsBefore = objects.size();
    objects.erase(std::remove_if(objects.begin(), objects.end(),
                                 [](const std::unique_ptr<GfxObjectT>& o) {
                                     // The dead entries are moved out of the way by remove_if and
                                     // destroyed by erase; their unique_ptrs free them, and the
                                     // order of the rest is kept.
                                     return !o->alive && !o->stock;
                                 }),
                  objects.end());
    prunedObjects += objectsBefore - objects.size();
    const size_t dcsBefore = dcs.size();
    dcs.erase(std::remove_if(dcs.begin(), dcs.end(),
                             [](const std::unique_ptr<GfxDC>& dc) { return !dc->alive; }),
              dcs.end());
    prunedDCs += dcsBefore - dcs.size();
    // Counts objects only; released DCs are freed too but show up just in prunedDCs.
    return objectsBefore - objects.size();
}

// The returned reference is good only until the next Record, which may move the vector or
// overwrite lastCall. Callers fill in their arguments through it, so a Gfx* function must not
// record a second call while still using the first.
GfxCall& RecordingGfx::Record(GfxOp op, GfxDC* dc) {
    GfxCall c{};
    // Taken before the call is added, so the first call gets index 0. callCount also counts kept
    // calls, so numbering runs on if keepCalls is switched off midway: after 5 kept calls the next
    // index is 5.
    c.index = keepCalls ? (int)calls.size() : (int)callCount;
    c.op = op;
    c.dc = dc;
    ++callCount;
    if (keepCalls) {
        calls.push_back(c);
    } else {
        lastCall = c;
    }
    GfxCall& call = keepCalls ? calls.back() : lastCall;
    if (dc != nullptr) {
        if (dc->alive) {
            // The copy must be made here, before the caller changes the DC. It is skipped when
            // calls are not kept, so state then stays empty.
            if (keepCalls) call.state = dc->state;
        } else {
            // The one place where a dead main DC is reported. A null DC is left to Usable, because
            // for some calls null is allowed.
            Fault(call, "DC " + std::to_string(dc->id) + " is already released");
        }
    }
    return call;
}

namespace {

RecordingGfx& R() { return recordingGfx; }

// A DC the call may work on: live, or a fault is noted and the call has no effect.
bool Usable(GfxCall& call, GfxDC* dc) {
    if (dc == nullptr) {
        R().Fault(call, "null DC");
        return false;
    }
    // No fault is added for a dead DC, because Record has already noted it for the DC it was
    // given; a second one would report the same mistake twice.
    return dc->alive;
}

// Returns false after noting a fault for a null or deleted object. The role becomes the start of
// the message, as in "brush 7 is already deleted".
bool LiveObject(GfxCall& call, GfxObject o, const char* role) {
    if (o == nullptr) {
        R().Fault(call, std::string("null ") + role);
        return false;
    }
    if (!o->alive) {
        R().Fault(call, std::string(role) + " " + std::to_string(o->id) + " is already deleted");
        return false;
    }
    return true;
}

// Gives the place in the state that holds an object of this kind, so selecting can read the old
// handle and write the new one. Regions have no slot, and callers must rule them out before using
// the result.
GfxObject* Slot(GfxDcState& s, GfxKind kind) {
    switch (kind) {
        case GfxKind::Bitmap: return &s.bitmap;
        case GfxKind::Font: return &s.font;
        case GfxKind::Brush: return &s.brush;
        case GfxKind::Pen: return &s.pen;
        case GfxKind::Region: return nullptr;
    }
    return nullptr;
}

// Copies the points so that the record does not depend on the caller's array afterwards. A count
// of zero or less gives an empty vector.
std::vector<GfxPoint> Points(const GfxPoint* points, int count) {
    std::vector<GfxPoint> out;
    for (int i = 0; i < count; ++i) out.push_back(points[i]);
    return out;
}

}  // namespace

GfxDC* GfxBeginPaint(GfxWindow* window, GfxPaint* paint) {
    GfxCall& call = R().Record(GfxOp::BeginPaint, nullptr);
    call.window = window;
    GfxDC* dc = R().NewDC(false, window, nullptr);
    call.resultDc = dc;
    if (window != nullptr) window->paintsBegun++;
    memset(paint, 0, sizeof *paint);
    // The paint record carries the DC's pointer in its bytes, and GfxEndPaint reads it back from
    // there. The bytes field must be at least as large as a pointer.
    memcpy(paint->bytes, &dc, sizeof dc);
    return dc;
}

// Finds the DC through the paint record, so the record must be passed back unchanged. A null DC, a
// memory DC or a different window is a fault and releases nothing.
void GfxEndPaint(GfxWindow* window, const GfxPaint* paint) {
    GfxDC* dc = nullptr;
    memcpy(&dc, paint->bytes, sizeof dc);
    GfxCall& call = R().Record(GfxOp::EndPaint, dc);
    call.window = window;
    if (dc == nullptr || dc->memory || dc->window != window) {
        R().Fault(call, "paint record does not come from BeginPaint on this window");
        return;
    }
    // A second EndPaint with the same record stops here: Record has noted the released DC, and
    // paintsEnded is not raised again, so it can still be compared with paintsBegun.
    if (!dc->alive) return;
    dc->alive = false;
    dc->deletedAt = call.index;
    if (window != nullptr) window->paintsEnded++;
}

void GfxGetClientRect(GfxWindow* window, GfxRect* rect) {
    GfxCall& call = R().Record(GfxOp::GetClientRect, nullptr);
    call.window = window;
    *rect = GfxRect{0, 0, window->width, window->height};
    call.rect = *rect;
}

GfxDC* GfxCreateCompatibleDC(GfxDC* dc) {
    // A null model means the screen, as in GDI.
    GfxCall& call = R().Record(GfxOp::CreateCompatibleDC, dc);
    // A DC is made even if the model was already released; that only adds a fault. The new DC
    // takes nothing from the model's state and merely remembers which one it was.
    GfxDC* made = R().NewDC(true, nullptr, dc);
    call.resultDc = made;
    return made;
}

GfxObject GfxCreateCompatibleBitmap(GfxDC* dc, int32_t w, int32_t h) {
    GfxCall& call = R().Record(GfxOp::CreateCompatibleBitmap, dc);
    call.w = w;
    call.h = h;
    // The answer is ignored on purpose of the flow below: a null or released DC adds a fault, yet
    // a bitmap is still returned and tracked like any other.
    Usable(call, dc);
    GfxObjectT* o = R().NewObject(GfxKind::Bitmap, false, L"bitmap");
    o->w = w;
    o->h = h;
    o->compatibleWith = dc;
    call.result = o;
    return o;
}

// Only memory DCs end here; one from BeginPaint has to go through GfxEndPaint and stays alive
// after the fault.
void GfxDeleteDC(GfxDC* dc) {
    GfxCall& call = R().Record(GfxOp::DeleteDC, dc);
    if (!Usable(call, dc)) return;
    if (!dc->memory) {
        R().Fault(call, "DeleteDC on a DC from BeginPaint");
        return;
    }
    dc->alive = false;
    dc->deletedAt = call.index;
}

void GfxBitBlt(GfxDC* dst, int32_t x, int32_t y, int32_t w, int32_t h, GfxDC* src, int32_t sx,
               int32_t sy, uint32_t rop) {
    GfxCall& call = R().Record(GfxOp::BitBlt, dst);
    call.x = x;
    call.y = y;
    call.w = w;
    call.h = h;
    call.srcDc = src;
    call.sx = sx;
    call.sy = sy;
    call.rop = rop;
    // Only notes a null destination; no pixels exist, so there is no effect to hold back.
    Usable(call, dst);
    if (Usable(call, src)) {
        // The source's bitmap is stored now because the DC may hold a different one, or be gone,
        // by the time a test looks.
        call.srcBitmap = src->state.bitmap;
    } else if (src != nullptr) {
        // Record was given only the destination, so a dead source has to be reported here.
        R().Fault(call, "source DC is already released");
    }
}

GfxObject GfxCreateSolidBrush(GfxColor color) {
    GfxCall& call = R().Record(GfxOp::CreateSolidBrush, nullptr);
    call.color = color;
    GfxObjectT* o = R().NewObject(GfxKind::Brush, false, L"brush");
    o->color = color;
    call.result = o;
    return o;
}

GfxObject GfxCreatePen(int style, int width, GfxColor color) {
    GfxCall& call = R().Record(GfxOp::CreatePen, nullptr);
    call.style = style;
    call.width = width;
    call.color = color;
    GfxObjectT* o = R().NewObject(GfxKind::Pen, false, L"pen");
    o->style = style;
    o->width = width;
    o->color = color;
    call.result = o;
    return o;
}

GfxObject GfxCreatePolygonRgn(const GfxPoint* points, int count, int fillMode) {
    GfxCall& call = R().Record(GfxOp::CreatePolygonRgn, nullptr);
    call.points = Points(points, count);
    call.mode = fillMode;
    GfxObjectT* o = R().NewObject(GfxKind::Region, false, L"region");
    o->points = Points(points, count);
    o->fillMode = fillMode;
    call.result = o;
    return o;
}

// Returns the object that was replaced, so the caller can select it back later. On a fault it
// returns null and leaves the DC as it was.
GfxObject GfxSelectObject(GfxDC* dc, GfxObject object) {
    GfxCall& call = R().Record(GfxOp::SelectObject, dc);
    call.object = object;
    if (!Usable(call, dc) || !LiveObject(call, object, "object")) return nullptr;
    if (object->kind == GfxKind::Region) {
        R().Fault(call, "a region is selected with SelectClipRgn, not SelectObject");
        return nullptr;
    }
    if (object->kind == GfxKind::Bitmap) {
        if (!dc->memory) {
            R().Fault(call, "a bitmap can only be selected into a memory DC");
            return nullptr;
        }
        // The stock bitmap is shared by every new memory DC, as in GDI.
        for (GfxDC* other : R().SelectedIn(object)) {
            // Only the other DC's current bitmap counts: one that appears just in its saved states
            // does not block the selection. Selecting a bitmap again into the DC that already
            // holds it is allowed.
            if (!object->stock && other != dc && other->state.bitmap == object) {
                R().Fault(call, "bitmap is selected into another DC");
                return nullptr;
            }
        }
    }
    // Never null here, since regions were turned away above and each other kind has a slot.
    GfxObject* slot = Slot(dc->state, object->kind);
    GfxObject old = *slot;
    *slot = object;
    call.result = old;
    return old;
}

void GfxDeleteObject(GfxObject object) {
    GfxCall& call = R().Record(GfxOp::DeleteObject, nullptr);
    call.object = object;
    if (!LiveObject(call, object, "object")) return;
    if (object->stock) {
        R().Fault(call, "stock object deleted");
        return;
    }
    // Deleting a selected object is a fault but still takes effect: the object leaves Alive(), and
    // a second delete is reported as already deleted.
    if (R().IsSelected(object)) {
        call.objectWasSelected = true;
        R().Fault(call, "object " + std::to_string(object->id) + " deleted while selected");
    }
    object->alive = false;
    object->deletedAt = call.index;
}

void GfxFillRect(GfxDC* dc, const GfxRect* rect, GfxObject brush) {
    GfxCall& call = R().Record(GfxOp::FillRect, dc);
    call.rect = *rect;
    call.object = brush;
    Usable(call, dc);
    // The kind is read only after LiveObject has accepted the brush, so a null brush gives one
    // fault and is not dereferenced.
    if (LiveObject(call, brush, "brush") && brush->kind != GfxKind::Brush) {
        R().Fault(call, "FillRect with an object that is not a brush");
    }
}

void GfxPolygon(GfxDC* dc, const GfxPoint* points, int count) {
    GfxCall& call = R().Record(GfxOp::Polygon, dc);
    call.points = Points(points, count);
    Usable(call, dc);
}

void GfxMoveTo(GfxDC* dc, int32_t x, int32_t y) {
    GfxCall& call = R().Record(GfxOp::MoveTo, dc);
    call.x = x;
    call.y = y;
    // The position changes after Record took its copy, so the call's state still shows where the
    // pen was before.
    if (Usable(call, dc)) dc->state.position = GfxPoint{x, y};
}

// The line's start is the position in the call's recorded state and its end is x, y. After MoveTo
// 10,10 and LineTo 50,10 the LineTo call has state position 10,10, and the next line starts at
// 50,10.
void GfxLineTo(GfxDC* dc, int32_t x, int32_t y) {
    GfxCall& call = R().Record(GfxOp::LineTo, dc);
    call.x = x;
    call.y = y;
    if (Usable(call, dc)) dc->state.position = GfxPoint{x, y};
}

void GfxSetTextColor(GfxDC* dc, GfxColor color) {
    GfxCall& call = R().Record(GfxOp::SetTextColor, dc);
    call.color = color;
    if (Usable(call, dc)) dc->state.textColor = color;
}

void GfxSetBkMode(GfxDC* dc, int mode) {
    GfxCall& call = R().Record(GfxOp::SetBkMode, dc);
    call.mode = mode;
    if (Usable(call, dc)) dc->state.bkMode = mode;
}

void GfxDrawText(GfxDC* dc, const wchar_t* text, int length, GfxRect* rect, unsigned flags) {
    GfxCall& call = R().Record(GfxOp::DrawText, dc);
    // A negative length means the text is null-terminated and taken whole; otherwise exactly that
    // many characters are copied, with no terminator needed.
    call.text = length < 0 ? std::wstring(text) : std::wstring(text, (size_t)length);
    call.length = length;
    call.rect = *rect;
    call.flags = flags;
    Usable(call, dc);
}

// Returns the depth of the stack after the push, so the first save gives 1. That number can be
// passed to GfxRestoreDC, and 0 means nothing was saved.
int GfxSaveDC(GfxDC* dc) {
    GfxCall& call = R().Record(GfxOp::SaveDC, dc);
    if (!Usable(call, dc)) return 0;
    dc->saved.push_back(dc->state);
    call.saved = (int)dc->saved.size();
    return call.saved;
}

void GfxRestoreDC(GfxDC* dc, int saved) {
    GfxCall& call = R().Record(GfxOp::RestoreDC, dc);
    call.saved = saved;
    if (!Usable(call, dc)) return;
    // Positive: that level; negative: counted back from the latest.
    int depth = (int)dc->saved.size();
    // With 3 states saved, -1 gives 3 - 1 + 1 = 3, the latest, and -3 gives 1, the oldest. -4
    // gives 0 and 4 is above the depth, so both are faults.
    int level = saved > 0 ? saved : depth + saved + 1;
    if (saved == 0 || level < 1 || level > depth) {
        R().Fault(call, "no saved state " + std::to_string(saved));
        return;
    }
    dc->state = dc->saved[(size_t)level - 1];
    // Drops the restored state and all newer ones: restoring level 1 of 3 empties the stack. The
    // state has to be copied out first, because this destroys it.
    dc->saved.resize((size_t)level - 1);
}

void GfxSelectClipRgn(GfxDC* dc, GfxObject region) {
    GfxCall& call = R().Record(GfxOp::SelectClipRgn, dc);
    call.object = region;
    if (!Usable(call, dc)) return;
    // A null region is a valid request that removes the clip, so it must be handled before
    // LiveObject, which would report it as a fault.
    if (region == nullptr) {
        dc->state.clipped = false;
        dc->state.clip.clear();
        return;
    }
    if (!LiveObject(call, region, "region")) return;
    if (region->kind != GfxKind::Region) {
        R().Fault(call, "clip with an object that is not a region");
        return;
    }
    // The DC keeps a copy, so the region may be deleted straight after.
    dc->state.clipped = true;
    dc->state.clip = region->points;
}
