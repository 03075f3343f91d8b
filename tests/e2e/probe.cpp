// Reads the running oracle's window from a second process: texts, styles,
// rectangles, enabled state and focus, one line each, in ASCII. Also puts text
// on the clipboard, so tests can paste what xdotool cannot type, and tells the
// scripts the core's own values, so that they restate none.
#include <windows.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <wchar.h>

#include "oracle/history.h"
#include "ui/layout.h"
#include "ui/ui_resources.h"
#include "oracle_window.h"

static void OutF(const char* format, long a, long b = 0, long c = 0, long d = 0) {
    char line[128];
    snprintf(line, sizeof line, format, a, b, c, d);
    Out(line);
}

// The inverse of OutText: \\, \r, \n, \t and \uXXXX, everything else as is.
static int Unescape(const wchar_t* in, wchar_t* out, int size) {
    int n = 0;
    for (const wchar_t* p = in; *p && n < size - 1; ++p) {
        wchar_t c = *p;
        if (c == L'\\' && p[1]) {
            ++p;
            if (*p == L'r') c = L'\r';
            else if (*p == L'n') c = L'\n';
            else if (*p == L't') c = L'\t';
            else if (*p == L'u' && wcslen(p) >= 5) {
                wchar_t hex[5] = {p[1], p[2], p[3], p[4], 0};
                c = (wchar_t)wcstoul(hex, NULL, 16);
                p += 4;
            } else c = *p;
        }
        out[n++] = c;
    }
    out[n] = 0;
    return n;
}

static int ReadUtf8File(const wchar_t* path, wchar_t* out, int size) {
    HANDLE f = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, NULL, OPEN_EXISTING, 0, NULL);
    if (f == INVALID_HANDLE_VALUE) return -1;
    static char bytes[65536];
    DWORD got = 0;
    ReadFile(f, bytes, sizeof bytes, &got, NULL);
    CloseHandle(f);
    int n = MultiByteToWideChar(CP_UTF8, 0, bytes, (int)got, out, size - 1);
    out[n] = 0;
    return n;
}

static int SetClipboardText(const wchar_t* text) {
    size_t bytes = (wcslen(text) + 1) * sizeof(wchar_t);
    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, bytes);
    if (!memory) return 1;
    memcpy(GlobalLock(memory), text, bytes);
    GlobalUnlock(memory);
    // The desktop's clipboard manager, which mirrors the X selection, may hold the
    // clipboard for a moment: try again for up to two seconds.
    const char* failed = "";
    DWORD error = 0;
    for (int tries = 0; tries < 100; ++tries, Sleep(20)) {
        if (!OpenClipboard(NULL)) {
            failed = "open";
            error = GetLastError();
            continue;
        }
        EmptyClipboard();
        bool ok = SetClipboardData(CF_UNICODETEXT, memory) != NULL;
        error = GetLastError();
        CloseClipboard();
        if (ok) return 0;
        failed = "set";
    }
    char line[96];
    snprintf(line, sizeof line, "cannot %s the clipboard: error %lu\n", failed, (unsigned long)error);
    Out(line);
    GlobalFree(memory);
    return 1;
}

static int PrintClipboardText() {
    if (!OpenClipboard(NULL)) return 1;
    HANDLE data = GetClipboardData(CF_UNICODETEXT);
    if (data) {
        OutText((const wchar_t*)GlobalLock(data));
        GlobalUnlock(data);
    }
    CloseClipboard();
    Out("\n");
    return data ? 0 : 1;
}

static int FocusId(HWND main) {
    GUITHREADINFO info;
    info.cbSize = sizeof info;
    if (!GetGUIThreadInfo(GetWindowThreadProcessId(main, NULL), &info)) return -1;
    return info.hwndFocus == main ? 0 : info.hwndFocus ? GetDlgCtrlID(info.hwndFocus) : -1;
}

static int CountLines(const wchar_t* text) {
    int n = 0;
    for (const wchar_t* p = text; *p; ++p) n += p[0] == L'\r' && p[1] == L'\n';
    return n;
}

