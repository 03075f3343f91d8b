// The main window, its controls and the message loop (Win32 side).
#pragma once
#include <windows.h>

#include "oracle/platform.h"

const int IDC_QUESTION = 101;
const int IDC_ROLL = 102;
const int IDC_SOUND = 103;
const int IDC_HISTORY = 104;
// Labels that never paint, for screen readers.
const int IDC_ANSWER = 105;
const int IDC_QUESTION_CAPTION = 106;
const int IDC_HISTORY_CAPTION = 107;

const int MAIN_WINDOW_WIDTH = 1020;
const int MAIN_WINDOW_HEIGHT = 740;

// The window class's name, also for the programs that find the window from
// outside: the end-to-end probe and the benchmarks' probe.
#define MAIN_WINDOW_CLASS_NAME L"KestraneNativeOracle"
extern const wchar_t MAIN_WINDOW_CLASS[];
extern const wchar_t MAIN_WINDOW_TITLE[];

extern HWND mainWindow;
extern HWND questionEdit;
extern HWND rollButton;
extern HWND soundButton;
extern HWND historyEdit;
extern HWND answerLabel;
extern HWND questionCaption;
extern HWND historyCaption;

LRESULT CALLBACK MainWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
void LayoutControls();
// What a repaint request of the main window invalidates: the frame's parts
// that change, less the controls (the caller deletes the region).
HRGN RepaintRegion(UiRepaint what);

struct FrameLayout;
// The labels (win32/speech.cpp): each made just before the control it belongs
// with, so the child order reads as the window does.
HWND MakeQuestionCaption(HWND parent);
HWND MakeHistoryCaption(HWND parent);
HWND MakeAnswerLabel(HWND parent);
void LayoutSilentLabels(const FrameLayout& layout);
// StartRoll and OnRollTimer, with what a screen reader is told of them.
void RollRequested();
void RollTimerFired();

ATOM RegisterMainWindowClass(HINSTANCE instance);
HWND CreateMainWindow(HINSTANCE instance);
// One turn of the message loop for a retrieved message: the Space shortcut,
// then dialog navigation, then translation and dispatch.
void RouteLoopMessage(MSG* message);
int RunMessageLoop();
