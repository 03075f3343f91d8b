// Reads the running oracle's window from a second process: texts, styles,
// rectangles, enabled state and focus, one line each, in UTF-8.
#include <windows.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <wchar.h>

static void Out(const char* s) {
    DWORD n;
    WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), s, (DWORD)strlen(s), &n, NULL);
}

// Text as printable ASCII: \r, \n, \\ and \uXXXX for everything else.
static void OutText(const wchar_t* text) {
    char buf[16];
    for (const wchar_t* p = text; *p; ++p) {
        if (*p == L'\\') Out("\\\\");
        else if (*p == L'\r') Out("\\r");
        else if (*p == L'\n') Out("\\n");
        else if (*p >= 0x20 && *p < 0x7F) {
            buf[0] = (char)*p;
            buf[1] = 0;
            Out(buf);
        } else {
            snprintf(buf, sizeof buf, "\\u%04X", (unsigned)*p);
            Out(buf);
        }
    }
}

static HWND FindOracle() { return FindWindowW(L"KestraneNativeOracle", NULL); }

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
    for (HWND child = GetWindow(main, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        DumpWindow("control", child, main);
    }
    GUITHREADINFO info;
    info.cbSize = sizeof info;
    int focus = -1;
    if (GetGUIThreadInfo(GetWindowThreadProcessId(main, NULL), &info)) {
        focus = info.hwndFocus == main ? 0 : info.hwndFocus ? GetDlgCtrlID(info.hwndFocus) : -1;
    }
    snprintf(line, sizeof line, "focus %d\n", focus);
    Out(line);
    return 0;
}

int wmain(int argc, wchar_t** argv) {
    if (argc < 2) {
        Out("usage: probe wait MS | dump | text ID | close | activate\n");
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
    if (wcscmp(cmd, L"activate") == 0) {
        SetForegroundWindow(main);
        return 0;
    }
    if (wcscmp(cmd, L"close") == 0) {
        PostMessageW(main, WM_SYSCOMMAND, SC_CLOSE, 0);
        return 0;
    }
    Out("unknown command\n");
    return 2;
}
