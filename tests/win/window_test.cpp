#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "ui/app_info.h"
#include "ui/ui_resources.h"
#include "oracle/roll.h"
#include "support/shown_colour.h"
#include "win/win_fixture.h"

namespace {

// What one child must answer when asked. The style is compared only under a mask, and a NULL font
// means that WM_GETFONT must return 0, no font having been set.
struct ControlCase {
    HWND* handle;
    int id;
    const wchar_t* cls;
    const wchar_t* text;
    DWORD style;
    DWORD exStyle;
    HFONT font;
};

}  // namespace

using MainWindow = MainWindowTest;

// The four controls, and the three labels that never paint, each just before
// the control it belongs with: an edit box is named by the static before it.
TEST_F(MainWindow, CreatesTheFourControlsAndThreeSilentLabels) {
    const DWORD LABEL = WS_CHILD | WS_VISIBLE | SS_OWNERDRAW;
    const HFONT body = (HFONT)uiResources.bodyFont;
    const ControlCase cases[] = {
        {&questionCaption, 106, L"STATIC", L"Your question (optional)", LABEL, 0, NULL},
        {&questionEdit, 101, L"EDIT", L"", WS_CHILD | WS_VISIBLE | WS_TABSTOP | ES_AUTOHSCROLL,
         WS_EX_CLIENTEDGE, body},
        {&rollButton, 102, L"BUTTON", L"Roll the Oracle",
         WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 0, body},
        {&answerLabel, 105, L"STATIC",
         L"Fate is waiting. Ask a yes-or-no question and let your story unfold.", LABEL, 0, NULL},
        {&soundButton, 103, L"BUTTON", L"Sound: Off",
         WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 0, body},
        {&historyCaption, 107, L"STATIC", L"Recent rolls - this session", LABEL, 0, NULL},
        {&historyEdit, 104, L"EDIT", L"Your latest 20 rolls will appear here.",
         WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_VSCROLL | ES_READONLY | ES_MULTILINE,
         WS_EX_CLIENTEDGE, body},
    };
    HWND child = GetWindow(mainWindow, GW_CHILD);
    for (const ControlCase& c : cases) {
        SCOPED_TRACE(c.id);
        HWND h = *c.handle;
        ASSERT_NE(nullptr, h);
        EXPECT_EQ(child, h) << "created in this order";
        child = GetWindow(child, GW_HWNDNEXT);
        EXPECT_EQ(mainWindow, GetParent(h));
        EXPECT_EQ(c.id, GetDlgCtrlID(h));
        EXPECT_EQ(c.cls, ClassNameOf(h));
        EXPECT_EQ(c.text, TextOf(h));
        // The controls may add state bits of their own; ours must all be there and
        // no tab stop, scroll or read-only bit that we did not ask for.
        const DWORD style = (DWORD)GetWindowLongW(h, GWL_STYLE);
        const DWORD ours = WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_VSCROLL | WS_HSCROLL |
                           WS_DISABLED | 0xFFFF;
        EXPECT_EQ(c.style, style & ours) << std::hex << style;
        EXPECT_EQ(c.exStyle, (DWORD)GetWindowLongW(h, GWL_EXSTYLE) & ~WS_EX_NOPARENTNOTIFY);
        EXPECT_EQ((LRESULT)c.font, SendMessageW(h, WM_GETFONT, 0, 0));
    }
    EXPECT_EQ(nullptr, child) << "no eighth child";
    EXPECT_EQ(240, (int)SendMessageW(questionEdit, EM_GETLIMITTEXT, 0, 0));
    EXPECT_TRUE(IsWindowEnabled(rollButton));
}

