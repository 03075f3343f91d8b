// The main window, its controls and the message loop (Win32 side).
#pragma once
#include <windows.h>

const int IDC_QUESTION = 101;
const int IDC_ROLL = 102;
const int IDC_SOUND = 103;
const int IDC_HISTORY = 104;

const int MAIN_WINDOW_WIDTH = 1020;
const int MAIN_WINDOW_HEIGHT = 740;

extern const wchar_t MAIN_WINDOW_CLASS[];
extern const wchar_t MAIN_WINDOW_TITLE[];

extern HWND mainWindow;
extern HWND questionEdit;
extern HWND rollButton;
extern HWND soundButton;
extern HWND historyEdit;

LRESULT CALLBACK MainWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
void LayoutControls();

ATOM RegisterMainWindowClass(HINSTANCE instance);
HWND CreateMainWindow(HINSTANCE instance);
// One turn of the message loop for a retrieved message: the Space shortcut,
// then dialog navigation, then translation and dispatch.
void RouteLoopMessage(MSG* message);
int RunMessageLoop();
