// Records, in order, what the program itself tells the window system that a
// screen reader hears of: every SetWindowTextW and NotifyWinEvent it calls,
// through this executable's own imports.
#pragma once
#include <windows.h>

#include <string>
#include <vector>

#include "win/import_patch.h"

struct SpeechCall {
    bool event;         // NotifyWinEvent, else SetWindowTextW
    HWND window;
    DWORD id;           // the event
    LONG object, child;
    std::wstring text;  // the text set
    HWND focus;         // the focus at the call
};

inline std::vector<SpeechCall>& SpeechCalls() {
    static std::vector<SpeechCall> calls;
    return calls;
}

// The system's own: a call by name from here would come back through the patch.
template <typename F>
F User32(const char* name) {
    return (F)(void*)GetProcAddress(GetModuleHandleW(L"user32.dll"), name);
}

inline BOOL WINAPI RecordSetWindowText(HWND window, LPCWSTR text) {
    SpeechCalls().push_back(SpeechCall{false, window, 0, 0, 0, text ? text : L"", GetFocus()});
    static const auto real = User32<BOOL(WINAPI*)(HWND, LPCWSTR)>("SetWindowTextW");
    return real(window, text);
}

inline void WINAPI RecordNotifyWinEvent(DWORD id, HWND window, LONG object, LONG child) {
    SpeechCalls().push_back(SpeechCall{true, window, id, object, child, L"", GetFocus()});
    static const auto real = User32<void(WINAPI*)(DWORD, HWND, LONG, LONG)>("NotifyWinEvent");
    real(id, window, object, child);
}

// For its lifetime the program's calls go through the recorder.
class SpeechRecorder {
public:
    SpeechRecorder()
        : text_(Slot("SetWindowTextW"), (void*)RecordSetWindowText),
          event_(Slot("NotifyWinEvent"), (void*)RecordNotifyWinEvent) {
        SpeechCalls().clear();
    }
    const std::vector<SpeechCall>& Calls() const { return SpeechCalls(); }
    // Just the calls for one window, texts and events.
    std::vector<SpeechCall> For(HWND window) const {
        std::vector<SpeechCall> out;
        for (const SpeechCall& c : SpeechCalls())
            if (c.window == window) out.push_back(c);
        return out;
    }
    int Events() const {
        int n = 0;
        for (const SpeechCall& c : SpeechCalls()) n += c.event;
        return n;
    }

private:
    static void** Slot(const char* function) {
        void** slot = FindImportSlot("user32.dll", function);
        static void* unused = nullptr;
        EXPECT_NE(nullptr, slot) << "this executable does not import " << function;
        return slot ? slot : &unused;
    }
    ImportPatch text_;
    ImportPatch event_;
};