TEST_F(MainWindow, WindowClassAndFrame) {
    WNDCLASSEXW wc;
    wc.cbSize = sizeof wc;
    ASSERT_TRUE(GetClassInfoExW(GetModuleHandleW(NULL), L"KestraneNativeOracle", &wc));
    EXPECT_EQ(0u, wc.style);
    EXPECT_EQ(MainWndProc, wc.lpfnWndProc);
    // With no class brush the system erases nothing by itself; the window answers WM_ERASEBKGND
    // instead, as CommandsAndTimerReachTheOracle checks.
    EXPECT_EQ(nullptr, wc.hbrBackground);
    EXPECT_EQ(0, wc.cbClsExtra);
    EXPECT_EQ(0, wc.cbWndExtra);
    EXPECT_EQ(nullptr, wc.lpszMenuName);
    // The empty wide literal joins the narrow APP_TITLE next to it and makes the whole string
    // wide.
    EXPECT_EQ(L"" APP_TITLE, TextOf(mainWindow));
    const DWORD style = (DWORD)GetWindowLongW(mainWindow, GWL_STYLE);
    // WS_CLIPCHILDREN is in the mask but not in the expected value, so the test fails if the
    // window is given that style.
    EXPECT_EQ((DWORD)WS_OVERLAPPEDWINDOW, style & (WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN));
    RECT r;
    GetWindowRect(mainWindow, &r);
    EXPECT_EQ(1020, r.right - r.left);
    EXPECT_EQ(740, r.bottom - r.top);
}

// X = W / 2 + 20 truncates: the odd widths 1013, 855 and 1401 tell it from rounding.
TEST_F(MainWindow, LaysOutControlsForTheClientSize) {
    struct Case {
        int w, h;  // client size; 0 x 0: as created
        int x;
    };
    // The as-created case must stay first, since later ones resize the same window. For 1013, 1013
    // / 2 is 506 and x is 526, where rounding would give 527.
    const Case cases[] = {
        {0, 0, 0}, {1013, 713, 526}, {1012, 713, 526}, {1392, 873, 716}, {855, 631, 447},
        {1401, 900, 720},
    };
    for (const Case& c : cases) {
        if (c.w != 0) ResizeClient(c.w, c.h);
        RECT client;
        GetClientRect(mainWindow, &client);
        const int w = client.right, h = client.bottom;
        // The created client width depends on how thick the system's frame is, so that case works
        // x out from the width found.
        const int x = c.w != 0 ? c.x : w / 2 + 20;
        SCOPED_TRACE(std::to_string(w) + " x " + std::to_string(h));
        if (c.w != 0) {
            // A client too small for the least tracking size would come out larger than asked;
            // stopping here keeps that from showing up as wrong rectangles.
            ASSERT_EQ(c.w, w);
            ASSERT_EQ(c.h, h);
        }
        // In the order of controls below. For a client of 1013 x 713 the question box is 526,177
        // to 978,211 and the history box 35,553 to 978,658.
        const RECT expected[4] = {
            {x, 177, w - 35, 211},
            {x, 226, w - 35, 272},
            {w - 150, 24, w - 35, 54},
            {35, h - 160, w - 35, h - 55},
        };
        // Then the labels, over the painted texts: the answer from the headline's
        // top left to the guidance's bottom and the headline's right; the captions.
        const RECT labels[3] = {
            {x, 295, w - 25, h - 185},
            {x, 146, w - 35, 172},
            {35, h - 188, w - 35, h - 163},
        };
        const HWND controls[4] = {questionEdit, rollButton, soundButton, historyEdit};
        // Same order as labels above: index i pairs a handle with its rectangle. At 1013 x 713 the
        // answer label runs from 526,295 to 988,528.
        const HWND silent[3] = {answerLabel, questionCaption, historyCaption};
        for (int i = 0; i < 3; ++i) {
            RECT r = ChildRect(silent[i]);
            EXPECT_TRUE(EqualRect(&labels[i], &r))
                << "label " << i << ": " << r.left << "," << r.top << "," << r.right << "," << r.bottom;
        }
        for (int i = 0; i < 4; ++i) {
            RECT r = ChildRect(controls[i]);
            EXPECT_EQ(expected[i].left, r.left) << i;
            EXPECT_EQ(expected[i].top, r.top) << i;
            EXPECT_EQ(expected[i].right, r.right) << i;
            EXPECT_EQ(expected[i].bottom, r.bottom) << i;
        }
    }
}

