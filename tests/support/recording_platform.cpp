#include "support/recording_platform.h"

#include <string.h>
#include <wchar.h>

#include "oracle/history.h"
#include "oracle/roll.h"

RecordingPlatform recordingPlatform;

// Unlike any real platform's, so a test sees the text comes from here.
const wchar_t DRAW_FAILURE_TEXT[] = L"The recording platform could not draw.";

// Drops the scripted draws, statuses and question text along with the log, so a test must script
// its input after a reset.
void RecordingPlatform::Reset() { *this = RecordingPlatform(); }

int RecordingPlatform::Count(PlatformOp op) const {
    int n = 0;
    for (const PlatformCall& c : calls) n += c.op == op;
    return n;
}

void ResetOracleForTest() {
    ResetOracle();
    recordingPlatform.Reset();
}

// Both vectors grow together, so one index fits a call and its rolling flag. The returned
// reference lasts only until the next push_back.
static PlatformCall& Record(PlatformOp op, UiWindow window) {
    recordingPlatform.calls.push_back(PlatformCall{op, window, L"", L"", 0, 0});
    recordingPlatform.rollingAtCall.push_back(oracleState.rolling);
    return recordingPlatform.calls.back();
}

long PlatformGenRandom(uint32_t* value) {
    RecordingPlatform& p = recordingPlatform;
    // One index serves both lists, and a failed draw uses it up too: statuses {0, 5} with draws
    // {7, 8, 9} give 7, a failure, then 9. Past the end of a list, status and value are 0.
    size_t i = p.nextDraw++;
    Record(OP_GEN_RANDOM, UI_MAIN_WINDOW).a = i;
    long status = i < p.statuses.size() ? p.statuses[i] : 0;
    // A failed draw is already logged, but leaves *value untouched.
    if (status != 0) return status;
    *value = i < p.draws.size() ? p.draws[i] : 0u;
    return 0;
}

void PlatformMessageBox(UiWindow owner, const wchar_t* text, const wchar_t* title, unsigned type) {
    PlatformCall& c = Record(OP_MESSAGE_BOX, owner);
    c.text = text;
    c.title = title;
    c.a = type;
}

void PlatformGetWindowText(UiWindow window, wchar_t* buffer, int size) {
    PlatformCall& c = Record(OP_GET_WINDOW_TEXT, window);
    c.a = (uint64_t)size;
    // As the control does: at most size - 1 characters, always terminated.
    size_t n = recordingPlatform.questionText.size();
    if (n > (size_t)size - 1) n = (size_t)size - 1;
    wmemcpy(buffer, recordingPlatform.questionText.data(), n);
    buffer[n] = L'\0';
    // Logs the text as cut: with size 4, "Hello" is logged as "Hel".
    c.text.assign(buffer, n);
}

void PlatformSetWindowText(UiWindow window, const wchar_t* text) {
    Record(OP_SET_WINDOW_TEXT, window).text = text;
}

void PlatformEnableWindow(UiWindow window, int enable) {
    Record(OP_ENABLE_WINDOW, window).a = (uint64_t)enable;
}

void PlatformSetTimer(UiWindow window, uintptr_t id, unsigned ms) {
    PlatformCall& c = Record(OP_SET_TIMER, window);
    c.a = id;
    c.b = ms;
}

void PlatformKillTimer(UiWindow window, uintptr_t id) { Record(OP_KILL_TIMER, window).a = id; }

// A beep has no window of its own, so it is logged under the main one.
void PlatformMessageBeep(unsigned type) { Record(OP_MESSAGE_BEEP, UI_MAIN_WINDOW).a = type; }

void PlatformInvalidate(UiWindow window, UiRepaint what) {
    Record(OP_INVALIDATE, window).a = (uint64_t)what;
}