// Wall-clock time in ms since 1970, the clock the shell's EPOCHREALTIME reads,
// so that the scripts can place their own actions among the watch's lines.
static long long UnixMs() {
    FILETIME ft;
    GetSystemTimePreciseAsFileTime(&ft);
    ULARGE_INTEGER t;
    t.LowPart = ft.dwLowDateTime;
    t.HighPart = ft.dwHighDateTime;
    return (long long)((t.QuadPart - 116444736000000000ULL) / 10000ULL);
}

static bool GetText(HWND w, wchar_t* text, int size) {
    text[0] = 0;
    return SendMessageTimeoutW(w, WM_GETTEXT, (WPARAM)size, (LPARAM)text, SMTO_ABORTIFHUNG, 2000, NULL) != 0;
}

// Samples the roll button and the history box (and, with QUESTION, the question
// box) every few milliseconds and prints a line whenever one changes, stamped
// with UnixMs: fast enough to see every roll, which a shell loop of probe calls
// is not. A line is printed for every change of the history's text, so a roll
// that ends and lets the next one start between two samples (the button is
// enabled for no time when a held key is waiting) still shows. Runs for at most
// LIMIT ms; with QUIET, stops once the button has been enabled for QUIET ms
// without a change, after a first change.
static int Watch(HWND main, DWORD limit, DWORD quiet, bool question) {
    static wchar_t text[20000], again[20000], lastText[20000], asked[300], askedAgain[300], lastAsked[300];
    HWND roll = GetDlgItem(main, IDC_ROLL), history = GetDlgItem(main, IDC_HISTORY),
         box = GetDlgItem(main, IDC_QUESTION);
    int lastEnabled = -1, lastLines = -1, changes = 0;
    DWORD start = GetTickCount(), lastChange = 0;
    char stamp[32];
    for (;;) {
        DWORD now = GetTickCount() - start;
        // The roll's end enables the button and then sets the text in one message;
        // a sample is only taken when the texts are the same on both sides of the
        // enabled state, so that all three belong to the same moment. A window
        // being destroyed answers nothing, and its sample counts for nothing.
        int enabled;
        bool read;
        for (;;) {
            read = GetText(history, text, 20000);
            if (question) read = GetText(box, asked, 300) && read;
            enabled = IsWindowEnabled(roll) ? 1 : 0;
            read = GetText(history, again, 20000) && read;
            if (question) read = GetText(box, askedAgain, 300) && read;
            if (!IsWindow(main) || !IsWindow(history) || !IsWindow(roll)) {
                snprintf(stamp, sizeof stamp, "%lld gone\n", UnixMs());
                Out(stamp);
                return 0;
            }
            if (read && wcscmp(text, again) == 0 && (!question || wcscmp(asked, askedAgain) == 0)) break;
        }
        snprintf(stamp, sizeof stamp, "%lld ", UnixMs());
        // The question first: a line that ends a roll comes after the question the
        // box held at that moment.
        if (question && (lastEnabled == -1 || wcscmp(asked, lastAsked) != 0)) {
            Out(stamp);
            Out("question=");
            OutText(asked);
            Out("\n");
            wcscpy(lastAsked, asked);
        }
        int lines = CountLines(text);
        if (enabled != lastEnabled || lines != lastLines || wcscmp(text, lastText) != 0) {
            wcscpy(lastText, text);
            Out(stamp);
            OutF("enabled=%ld lines=%ld top=", enabled, lines);
            wchar_t* end = wcsstr(text, L"\r\n");
            if (end) *end = 0;
            OutText(lines ? text : L"");
            Out("\n");
            if (lastEnabled != -1) ++changes;
            lastEnabled = enabled;
            lastLines = lines;
            lastChange = now;
        }
        if (now > limit || (quiet && changes && enabled && now - lastChange > quiet)) return 0;
        Sleep(5);
    }
}

