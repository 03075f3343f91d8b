// The main window: class, making, handles, procedure, roll handlers; not the loop, not speech.
#include "ui/layout.h"
#include "ui/paint_window.h"
#include "win32/shell.h"
#include "ui/ui_resources.h"
#include "ui/app_info.h"
#include "die/model.h"
#include "oracle/roll.h"

HWND mainWindow;
HWND questionEdit;
HWND rollButton;
HWND soundButton;
HWND historyEdit;
HWND answerLabel;
HWND questionCaption;
HWND historyCaption;

const wchar_t MAIN_WINDOW_CLASS[] = MAIN_WINDOW_CLASS_NAME;
const wchar_t MAIN_WINDOW_TITLE[] = L"" APP_TITLE;

// MakeFont hands font.weight to CreateFontW unconverted.
static_assert(UI_WEIGHT_NORMAL == FW_NORMAL && UI_WEIGHT_SEMIBOLD == FW_SEMIBOLD, "font weights");

static HFONT MakeFont(const UiFontSpec& font) {
    return CreateFontW(font.height, 0, 0, 0, font.weight, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                       OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, CLEARTYPE_QUALITY, 0, font.face);
}

// Controls start with no size; LayoutControls gives them their place. For a child window the menu
// argument carries the id that later comes back in WM_COMMAND.
static HWND MakeControl(DWORD exStyle, const wchar_t* cls, const wchar_t* text, DWORD style,
                        HWND parent, int id) {
    return CreateWindowExW(exStyle, cls, text, style, 0, 0, 0, 0, parent, (HMENU)(INT_PTR)id,
                           NULL, NULL);
}

static LRESULT OnCreate(HWND window) {
    // LayoutControls below reads mainWindow before CreateWindowExW has returned it.
    mainWindow = window;

    uiResources.backgroundBrush = (GfxObject)CreateSolidBrush(BACKGROUND_COLOUR);
    uiResources.controlBrush = (GfxObject)CreateSolidBrush(CONTROL_BACK_COLOUR);
    uiResources.titleFont = (GfxObject)MakeFont(TITLE_FONT);
    uiResources.bodyFont = (GfxObject)MakeFont(BODY_FONT);
    uiResources.headlineFont = (GfxObject)MakeFont(HEADLINE_FONT);
    uiResources.smallFont = (GfxObject)MakeFont(SMALL_FONT);

    questionCaption = MakeQuestionCaption(window);
    questionEdit = MakeControl(WS_EX_CLIENTEDGE, L"EDIT", L"",
                               WS_CHILD | WS_VISIBLE | WS_TABSTOP | ES_AUTOHSCROLL, window,
                               IDC_QUESTION);
    SendMessageW(questionEdit, EM_LIMITTEXT, QUESTION_LIMIT, 0);
    rollButton = MakeControl(0, L"BUTTON", ROLL_CAPTION,
                             WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, window, IDC_ROLL);
    answerLabel = MakeAnswerLabel(window);
    soundButton = MakeControl(0, L"BUTTON", SOUND_OFF_TEXT,
                              WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, window, IDC_SOUND);
    historyCaption = MakeHistoryCaption(window);
    historyEdit = MakeControl(WS_EX_CLIENTEDGE, L"EDIT", HISTORY_PLACEHOLDER,
                              WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_VSCROLL | ES_READONLY |
                                  ES_MULTILINE,
                              window, IDC_HISTORY);

    const HWND controls[4] = {questionEdit, rollButton, soundButton, historyEdit};
    for (HWND control : controls) {
        SendMessageW(control, WM_SETFONT, (WPARAM)uiResources.bodyFont, TRUE);
    }

    BuildDieModel();
    LayoutControls();
    return 0;
}

// The posted quit makes GetMessageW return 0, which ends RunMessageLoop with exit code 0.
static LRESULT OnDestroy(HWND window) {
    KillTimer(window, ROLL_TIMER_ID);
    DeleteObject((HGDIOBJ)uiResources.titleFont);
    DeleteObject((HGDIOBJ)uiResources.bodyFont);
    DeleteObject((HGDIOBJ)uiResources.headlineFont);
    DeleteObject((HGDIOBJ)uiResources.smallFont);
    DeleteObject((HGDIOBJ)uiResources.backgroundBrush);
    DeleteObject((HGDIOBJ)uiResources.controlBrush);
    PostQuitMessage(0);
    return 0;
}

static void MoveControl(HWND control, const ControlRect& r) {
    MoveWindow(control, r.x, r.y, r.w, r.h, TRUE);
}

