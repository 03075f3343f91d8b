// Finding the oracle's window from a second process, and printing what it
// holds in plain ASCII: shared by the probe and the accessibility client.
#pragma once
#include <windows.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <wchar.h>

#include "win32/shell.h"

inline void Out(const char* s) {
    DWORD n;
    WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), s, (DWORD)strlen(s), &n, NULL);
}

// Text as printable ASCII: \r, \n, \\ and \uXXXX for everything else.
inline void OutText(const wchar_t* text) {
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

inline bool IsProcessOf(HWND w, const wchar_t* exeName) {
    DWORD pid = 0;
    GetWindowThreadProcessId(w, &pid);
    HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid);
    if (!process) return false;
    wchar_t path[MAX_PATH];
    DWORD size = MAX_PATH;
    bool match = false;
    if (QueryFullProcessImageNameW(process, 0, path, &size)) {
        const wchar_t* base = wcsrchr(path, L'\\');
        match = _wcsicmp(base ? base + 1 : path, exeName) == 0;
    }
    CloseHandle(process);
    return match;
}

inline BOOL CALLBACK MatchOracle(HWND w, LPARAM found) {
    wchar_t name[64];
    if (!GetClassNameW(w, name, 64) || wcscmp(name, MAIN_WINDOW_CLASS_NAME) != 0) return TRUE;
    const wchar_t* exe = _wgetenv(L"ORACLE_EXE_NAME");
    if (!IsProcessOf(w, exe && *exe ? exe : L"KestraneOracle.exe")) return TRUE;
    *(HWND*)found = w;
    return FALSE;
}

// The Win32 tests make hidden windows of the same class in their own processes,
// and may run beside these scripts: only the executable under test counts.
inline HWND FindOracle() {
    HWND found = NULL;
    EnumWindows(MatchOracle, (LPARAM)&found);
    return found;
}

