// The oracle's platform services in a page, each a call into oracle.js; one dialog look, one timer.
#include "oracle/platform.h"
#include "web/imports.h"

const wchar_t DRAW_FAILURE_TEXT[] =
    L"Your browser could not generate a random roll. Please try again.";

long PlatformGenRandom(uint32_t* value) { return JsGenRandom(value); }

// The page's dialog has one look: an error with an OK button.
void PlatformMessageBox(UiWindow owner, const wchar_t* text, const wchar_t* title, unsigned type) {
    (void)owner;
    (void)type;
    JsMessageBox(text, title);
}

void PlatformGetWindowText(UiWindow window, wchar_t* buffer, int size) {
    if (size <= 0) return;
    buffer[0] = L'\0';
    JsGetWindowText(window, buffer, size);
    buffer[size - 1] = L'\0';
}

void PlatformSetWindowText(UiWindow window, const wchar_t* text) { JsSetWindowText(window, text); }

void PlatformEnableWindow(UiWindow window, int enable) { JsEnableWindow(window, enable != 0); }

// The oracle has one timer: the page keeps one interval.
void PlatformSetTimer(UiWindow window, uintptr_t id, unsigned ms) {
    (void)window;
    (void)id;
    JsSetTimer(ms);
}

void PlatformKillTimer(UiWindow window, uintptr_t id) {
    (void)window;
    (void)id;
    JsKillTimer();
}

void PlatformMessageBeep(unsigned type) {
    (void)type;
    JsMessageBeep();
}

// The shell repaints only the die's box when nothing else changed.
void PlatformInvalidate(UiWindow window, UiRepaint what) {
    (void)window;
    (void)what;
    JsInvalidate();
}
