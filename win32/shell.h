// What the Win32 files share: control ids, the window's class and size, its
// handles and the functions one file calls in another.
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

// The window (win32/window.cpp): its handles, one of each, set as it is
// made; its class, its making and its procedure.
extern HWND mainWindow;
extern HWND questionEdit;
extern HWND rollButton;
extern HWND soundButton;
extern HWND historyEdit;
extern HWND answerLabel;
extern HWND questionCaption;
extern HWND historyCaption;

ATOM RegisterMainWindowClass(HINSTANCE instance);
HWND CreateMainWindow(HINSTANCE instance);
LRESULT CALLBACK MainWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
void LayoutControls();
// StartRoll and OnRollTimer, with what a screen reader is told of them.
void RollRequested();
void RollTimerFired();

// The loop (win32/loop.cpp). One turn for a retrieved message: the Space
// shortcut, then dialog navigation, then translation and dispatch.
void RouteLoopMessage(MSG* message);
int RunMessageLoop();

// What a screen reader hears (win32/speech.cpp). The labels: each made just
// before the control it belongs with, so the child order reads as the window does.
struct FrameLayout;
HWND MakeQuestionCaption(HWND parent);
HWND MakeHistoryCaption(HWND parent);
HWND MakeAnswerLabel(HWND parent);
void LayoutSilentLabels(const FrameLayout& layout);
// The answer's label takes the present answer: quietly, or announced as a
// live region's change.
void ShowSpokenAnswer();
void AnnounceSpokenAnswer();

// What a repaint request of the main window invalidates (win32/platform.cpp):
// the frame's parts that change, less the controls (the caller deletes the region).
HRGN RepaintRegion(UiRepaint what);