static void DumpWindow(const char* tag, HWND w, HWND main) {
    static wchar_t text[20000];
    char line[256];
    text[0] = 0;
    SendMessageTimeoutW(w, WM_GETTEXT, 20000, (LPARAM)text, SMTO_ABORTIFHUNG, 2000, NULL);
    RECT r;
    GetWindowRect(w, &r);
    if (w != main) MapWindowPoints(HWND_DESKTOP, main, (POINT*)&r, 2);
    snprintf(line, sizeof line, "%s id=%d enabled=%d visible=%d style=0x%08lX exstyle=0x%08lX rect=%ld,%ld,%ld,%ld text=",
             tag, GetDlgCtrlID(w), IsWindowEnabled(w) ? 1 : 0, IsWindowVisible(w) ? 1 : 0,
             (unsigned long)GetWindowLongW(w, GWL_STYLE), (unsigned long)GetWindowLongW(w, GWL_EXSTYLE),
             r.left, r.top, r.right, r.bottom);
    Out(line);
    OutText(text);
    Out("\n");
}

static int Dump(HWND main) {
    DumpWindow("window", main, main);
    RECT c;
    GetClientRect(main, &c);
    char line[128];
    snprintf(line, sizeof line, "client %ld %ld\n", c.right, c.bottom);
    Out(line);
    POINT origin = {0, 0};
    ClientToScreen(main, &origin);
    snprintf(line, sizeof line, "origin %ld %ld\n", origin.x, origin.y);
    Out(line);
    for (HWND child = GetWindow(main, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        DumpWindow("control", child, main);
    }
    snprintf(line, sizeof line, "focus %d\n", FocusId(main));
    Out(line);
    return 0;
}

// The values of the core and the window that the scripts check against, one
// "name value" line each: the history's capacity and placeholder, the ground
// colour as r,g,b, the window's first and smallest outer sizes.
static int PrintCore() {
    OutF("capacity %ld\n", HISTORY_CAPACITY);
    Out("placeholder ");
    OutText(HISTORY_PLACEHOLDER);
    Out("\n");
    const COLORREF ground = BACKGROUND_COLOUR;
    OutF("background %ld,%ld,%ld\n", GetRValue(ground), GetGValue(ground), GetBValue(ground));
    OutF("window %ld %ld\n", MAIN_WINDOW_WIDTH, MAIN_WINDOW_HEIGHT);
    OutF("smallest %ld %ld\n", MIN_TRACK_WIDTH, MIN_TRACK_HEIGHT);
    return 0;
}

// Where the layout puts the four controls in a client area of W x H: "ID
// left,top,right,bottom", as `dump` prints their rectangles.
static int PrintLayout(int w, int h) {
    const ControlLayout c = ComputeControlLayout(w, h);
    const struct {
        int id;
        ControlRect r;
    } controls[4] = {{IDC_QUESTION, c.question}, {IDC_ROLL, c.roll}, {IDC_SOUND, c.sound}, {IDC_HISTORY, c.history}};
    for (const auto& k : controls) {
        char line[96];
        snprintf(line, sizeof line, "%d %ld,%ld,%ld,%ld\n", k.id, (long)k.r.x, (long)k.r.y, (long)(k.r.x + k.r.w),
                 (long)(k.r.y + k.r.h));
        Out(line);
    }
    return 0;
}

// Starts EXE as a starter that asks for a show command does (`start /min`, a
// shortcut set to run minimised), waits for it and exits with its exit code.
// The program is in a job that ends with this process: ending the launcher by
// its id ends the program too.
static int Launch(int show, const wchar_t* exe) {
    HANDLE job = CreateJobObjectW(NULL, NULL);
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits;
    ZeroMemory(&limits, sizeof limits);
    limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
    SetInformationJobObject(job, JobObjectExtendedLimitInformation, &limits, sizeof limits);
    STARTUPINFOW start;
    ZeroMemory(&start, sizeof start);
    start.cb = sizeof start;
    start.dwFlags = STARTF_USESHOWWINDOW;
    start.wShowWindow = (WORD)show;
    PROCESS_INFORMATION process;
    static wchar_t line[MAX_PATH + 2];
    swprintf(line, MAX_PATH + 2, L"\"%ls\"", exe);
    if (!CreateProcessW(exe, line, NULL, NULL, FALSE, CREATE_SUSPENDED, NULL, NULL, &start, &process)) {
        Out("cannot start the program\n");
        return 125;
    }
    AssignProcessToJobObject(job, process.hProcess);
    ResumeThread(process.hThread);
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD code = 126;
    GetExitCodeProcess(process.hProcess, &code);
    return (int)code;
}

int wmain(int argc, wchar_t** argv) {
    if (argc < 2) {
        Out("usage: probe wait MS | dump | text ID | lines ID | focus | menu | enabled ID | where ID | watch MS [QUIET [question]]\n"
            "       | setclip TEXT | setclip -f UTF8FILE | getclip | close | activate | repaint | iconic | restore\n"
            "       | launch SHOW EXE | ids | core | layout W H | press ID | box [ok]\n");
        return 2;
    }
    const wchar_t* cmd = argv[1];
    if (wcscmp(cmd, L"wait") == 0) {
        DWORD limit = argc > 2 ? (DWORD)_wtoi(argv[2]) : 20000, start = GetTickCount();
        for (;;) {
            HWND w = FindOracle();
            if (w && IsWindowVisible(w)) {
                Out("ok\n");
                return 0;
            }
            if (GetTickCount() - start > limit) {
                Out("timeout\n");
                return 1;
            }
            Sleep(50);
        }
    }
    if (wcscmp(cmd, L"setclip") == 0 && argc > 2) {
        static wchar_t text[32768];
        if (wcscmp(argv[2], L"-f") == 0) {
            if (argc < 4 || ReadUtf8File(argv[3], text, 32768) < 0) {
                Out("cannot read file\n");
                return 1;
            }
        } else {
            Unescape(argv[2], text, 32768);
        }
        return SetClipboardText(text);
    }
    if (wcscmp(cmd, L"launch") == 0 && argc > 3) return Launch(_wtoi(argv[2]), argv[3]);
    if (wcscmp(cmd, L"getclip") == 0) return PrintClipboardText();
    // The control ids, for the scripts: question box, roll and sound buttons, history box.
    if (wcscmp(cmd, L"ids") == 0) {
        OutF("%ld %ld %ld %ld\n", IDC_QUESTION, IDC_ROLL, IDC_SOUND, IDC_HISTORY);
        return 0;
    }
    if (wcscmp(cmd, L"core") == 0) return PrintCore();
    if (wcscmp(cmd, L"layout") == 0 && argc > 3) return PrintLayout(_wtoi(argv[2]), _wtoi(argv[3]));
    // The first message box on the screen, any program's: its title and texts,
    // one line; with "ok", it is then answered with OK.
    if (wcscmp(cmd, L"box") == 0) {
        HWND box = FindWindowW(L"#32770", NULL);
        if (!box || !IsWindowVisible(box)) {
            Out("no box\n");
            return 1;
        }
        static wchar_t text[4096];
        GetWindowTextW(box, text, 4096);
        OutText(text);
        for (HWND child = GetWindow(box, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
            GetWindowTextW(child, text, 4096);
            Out(" | ");
            OutText(text);
        }
        Out("\n");
        if (argc > 2 && wcscmp(argv[2], L"ok") == 0) PostMessageW(box, WM_COMMAND, IDOK, 0);
        return 0;
    }
    HWND main = FindOracle();
    if (!main) {
        Out("no window\n");
        return 1;
    }
    if (wcscmp(cmd, L"dump") == 0) return Dump(main);
    if (wcscmp(cmd, L"text") == 0 && argc > 2) {
        static wchar_t text[20000];
        text[0] = 0;
        HWND w = GetDlgItem(main, _wtoi(argv[2]));
        SendMessageTimeoutW(w, WM_GETTEXT, 20000, (LPARAM)text, SMTO_ABORTIFHUNG, 2000, NULL);
        OutText(text);
        Out("\n");
        return 0;
    }
    if (wcscmp(cmd, L"focus") == 0) {
        OutF("%ld\n", FocusId(main));
        return 0;
    }
    // 1 while the oracle shows a menu (the window menu of Alt+Space, say), else 0.
    // Wine leaves the in-menu flag of GetGUIThreadInfo set after the first menu:
    // look for the popup itself.
    if (wcscmp(cmd, L"menu") == 0) {
        DWORD oracle = GetWindowThreadProcessId(main, NULL), owner;
        bool open = false;
        for (HWND popup = FindWindowExW(NULL, NULL, L"#32768", NULL); popup && !open;
             popup = FindWindowExW(NULL, popup, L"#32768", NULL)) {
            owner = GetWindowThreadProcessId(popup, NULL);
            open = owner == oracle && IsWindowVisible(popup);
        }
        OutF("%ld\n", open ? 1 : 0);
        return 0;
    }
    if (wcscmp(cmd, L"enabled") == 0 && argc > 2) {
        OutF("%ld\n", IsWindowEnabled(GetDlgItem(main, _wtoi(argv[2]))) ? 1 : 0);
        return 0;
    }
    // Disables or enables a control, to picture it in either look.
    if (wcscmp(cmd, L"enable") == 0 && argc > 3) {
        EnableWindow(GetDlgItem(main, _wtoi(argv[2])), _wtoi(argv[3]) != 0);
        SendMessageTimeoutW(main, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, 2000, NULL);
        return 0;
    }
    // Lines of a control's text that end in CR LF, one per output line.
    if (wcscmp(cmd, L"lines") == 0 && argc > 2) {
        static wchar_t text[20000];
        text[0] = 0;
        SendMessageTimeoutW(GetDlgItem(main, _wtoi(argv[2])), WM_GETTEXT, 20000, (LPARAM)text,
                            SMTO_ABORTIFHUNG, 2000, NULL);
        for (wchar_t *line = text, *end; (end = wcsstr(line, L"\r\n")) != NULL; line = end + 2) {
            *end = 0;
            OutText(line);
            Out("\n");
        }
        return 0;
    }
    // Screen rectangle of a control, or of the window for id 0: where to click or drag.
    if (wcscmp(cmd, L"where") == 0 && argc > 2) {
        int id = _wtoi(argv[2]);
        RECT r;
        GetWindowRect(id ? GetDlgItem(main, id) : main, &r);
        OutF("%ld %ld %ld %ld\n", r.left, r.top, r.right, r.bottom);
        return 0;
    }
    if (wcscmp(cmd, L"watch") == 0 && argc > 2) {
        return Watch(main, (DWORD)_wtoi(argv[2]), argc > 3 ? (DWORD)_wtoi(argv[3]) : 0,
                     argc > 4 && wcscmp(argv[4], L"question") == 0);
    }
    if (wcscmp(cmd, L"activate") == 0) {
        SetForegroundWindow(main);
        return 0;
    }
    // Has the window paint a whole frame afresh, controls included, and returns
    // once it has: what the screen holds then is a fresh frame at this size.
    if (wcscmp(cmd, L"repaint") == 0) {
        RedrawWindow(main, NULL, NULL, RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_UPDATENOW);
        SendMessageTimeoutW(main, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, 2000, NULL);
        return 0;
    }
    if (wcscmp(cmd, L"iconic") == 0) {
        OutF("%ld\n", IsIconic(main) ? 1 : 0);
        return 0;
    }
    if (wcscmp(cmd, L"restore") == 0) {
        ShowWindowAsync(main, SW_RESTORE);
        return 0;
    }
    // A click of a button as the button itself takes it, with no pointer or
    // focus needed: for a window on a screen of its own with no window manager.
    if (wcscmp(cmd, L"press") == 0 && argc > 2) {
        HWND button = GetDlgItem(main, _wtoi(argv[2]));
        if (!button) {
            Out("no such control\n");
            return 1;
        }
        PostMessageW(button, BM_CLICK, 0, 0);
        return 0;
    }
    if (wcscmp(cmd, L"close") == 0) {
        PostMessageW(main, WM_SYSCOMMAND, SC_CLOSE, 0);
        return 0;
    }
    Out("unknown command\n");
    return 2;
}