void LayoutControls() {
    RECT client;
    // A client rectangle starts at 0,0, so right and bottom are its width and height.
    GetClientRect(mainWindow, &client);
    const FrameLayout frame = ComputeFrameLayout(client.right, client.bottom);
    const ControlLayout& layout = frame.controls;
    MoveControl(questionEdit, layout.question);
    MoveControl(rollButton, layout.roll);
    MoveControl(soundButton, layout.sound);
    MoveControl(historyEdit, layout.history);
    LayoutSilentLabels(frame);
}

// A roll that starts changes what the answer's label says, quietly: the user
// asked for it, and the answer follows in about a second.
void RollRequested() {
    const int32_t wasRolling = oracleState.rolling;
    StartRoll();
    if (!wasRolling && oracleState.rolling) ShowSpokenAnswer();
}

// The one announcement of a roll: its answer, once the text is in place.
void RollTimerFired() {
    const int32_t wasRolling = oracleState.rolling;
    OnRollTimer();
    if (wasRolling && !oracleState.rolling) AnnounceSpokenAnswer();
}

// Enter in the question box comes from dialog navigation as IDOK (the window
// names no default id): it rolls, as the focused roll button's Enter does.
// Elsewhere (the sound button, the window itself) Enter stays without effect.
static void OnCommand(int id) {
    if (id == IDC_ROLL || (id == IDOK && GetFocus() == questionEdit)) RollRequested();
    if (id == IDC_SOUND) ToggleSound();
}

// A multi-line box takes every key itself and asks its parent for the next
// stop with this, as a dialog's would: without it Tab stays in the history box.
static void OnNextDialogControl(HWND window, WPARAM wParam, LPARAM lParam) {
    HWND next = lParam ? (HWND)wParam : GetNextDlgTabItem(window, GetFocus(), wParam != 0);
    if (!next) return;
    // Tabbing into a box selects its text, as dialog navigation does.
    if (!lParam && (SendMessageW(next, WM_GETDLGCODE, 0, 0) & DLGC_HASSETSEL))
        SendMessageW(next, EM_SETSEL, 0, -1);
    SetFocus(next);
}

// Both boxes, the read-only one included, show light text on dark brown-grey.
static LRESULT OnControlColour(HDC dc) {
    // The text background and the returned brush share one colour; otherwise the text would sit on
    // visible blocks. The brush remains ours, as the system does not free it.
    SetTextColor(dc, CONTROL_TEXT_COLOUR);
    SetBkColor(dc, CONTROL_BACK_COLOUR);
    return (LRESULT)uiResources.controlBrush;
}

LRESULT CALLBACK MainWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_CREATE:
        return OnCreate(window);
    case WM_DESTROY:
        return OnDestroy(window);
    case WM_SIZE:
        LayoutControls();
        InvalidateRect(window, NULL, FALSE);
        return 0;
    case WM_PAINT: {
        RECT client;
        GetClientRect(window, &client);
        PaintFrame((GfxWindow*)window, ComputeFrameLayout(client.right, client.bottom), oracleState,
                   PoseOf(oracleState), UiDieFonts());
        return 0;
    }
    case WM_ERASEBKGND:
        return 1;  // every frame covers the whole client area
    case WM_GETMINMAXINFO:
        ((MINMAXINFO*)lParam)->ptMinTrackSize.x = MIN_TRACK_WIDTH;
        ((MINMAXINFO*)lParam)->ptMinTrackSize.y = MIN_TRACK_HEIGHT;
        return 0;
    case WM_COMMAND:
        OnCommand(LOWORD(wParam));
        return 0;
    case WM_NEXTDLGCTL:
        OnNextDialogControl(window, wParam, lParam);
        return 0;
    case WM_TIMER:
        RollTimerFired();
        return 0;
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORSTATIC:
        return OnControlColour((HDC)wParam);
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

ATOM RegisterMainWindowClass(HINSTANCE instance) {
    WNDCLASSEXW wc;
    ZeroMemory(&wc, sizeof wc);
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = MainWndProc;
    wc.hInstance = instance;
    wc.hCursor = LoadCursorW(NULL, IDC_ARROW);
    wc.hIcon = LoadIconW(instance, MAKEINTRESOURCEW(1));
    // No background brush: the painter covers every pixel, so nothing flickers.
    wc.lpszClassName = MAIN_WINDOW_CLASS;
    wc.hIconSm = wc.hIcon;
    return RegisterClassExW(&wc);
}

HWND CreateMainWindow(HINSTANCE instance) {
    return CreateWindowExW(0, MAIN_WINDOW_CLASS, MAIN_WINDOW_TITLE, WS_OVERLAPPEDWINDOW,
                           CW_USEDEFAULT, CW_USEDEFAULT, MAIN_WINDOW_WIDTH, MAIN_WINDOW_HEIGHT,
                           NULL, NULL, instance, NULL);
}
