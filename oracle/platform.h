// What the oracle needs of the window system. Each platform implements it once
// (win32/platform.cpp, web/platform.cpp); tests link a recording implementation.
#pragma once
#include <stdint.h>
#include <wchar.h>

enum UiWindow {
    UI_MAIN_WINDOW,
    UI_QUESTION_EDIT,
    UI_ROLL_BUTTON,
    UI_SOUND_BUTTON,
    UI_HISTORY_EDIT,
};

// Values as the platform defines them.
const unsigned ORACLE_MB_OK = 0x0;
const unsigned ORACLE_MB_ICONERROR = 0x10;

// Text of the error box after a failed draw: it names the platform's generator.
extern const wchar_t DRAW_FAILURE_TEXT[];

// One unsigned 32-bit value from the system-preferred cryptographic
// generator; returns the status, 0 on success.
long PlatformGenRandom(uint32_t* value);
void PlatformMessageBox(UiWindow owner, const wchar_t* text, const wchar_t* title, unsigned type);
void PlatformGetWindowText(UiWindow window, wchar_t* buffer, int size);
void PlatformSetWindowText(UiWindow window, const wchar_t* text);
void PlatformEnableWindow(UiWindow window, int enable);
void PlatformSetTimer(UiWindow window, uintptr_t id, unsigned ms);
void PlatformKillTimer(UiWindow window, uintptr_t id);
void PlatformMessageBeep(unsigned type);
// What a repaint request covers: a roll's tick moves only the die, and its
// start and end change the answer's texts too. Windows repaints no more, so
// the controls over the frame are left alone; the page tells by itself.
enum UiRepaint {
    UI_REPAINT_WHOLE,
    UI_REPAINT_DIE,
    UI_REPAINT_DIE_AND_ANSWER,
};
void PlatformInvalidate(UiWindow window, UiRepaint what = UI_REPAINT_WHOLE);
