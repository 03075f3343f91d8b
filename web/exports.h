// Functions of the WebAssembly module that the page (oracle.js) calls, by
// their export names: the other half of the seam whose first is imports.h.
// web/shell.cpp defines them. Texts are returned as pointers to 32-bit
// wchar_t code points in linear memory, terminated.
#pragma once
#include <stdint.h>
#include <wchar.h>

#if defined(__wasm__)
#define ORACLE_EXPORT(name) extern "C" __attribute__((export_name(#name)))
#else
#define ORACLE_EXPORT(name) extern "C"
#endif

// Start-up: the shared resources, the controls' captions and the die model.
ORACLE_EXPORT(oracle_create) void OracleCreate();
// The numbers the page shares with the core, by name: how many, and each
// one's name and value.
ORACLE_EXPORT(oracle_value_count) int32_t OracleValueCount();
ORACLE_EXPORT(oracle_value_name) const wchar_t* OracleValueName(int32_t i);
ORACLE_EXPORT(oracle_value) int32_t OracleValue(int32_t i);
// The page's id of the font the controls use.
ORACLE_EXPORT(oracle_control_font) int32_t OracleControlFont();
// The names a screen reader gives the question and history boxes, as the
// Windows program's unpainted labels give them.
ORACLE_EXPORT(oracle_question_box_name) const wchar_t* OracleQuestionBoxName();
ORACLE_EXPORT(oracle_history_box_name) const wchar_t* OracleHistoryBoxName();
// What the history box holds before the first roll, for the page's tests.
ORACLE_EXPORT(oracle_history_placeholder) const wchar_t* OracleHistoryPlaceholder();

// Events: the viewport's size in CSS pixels, the reduced-motion setting, a
// paint, the roll button or Space, the sound button, the roll timer.
ORACLE_EXPORT(oracle_size) void OracleSize(int32_t w, int32_t h);
ORACLE_EXPORT(oracle_set_reduced_motion) void OracleSetReducedMotion(int32_t on);
// A screen with neither a fine pointer nor hover: the footer says to tap.
ORACLE_EXPORT(oracle_set_touch_only) void OracleSetTouchOnly(int32_t on);
ORACLE_EXPORT(oracle_paint) void OraclePaint();
ORACLE_EXPORT(oracle_roll) void OracleRoll();
ORACLE_EXPORT(oracle_toggle_sound) void OracleToggleSound();
ORACLE_EXPORT(oracle_timer) void OracleTimer();

// The session the page keeps across a reload of its tab: what a roll drew and
// captured, where the page writes a kept roll's question (QUESTION_CHARS wide
// characters) before oracle_restore_roll, and the calls that put it back.
ORACLE_EXPORT(oracle_face) int32_t OracleFace();
ORACLE_EXPORT(oracle_roll_question) const wchar_t* OracleRollQuestion();
ORACLE_EXPORT(oracle_restore_question) wchar_t* OracleRestoreQuestion();
ORACLE_EXPORT(oracle_restore_roll) void OracleRestoreRoll(int32_t face);
ORACLE_EXPORT(oracle_finish_roll) void OracleFinishRoll();

// The current arrangement, for the page's tests: ORACLE_LAYOUT_INTS values.
ORACLE_EXPORT(oracle_layout) const int32_t* OracleLayout();
// The current arrangement's die scale, pixels per model unit, for the same tests.
ORACLE_EXPORT(oracle_die_scale) double OracleDieScale();
// The state, for telling a roll from a refused request, and the answer as a
// screen reader hears it, for the page's live region.
ORACLE_EXPORT(oracle_rolling) int32_t OracleRolling();
ORACLE_EXPORT(oracle_sound_on) int32_t OracleSoundOn();
ORACLE_EXPORT(oracle_spoken_answer) const wchar_t* OracleSpokenAnswer();

// What OracleLayout returns: the arrangement, the frame's width and height,
// then left, top, right, bottom of the eight text rectangles and the die's
// extent, then x, y, w, h of the four controls.
const int32_t ORACLE_LAYOUT_INTS = 3 + 9 * 4 + 4 * 4;
