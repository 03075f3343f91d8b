// The message loop and the keys it takes first; the window and its handlers are in window.cpp.
#include "win32/shell.h"

// Disabling the focused roll button for a roll leaves no window with the focus;
// the system then posts keys as system key-downs without the Alt bit. Those are
// still a plain Space: without this, Space would stop rolling after the first roll.
static bool IsSpaceKeyDown(const MSG* message) {
    if (message->wParam != VK_SPACE) return false;
    if (message->message == WM_KEYDOWN) return true;
    return message->message == WM_SYSKEYDOWN && (message->lParam & KF_ALTDOWN << 16) == 0 &&
           GetFocus() == NULL;
}

// Keys the classic edit box lacks or gets wrong, for the two boxes: Ctrl+A
// selects everything (in the history box Ctrl+C then copies it), and Escape in
// the history box, which a multi-line box hands its parent as WM_CLOSE, does
// nothing. Taken here, before navigation and translation.
static bool EditBoxKey(const MSG* message) {
    if (message->message != WM_KEYDOWN) return false;
    HWND focus = GetFocus();
    if (focus != questionEdit && focus != historyEdit) return false;
    if (message->wParam == 'A' && GetKeyState(VK_CONTROL) < 0 && GetKeyState(VK_MENU) >= 0) {
        SendMessageW(focus, EM_SETSEL, 0, -1);
        return true;
    }
    return message->wParam == VK_ESCAPE && focus == historyEdit;
}

void RouteLoopMessage(MSG* message) {
    // Space rolls unless the user is typing a question or is on the sound button;
    // the key-down goes no further, so the roll button never clicks on it itself.
    if (IsSpaceKeyDown(message)) {
        HWND focus = GetFocus();
        if (focus != questionEdit && focus != soundButton) {
            RollRequested();
            return;
        }
    }
    if (EditBoxKey(message)) return;
    if (IsDialogMessageW(mainWindow, message)) return;
    TranslateMessage(message);
    DispatchMessageW(message);
}

int RunMessageLoop() {
    MSG message;
    ZeroMemory(&message, sizeof message);
    while (GetMessageW(&message, NULL, 0, 0) > 0) RouteLoopMessage(&message);
    return (int)message.wParam;
}