TEST_F(MainWindow, MinimumTrackingSizeOnly) {
    MINMAXINFO info;
    // Fills every field with a known pattern, so that any field the handler writes besides the
    // minimum shows up in the comparison with before.
    memset(&info, 0x5A, sizeof info);
    const MINMAXINFO before = info;
    EXPECT_EQ(0, SendMessageW(mainWindow, WM_GETMINMAXINFO, 0, (LPARAM)&info));
    EXPECT_EQ(860, info.ptMinTrackSize.x);
    EXPECT_EQ(650, info.ptMinTrackSize.y);
    // ptReserved, ptMaxSize and ptMaxPosition lie side by side ahead of ptMinTrackSize, so one
    // comparison of three POINTs covers them.
    EXPECT_EQ(0, memcmp(&before.ptReserved, &info.ptReserved, sizeof(POINT) * 3));
    EXPECT_EQ(0, memcmp(&before.ptMaxTrackSize, &info.ptMaxTrackSize, sizeof(POINT)));

    // The system applies it when the frame is sized.
    ShowAndActivate();
    // Asks for less than the minimum in both directions; the system must hold the window at 860 x
    // 650.
    ResizeOuter(400, 300);
    RECT r;
    GetWindowRect(mainWindow, &r);
    EXPECT_EQ(860, r.right - r.left);
    EXPECT_EQ(650, r.bottom - r.top);
}

TEST_F(MainWindow, EditBoxColoursAndBrush) {
    HDC dc = CreateCompatibleDC(NULL);
    const UINT messages[2] = {WM_CTLCOLOREDIT, WM_CTLCOLORSTATIC};
    const HWND boxes[2] = {questionEdit, historyEdit};
    for (int i = 0; i < 2; ++i) {
        SetTextColor(dc, RGB(1, 2, 3));
        SetBkColor(dc, RGB(4, 5, 6));
        LRESULT brush = SendMessageW(mainWindow, messages[i], (WPARAM)dc, (LPARAM)boxes[i]);
        EXPECT_EQ((LRESULT)uiResources.controlBrush, brush);
        EXPECT_EQ(Rgb{CONTROL_TEXT_COLOUR}, Rgb{GetTextColor(dc)});
        EXPECT_EQ(Rgb{CONTROL_BACK_COLOUR}, Rgb{GetBkColor(dc)});
        LOGBRUSH lb;
        ASSERT_EQ((int)sizeof lb, GetObjectW((HGDIOBJ)brush, sizeof lb, &lb));
        EXPECT_EQ(Rgb{CONTROL_BACK_COLOUR}, Rgb{lb.lbColor});
    }
    // Buttons keep the system's colours.
    LRESULT button = SendMessageW(mainWindow, WM_CTLCOLORBTN, (WPARAM)dc, (LPARAM)rollButton);
    EXPECT_NE((LRESULT)uiResources.controlBrush, button);
    DeleteDC(dc);
}

TEST_F(MainWindow, ResourcesAreRealObjects) {
    LOGBRUSH lb;
    ASSERT_EQ((int)sizeof lb, GetObjectW((HGDIOBJ)uiResources.backgroundBrush, sizeof lb, &lb));
    EXPECT_EQ(Rgb{BACKGROUND_COLOUR}, Rgb{lb.lbColor});
    struct FontCase {
        GfxObject font;
        LONG height, weight;
        const wchar_t* face;
    };
    const FontCase fonts[] = {
        {uiResources.titleFont, -34, 400, L"Georgia"},
        {uiResources.bodyFont, -18, 400, L"Segoe UI"},
        {uiResources.headlineFont, -32, 600, L"Georgia"},
        {uiResources.smallFont, -14, 400, L"Segoe UI"},
    };
    for (const FontCase& f : fonts) {
        LOGFONTW lf;
        ASSERT_EQ((int)sizeof lf, GetObjectW((HGDIOBJ)f.font, sizeof lf, &lf));
        EXPECT_EQ(f.height, lf.lfHeight);
        EXPECT_EQ(f.weight, lf.lfWeight);
        EXPECT_STREQ(f.face, lf.lfFaceName);
        EXPECT_EQ(DEFAULT_CHARSET, lf.lfCharSet);
        EXPECT_EQ(CLEARTYPE_QUALITY, lf.lfQuality);
        EXPECT_EQ(0, lf.lfItalic | lf.lfUnderline | lf.lfStrikeOut | lf.lfPitchAndFamily);
    }
}

