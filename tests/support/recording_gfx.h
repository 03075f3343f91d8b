// A recording drawing surface: every Gfx* call in order with its arguments,
// the life of every object and the state of every device context, kept the
// way GDI keeps them, so tests can see leaks, misuse and what was drawn.
#pragma once
#include <stdint.h>

#include <memory>
#include <string>
#include <vector>

#include "gfx/gfx.h"

enum class GfxOp {
    BeginPaint,
    EndPaint,
    GetClientRect,
    CreateCompatibleDC,
    CreateCompatibleBitmap,
    DeleteDC,
    BitBlt,
    CreateSolidBrush,
    CreatePen,
    CreatePolygonRgn,
    SelectObject,
    DeleteObject,
    FillRect,
    Polygon,
    MoveTo,
    LineTo,
    SetTextColor,
    SetBkMode,
    DrawText,
    SaveDC,
    RestoreDC,
    SelectClipRgn,
};

enum class GfxKind { Bitmap, Font, Brush, Pen, Region };

const int GFX_OPAQUE = 2;  // a new device context's background mode

// What GDI saves with SaveDC and gives back with RestoreDC.
struct GfxDcState {
    GfxObject bitmap;
    GfxObject font;
    GfxObject brush;
    GfxObject pen;
    GfxColor textColor;
    int bkMode;
    bool clipped;
    std::vector<GfxPoint> clip;  // the clip region's points while clipped
    GfxPoint position;           // current position for LineTo

    bool operator==(const GfxDcState& o) const;
    bool operator!=(const GfxDcState& o) const { return !(*this == o); }
};

// Indices into RecordingGfx::calls; -1 for never.
struct GfxObjectT {
    int id;
    GfxKind kind;
    bool stock;  // a DC's initial object: never created or deleted by the program
    bool alive;
    std::wstring name;  // fakes and stock objects: what they stand for
    GfxColor color;     // brush, pen
    int style;          // pen
    int width;          // pen
    std::vector<GfxPoint> points;  // region
    int fillMode;                  // region
    int32_t w, h;                  // bitmap
    GfxDC* compatibleWith;         // bitmap
    int createdAt;
    int deletedAt;
};

struct GfxDC {
    int id;
    bool memory;        // from CreateCompatibleDC; otherwise from BeginPaint
    bool alive;
    GfxWindow* window;  // BeginPaint's window
    GfxDC* compatibleWith;
    GfxDcState state;
    std::vector<GfxDcState> saved;  // SaveDC stack, oldest first
    int createdAt;
    int deletedAt;
};

struct GfxWindow {
    int32_t width, height;  // client size
    int paintsBegun;
    int paintsEnded;
};

struct GfxCall {
    int index;
    GfxOp op;
    GfxDC* dc;          // the DC operated on (BitBlt: destination; CreateCompatible*: the model)
    GfxDcState state;   // dc's state just before the call; empty when there is no live dc
    GfxWindow* window;  // BeginPaint, EndPaint, GetClientRect
    GfxObject object;   // argument: selected, deleted, filled with, clip region
    GfxObject result;   // created, or replaced by SelectObject
    GfxDC* resultDc;    // BeginPaint, CreateCompatibleDC
    GfxDC* srcDc;       // BitBlt
    GfxObject srcBitmap;  // BitBlt: the bitmap selected in the source
    bool objectWasSelected;  // DeleteObject: still selected in some live DC or saved state
    std::vector<GfxPoint> points;  // Polygon, CreatePolygonRgn
    GfxRect rect;                  // FillRect, DrawText, GetClientRect's answer
    std::wstring text;             // DrawText
    int length;                    // DrawText's length argument
    unsigned flags;                // DrawText
    GfxColor color;                // SetTextColor, CreateSolidBrush, CreatePen
    int mode;                      // SetBkMode, CreatePolygonRgn's fill mode
    int style, width;              // CreatePen
    int32_t x, y, w, h;            // MoveTo, LineTo, BitBlt, CreateCompatibleBitmap
    int32_t sx, sy;                // BitBlt
    uint32_t rop;                  // BitBlt
    int saved;                     // SaveDC's answer, RestoreDC's argument
};

// A DrawText call with the state it was drawn in.
struct GfxTextItem {
    std::wstring text;
    GfxRect rect;
    unsigned flags;
    int length;
    GfxObject font;
    GfxColor color;
    int bkMode;
    bool clipped;
    std::vector<GfxPoint> clip;
    GfxDC* dc;
    int callIndex;
};

struct RecordingGfx {
    std::vector<GfxCall> calls;
    // Misuse as GDI would see it: a deleted object used or deleted again, a
    // selected object deleted, a bad RestoreDC, a dead DC drawn on, ...
    std::vector<std::string> faults;
    std::vector<std::unique_ptr<GfxObjectT>> objects;
    std::vector<std::unique_ptr<GfxDC>> dcs;
    GfxWindow mainWindow{0, 0, 0, 0};
    GfxWindow* window = &mainWindow;

    // Long runs: with keepCalls false a call is counted but not kept (calls
    // stays empty, Texts() and Calls() see nothing), and PruneReleased() frees
    // deleted objects and released DCs, so memory stays flat over thousands of
    // frames while faults, Alive() and AliveDCs() still work.
    bool keepCalls = true;
    size_t callCount = 0;  // every call since the reset, kept or not
    GfxCall lastCall{};    // the call in progress when calls are not kept
    size_t prunedObjects = 0;  // so that ids stay unique after pruning
    size_t prunedDCs = 0;

    // The objects every new DC starts with.
    GfxObject stockBitmap = nullptr;
    GfxObject stockFont = nullptr;
    GfxObject stockBrush = nullptr;
    GfxObject stockPen = nullptr;

    void SetClientSize(int32_t w, int32_t h);
    // A memory DC in its initial state, made without a recorded call.
    GfxDC* MakeDC();
    // Fills uiResources with six live objects made without recorded calls.
    void InstallFakeUiResources();

    std::vector<const GfxCall*> Calls(GfxOp op) const;
    int Count(GfxOp op) const;
    std::vector<GfxOp> Ops(size_t from = 0, size_t to = SIZE_MAX) const;
    std::vector<GfxTextItem> Texts() const;
    // Live objects the program made or was handed (stock objects left out).
    std::vector<GfxObject> Alive() const;
    std::vector<GfxDC*> AliveDCs() const;
    // Live DCs that hold the object now or in a saved state.
    std::vector<GfxDC*> SelectedIn(GfxObject object) const;
    bool IsSelected(GfxObject object) const { return !SelectedIn(object).empty(); }
    GfxObjectT* NewObject(GfxKind kind, bool stock, const wchar_t* name);
    GfxDC* NewDC(bool memory, GfxWindow* window, GfxDC* compatibleWith);
    GfxCall& Record(GfxOp op, GfxDC* dc);
    // Index of the latest call, -1 before the first.
    int LastCallIndex() const;
    // Frees what is deleted or released; returns how many objects went. Only
    // without kept calls (they point at them); a freed object used again is a
    // use after free, which the native build's sanitizer reports.
    size_t PruneReleased();
    void Fault(const GfxCall& call, const std::string& what);
};

extern RecordingGfx recordingGfx;

// Clears the record, makes fresh stock objects, installs the fake uiResources
// and sets the client size.
void ResetGfxForTest(int32_t clientW = 1004, int32_t clientH = 701);

const char* GfxOpName(GfxOp op);
