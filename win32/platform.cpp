// The oracle's platform services on USER32 and BCrypt; it makes no window and speaks nothing.
#include <windows.h>
#include <bcrypt.h>

#include "win32/shell.h"
#include "oracle/platform.h"
#include "ui/layout.h"

// PlatformMessageBox passes its type to MessageBoxW unconverted, so the values must agree.
static_assert(ORACLE_MB_OK == MB_OK && ORACLE_MB_ICONERROR == MB_ICONERROR, "message box flags");

const wchar_t DRAW_FAILURE_TEXT[] = L"Windows could not generate a random roll. Please try again.";

static HWND WindowOf(UiWindow window) {
    switch (window) {
    case UI_MAIN_WINDOW: return mainWindow;
    case UI_QUESTION_EDIT: return questionEdit;
    case UI_ROLL_BUTTON: return rollButton;
    case UI_SOUND_BUTTON: return soundButton;
    case UI_HISTORY_EDIT: return historyEdit;
    }
    return NULL;
}

// Returns the NTSTATUS unchanged: zero is success, a negative value is failure.
long PlatformGenRandom(uint32_t* value) {
    return BCryptGenRandom(NULL, (PUCHAR)value, sizeof *value, BCRYPT_USE_SYSTEM_PREFERRED_RNG);
}

void PlatformMessageBox(UiWindow owner, const wchar_t* text, const wchar_t* title, unsigned type) {
    MessageBoxW(WindowOf(owner), text, title, type);
}

void PlatformGetWindowText(UiWindow window, wchar_t* buffer, int size) {
    GetWindowTextW(WindowOf(window), buffer, size);
}

void PlatformSetWindowText(UiWindow window, const wchar_t* text) {
    SetWindowTextW(WindowOf(window), text);
}

// Disabling the focused roll button would leave no window with the focus, and
// the keyboard dead: the focus goes to the main window first, and back to the
// button when it is enabled, unless the user has moved it meanwhile. The
// answer is spoken after this, so a reader never cuts it short for a focus move.
static bool focusHeldForRollButton = false;

void PlatformEnableWindow(UiWindow window, int enable) {
    HWND control = WindowOf(window);
    if (window == UI_ROLL_BUTTON && !enable && GetFocus() == control) {
        SetFocus(mainWindow);
        focusHeldForRollButton = true;
    }
    EnableWindow(control, enable);
    if (window == UI_ROLL_BUTTON && enable && focusHeldForRollButton) {
        focusHeldForRollButton = false;
        if (GetFocus() == mainWindow) SetFocus(control);
    }
}

void PlatformSetTimer(UiWindow window, uintptr_t id, unsigned ms) {
    // With no callback, ticks reach the window's own procedure as WM_TIMER.
    SetTimer(WindowOf(window), id, ms, NULL);
}

void PlatformKillTimer(UiWindow window, uintptr_t id) { KillTimer(WindowOf(window), id); }

void PlatformMessageBeep(unsigned type) { MessageBeep(type); }

static void AddRect(HRGN region, const RECT& r, int mode) {
    HRGN part = CreateRectRgnIndirect(&r);
    CombineRgn(region, region, part, mode);
    DeleteObject(part);
}

static RECT RectOf(const GfxRect& r) { return RECT{r.left, r.top, r.right, r.bottom}; }

static RECT RectOf(const ControlRect& c) { return RECT{c.x, c.y, c.x + c.w, c.y + c.h}; }

HRGN RepaintRegion(UiRepaint what) {
    RECT client;
    GetClientRect(mainWindow, &client);
    const FrameLayout f = ComputeFrameLayout(client.right, client.bottom);
    HRGN region = CreateRectRgnIndirect(&client);
    if (what == UI_REPAINT_WHOLE) return region;
    SetRectRgn(region, 0, 0, 0, 0);
    AddRect(region, RectOf(DieExtent(f)), RGN_OR);
    if (what == UI_REPAINT_DIE_AND_ANSWER) {
        AddRect(region, RectOf(f.headline.rect), RGN_OR);
        AddRect(region, RectOf(f.faceLine.rect), RGN_OR);
        AddRect(region, RectOf(f.guidance.rect), RGN_OR);
    }
    // The window has no clip-children style (the silent labels lie over painted
    // text): a control under the region would be painted over by the frame and
    // then paint itself again, a flicker on every tick.
    const ControlRect* controls[4] = {&f.controls.question, &f.controls.roll, &f.controls.sound,
                                      &f.controls.history};
    for (const ControlRect* c : controls) AddRect(region, RectOf(*c), RGN_DIFF);
    return region;
}

void PlatformInvalidate(UiWindow window, UiRepaint what) {
    if (what == UI_REPAINT_WHOLE || WindowOf(window) != mainWindow) {
        InvalidateRect(WindowOf(window), NULL, FALSE);
        return;
    }
    HRGN region = RepaintRegion(what);
    InvalidateRgn(mainWindow, region, FALSE);
    DeleteObject(region);
}