TEST_F(MainWindow, CommandsAndTimerReachTheOracle) {
    ShowAndActivate();
    // Notifications and unknown ids do nothing.
    const WPARAM ignored[] = {MAKEWPARAM(101, EN_CHANGE), MAKEWPARAM(104, EN_SETFOCUS), 105, 0};
    for (WPARAM w : ignored) EXPECT_EQ(0, SendMessageW(mainWindow, WM_COMMAND, w, 0));
    EXPECT_EQ(0, oracleState.rolling);
    EXPECT_EQ(0, oracleState.soundOn);

    EXPECT_EQ(0, SendMessageW(mainWindow, WM_COMMAND, MAKEWPARAM(103, BN_CLICKED), 0));
    EXPECT_EQ(1, oracleState.soundOn);
    EXPECT_EQ(SOUND_ON_TEXT, TextOf(soundButton));

    // Any timer id advances the roll; the notification code is not read.
    EXPECT_EQ(0, SendMessageW(mainWindow, WM_COMMAND, MAKEWPARAM(102, 0x1234), 0));
    EXPECT_EQ(1, oracleState.rolling);
    EXPECT_FALSE(IsWindowEnabled(rollButton));
    EXPECT_EQ(0, SendMessageW(mainWindow, WM_TIMER, 77, 0));
    EXPECT_EQ(1, oracleState.tick);
    EXPECT_EQ(1, SendMessageW(mainWindow, WM_ERASEBKGND, 0, 0));
}

namespace {

// The procedure that was replaced, which the wrapper below must call for each message. Both
// variables are at file level because a window procedure cannot reach a test's locals.
WNDPROC programProc;
struct SeenAtDestroy {
    bool seen;
    bool windowAlive;
    BOOL timerStillSet;
} atDestroy;

// The program's own WM_DESTROY handling first; then, while the window still
// exists, whether it left the roll timer behind (KillTimer fails on none).
LRESULT CALLBACK AfterTheProgramsDestroy(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // The program goes first, so that what is read afterwards is the state its handler left.
    const LRESULT result = CallWindowProcW(programProc, window, message, wParam, lParam);
    if (message == WM_DESTROY) {
        atDestroy.seen = true;
        atDestroy.windowAlive = IsWindow(window) != FALSE;
        // Probes by removing: a nonzero result means the timer was still set until this call.
        atDestroy.timerStillSet = KillTimer(window, ROLL_TIMER_ID);
    }
    return result;
}

}  // namespace

TEST_F(MainWindow, DestroyDuringRollStopsTimerAndFreesResources) {
    ShowAndActivate();
    SendMessageW(mainWindow, WM_COMMAND, IDC_ROLL, 0);
    ASSERT_EQ(1, oracleState.rolling);
    // Copies the handles, so that the last check does not rest on what WM_DESTROY leaves in
    // uiResources.
    const UiResources kept = uiResources;
    atDestroy = SeenAtDestroy{false, false, FALSE};
    // Put in place only now, so just the messages of destruction pass through the wrapper. The old
    // procedure is needed before DestroyWindow sends its first one.
    programProc = (WNDPROC)SetWindowLongPtrW(mainWindow, GWLP_WNDPROC, (LONG_PTR)AfterTheProgramsDestroy);
    ASSERT_EQ(MainWndProc, programProc);
    DestroyWindow(mainWindow);
    // DestroyWindow sends WM_DESTROY before it returns, so the record is already filled in.
    ASSERT_TRUE(atDestroy.seen);
    ASSERT_TRUE(atDestroy.windowAlive);
    EXPECT_FALSE(atDestroy.timerStillSet) << "WM_DESTROY left the roll timer running";
    // The quit code is 0.
    MSG m;
    bool quit = false;
    // WM_QUIT is handed out only after the other posted messages, so the queue is read until it is
    // empty.
    while (PeekMessageW(&m, NULL, 0, 0, PM_REMOVE)) {
        if (m.message == WM_QUIT) {
            quit = true;
            EXPECT_EQ(0u, m.wParam);
        }
    }
    EXPECT_TRUE(quit);
    const GfxObject objects[6] = {kept.backgroundBrush, kept.controlBrush, kept.titleFont,
                                  kept.bodyFont,        kept.headlineFont, kept.smallFont};
    // GetObjectType returns 0 for a handle that no longer names an object.
    for (GfxObject o : objects) EXPECT_EQ(0u, GetObjectType((HGDIOBJ)o)) << "deleted";
}
