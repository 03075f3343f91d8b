// Functions of the page (oracle.js) that the WebAssembly module calls.
// Texts are passed as pointers to 32-bit wchar_t code points in linear memory.
#pragma once
#include <stdint.h>
#include <wchar.h>

#if defined(__wasm__)
#define ORACLE_IMPORT(name) __attribute__((import_module("env"), import_name(#name)))
#else
#define ORACLE_IMPORT(name)  // natively, tests link their own
#endif

// Platform services.
ORACLE_IMPORT(gen_random) int32_t JsGenRandom(uint32_t* value);
ORACLE_IMPORT(message_box) void JsMessageBox(const wchar_t* text, const wchar_t* title);
ORACLE_IMPORT(get_window_text) void JsGetWindowText(int32_t window, wchar_t* buffer, int32_t size);
ORACLE_IMPORT(set_window_text) void JsSetWindowText(int32_t window, const wchar_t* text);
ORACLE_IMPORT(enable_window) void JsEnableWindow(int32_t window, int32_t enable);
ORACLE_IMPORT(set_timer) void JsSetTimer(uint32_t ms);
ORACLE_IMPORT(kill_timer) void JsKillTimer();
ORACLE_IMPORT(message_beep) void JsMessageBeep();
ORACLE_IMPORT(invalidate) void JsInvalidate();
// The frame's size in CSS pixels: the page scrolls where it is taller than the viewport.
ORACLE_IMPORT(frame_size) void JsFrameSize(int32_t w, int32_t h);
ORACLE_IMPORT(place_control) void JsPlaceControl(int32_t window, int32_t x, int32_t y, int32_t w,
                                                  int32_t h);

// Canvas 2D. Colours are 0x00BBGGRR.
ORACLE_IMPORT(gfx_font) void JsGfxFont(int32_t id, int32_t height, int32_t weight,
                                        const wchar_t* face);
// Sizes the canvas for a w x h client area; 1 if that cleared it and its state.
ORACLE_IMPORT(gfx_canvas_size) int32_t JsGfxCanvasSize(int32_t w, int32_t h);
ORACLE_IMPORT(gfx_present) void JsGfxPresent();
// Until the next present, only the pixels in this box (widened to whole device
// pixels) are drawn: the rest of the canvas already shows this frame.
ORACLE_IMPORT(gfx_box) void JsGfxBox(int32_t l, int32_t t, int32_t r, int32_t b);
ORACLE_IMPORT(gfx_fill_rect) void JsGfxFillRect(int32_t l, int32_t t, int32_t r, int32_t b,
                                                 int32_t colour);
ORACLE_IMPORT(gfx_polygon) void JsGfxPolygon(const int32_t* xy, int32_t count, int32_t fill,
                                              int32_t pen, int32_t penWidth);
ORACLE_IMPORT(gfx_runs) void JsGfxRuns(const int32_t* xywh, int32_t count, int32_t colour);
ORACLE_IMPORT(gfx_clip) void JsGfxClip(const int32_t* xy, int32_t count);
// Where the ink of that text would lie, drawn as gfx_text draws it, measured at
// the device pixel ratio: left, top, right, bottom in CSS pixels, rounded outward.
ORACLE_IMPORT(gfx_text_ink) void JsGfxTextInk(const wchar_t* text, int32_t length, int32_t l,
                                               int32_t t, int32_t r, int32_t b, uint32_t flags,
                                               int32_t font, int32_t* ink);
ORACLE_IMPORT(gfx_text) void JsGfxText(const wchar_t* text, int32_t length, int32_t l, int32_t t,
                                        int32_t r, int32_t b, uint32_t flags, int32_t font,
                                        int32_t colour);
