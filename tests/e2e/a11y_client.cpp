// A screen reader's view of the running oracle, from a second process, as
// NVDA takes it: events hooked out of context for the oracle's process, names
// and values read through the accessible tree. Prints what it hears, one line
// each; exits 1 after the first broken expectation it reports, 0 if all held.
//   a11y_client          three rolls (button, typed question, Space), the tree,
//                        and the silence of stray timers and Space in a roll
//   a11y_client faildraw the oracle's draws fail: the error box, and silence
#include <windows.h>
#include <ole2.h>
#include <initguid.h>
#include <oleacc.h>

#include <stdarg.h>

#include "oracle_window.h"

namespace {

// Headline and guidance joined by one space, as SpokenAnswerText builds them while there is
// neither a roll nor a result.
const wchar_t WAITING[] = L"Fate is waiting. Ask a yes-or-no question and let your story unfold.";

// One live region event, with the name read while the event was handled, so it can be compared
// with what the label says later.
struct Heard {
    DWORD event;
    HWND window;
    LONG object, child;
    wchar_t name[256];
};
// Holds live region events only, in order of arrival. Once all 64 slots are taken OnEvent drops
// further ones and the count stays at 64.
Heard heard[64];
int heardCount = 0;
// Events of other kinds: Wine raises focus and creation events of its own.
int otherEvents = 0;
// Counted apart from the rest because the answer label may raise nothing but live region events,
// while other controls are free to.
int otherFromAnswer = 0;
DWORD startTick;
// Windows of the oracle's process. wmain fills them before it sets the hook, since OnEvent
// compares against answer.
HWND oracle, answer, question, roll, sound, history;

// Stamps the line with the time since startTick. Text beyond 511 characters is cut, and a format
// without a newline leaves the line open for OutText to add wide text.
void Line(const char* format, ...) {
    char text[512];
    va_list args;
    va_start(args, format);
    vsnprintf(text, sizeof text, format, args);
    va_end(args);
    char stamp[32];
    snprintf(stamp, sizeof stamp, "%6lu ms  ", (unsigned long)(GetTickCount() - startTick));
    Out(stamp);
    Out(text);
}

// Ends the process on the spot, so code after a Check can rely on its condition.
void Check(bool ok, const char* what) {
    if (ok) return;
    Out("FAIL: ");
    Out(what);
    Out("\n");
    ExitProcess(1);
}

// Copies at most size - 1 characters and terminates the result; a null source gives an empty
// string.
void Copy(wchar_t* to, int size, const wchar_t* from) {
    int i = 0;
    for (; from && from[i] && i < size - 1; ++i) to[i] = from[i];
    to[i] = 0;
}

// Name or value of one accessible item; empty if it has none.
void ReadProperty(IAccessible* acc, VARIANT child, bool value, wchar_t* out, int size) {
    // Stays null if the call fails or the item has no such text; SysFreeString accepts null, so
    // one exit serves all cases.
    BSTR text = NULL;
    out[0] = 0;
    HRESULT hr = value ? acc->get_accValue(child, &text) : acc->get_accName(child, &text);
    if (SUCCEEDED(hr) && text) Copy(out, size, text);
    SysFreeString(text);
}

// The child id that means the object itself, not one of its children.
VARIANT Self() {
    VARIANT v;
    v.vt = VT_I4;
    v.lVal = CHILDID_SELF;
    return v;
}

// Asks for the client object, the part of a window that carries the control's own name. The result
// is empty if the window gives no object.
void NameOfWindow(HWND window, wchar_t* out, int size) {
    IAccessible* acc = NULL;
    out[0] = 0;
    if (FAILED(AccessibleObjectFromWindow(window, (DWORD)OBJID_CLIENT, IID_IAccessible, (void**)&acc)))
        return;
    ReadProperty(acc, Self(), false, out, size);
    acc->Release();
}

// An out-of-context hook calls back on the thread that set it, while that thread takes messages.
// Events are therefore heard only if the waits go through PumpUntil; a plain Sleep would hold them
// back.
void CALLBACK OnEvent(HWINEVENTHOOK, DWORD event, HWND window, LONG object, LONG child, DWORD,
                      DWORD) {
    if (event != EVENT_OBJECT_LIVEREGIONCHANGED) {
        ++otherEvents;
        if (window == answer) ++otherFromAnswer;
        Line("other event 0x%04lX from control %d\n", (unsigned long)event, GetDlgCtrlID(window));
        return;
    }
    if (heardCount == 64) return;
    // The slot is claimed before the calls into the other process, so an event delivered during
    // them takes the next slot and does not overwrite this one.
    Heard& h = heard[heardCount++];
    h.event = event;
    h.window = window;
    h.object = object;
    h.child = child;
    h.name[0] = 0;
    // What a reader speaks: the name of the object the event names.
    IAccessible* acc = NULL;
    VARIANT item;
    VariantInit(&item);
    // The event may name a child within the object: item receives that child's id and must be
    // passed on when the name is read.
    if (SUCCEEDED(AccessibleObjectFromEvent(window, (DWORD)object, (DWORD)child, &acc, &item))) {
        ReadProperty(acc, item, false, h.name, 256);
        acc->Release();
    }
    Line("EVENT_OBJECT_LIVEREGIONCHANGED from control %d: \"", GetDlgCtrlID(window));
    OutText(h.name);
    Out("\"\n");
}

// Dispatches what is queued, tests done, then waits, until done holds (true) or ms have passed
// (false). With a null done it simply runs for the full time.
bool PumpUntil(bool (*done)(), DWORD ms) {
    const DWORD begin = GetTickCount();
    for (;;) {
        MSG m;
        while (PeekMessageW(&m, NULL, 0, 0, PM_REMOVE)) DispatchMessageW(&m);
        if (done && done()) return true;
        // Unsigned subtraction gives the right span even if the tick count wraps to zero in
        // between.
        const DWORD spent = GetTickCount() - begin;
        if (spent >= ms) return false;
        // Wakes early for a message, but after 20 ms at the latest, because a change in the
        // oracle's windows need not send this thread one. With 150 ms asked and 140 spent, it
        // waits 10.
        MsgWaitForMultipleObjects(0, NULL, FALSE, ms - spent < 20 ? ms - spent : 20, QS_ALLINPUT);
    }
}
void Pump(DWORD ms) { PumpUntil(NULL, ms); }

// The button's state shows the roll from outside: StartRoll disables it and the completing tick
// enables it again.
bool Rolling() { return !IsWindowEnabled(roll); }
bool Idle() { return IsWindowEnabled(roll) != FALSE; }

// Sends WM_GETTEXT itself, since GetWindowTextW does not fetch a control's text from another
// process. A hung oracle costs at most 5 seconds and leaves the text empty.
void TextOf(HWND window, wchar_t* out, int size) {
    out[0] = 0;
    SendMessageTimeoutW(window, WM_GETTEXT, size, (LPARAM)out, SMTO_ABORTIFHUNG, 5000, NULL);
}

// The accessible tree of the main window, as a reader walks it: each child's
// control id, name and value. Checks the four controls by their ids.
void ReadTree(const wchar_t* wantQuestion) {
    IAccessible* top = NULL;
    Check(SUCCEEDED(AccessibleObjectFromWindow(oracle, (DWORD)OBJID_CLIENT, IID_IAccessible,
                                               (void**)&top)),
          "no accessible object for the main window");
    wchar_t text[16384];
    ReadProperty(top, Self(), false, text, 256);
    Line("window \"");
    OutText(text);
    Out("\"\n");
    LONG count = 0;
    top->get_accChildCount(&count);
    VARIANT children[16];
    LONG got = 0;
    AccessibleChildren(top, 0, count < 16 ? count : 16, children, &got);
    bool checked[5] = {};
    for (LONG i = 0; i < got; ++i) {
        IAccessible* acc = NULL;
        // A child that comes as an object carries a reference this code owns, released once the
        // IAccessible is obtained. Children given as plain ids are passed over.
        if (children[i].vt == VT_DISPATCH && children[i].pdispVal) {
            children[i].pdispVal->QueryInterface(IID_IAccessible, (void**)&acc);
            children[i].pdispVal->Release();
        }
        if (!acc) continue;
        // Each child comes as its window; a reader speaks the window's client.
        HWND window = NULL;
        WindowFromAccessibleObject(acc, &window);
        acc->Release();
        acc = NULL;
        const int id = GetDlgCtrlID(window);
        wchar_t name[256], value[16384];
        name[0] = value[0] = 0;
        if (SUCCEEDED(AccessibleObjectFromWindow(window, (DWORD)OBJID_CLIENT, IID_IAccessible,
                                                 (void**)&acc))) {
            ReadProperty(acc, Self(), false, name, 256);
            ReadProperty(acc, Self(), true, value, 16384);
            acc->Release();
        }
        Line("  child %ld, control %d: name \"", (long)i, id);
        OutText(name);
        Out("\" value \"");
        OutText(value);
        Out("\"\n");
        if (id == IDC_QUESTION) {
            Check(wcscmp(name, L"Your question (optional)") == 0, "the question box's name");
            Check(wcscmp(value, wantQuestion) == 0, "the question box's value is not its text");
        } else if (id == IDC_ROLL) {
            Check(wcscmp(name, L"Roll the Oracle") == 0, "the roll button's name");
        } else if (id == IDC_SOUND) {
            // Holds because this client does not press the sound button, so the caption is still
            // the starting one.
            Check(wcscmp(name, L"Sound: Off") == 0, "the sound button's name");
        } else if (id == IDC_HISTORY) {
            Check(wcscmp(name, L"Recent rolls - this session") == 0, "the history box's name");
            TextOf(history, text, 16384);
            Check(wcscmp(value, text) == 0, "the history box's value is not its text");
        }
        // The id's distance from IDC_QUESTION is the index, so the ids up to IDC_HISTORY must span
        // no more than five. The loop at the end demands each id in that span.
        if (id >= IDC_QUESTION && id <= IDC_HISTORY) checked[id - IDC_QUESTION] = true;
    }
    top->Release();
    for (int id = IDC_QUESTION; id <= IDC_HISTORY; ++id)
        Check(checked[id - IDC_QUESTION], "a control is missing from the accessible tree");
}

// Its face number and label, from the history's newest line "17 - Yes, and...   |   ...".
void NewestRoll(int* face, wchar_t* label, int size) {
    wchar_t text[16384];
    TextOf(history, text, 16384);
    *face = _wtoi(text);
    const wchar_t* from = wcsstr(text, L" - ");
    const wchar_t* to = wcsstr(text, L"   |   ");
    label[0] = 0;
    if (!from || !to || to < from) return;
    // The 3 skips the " - " itself: in "17 - Yes, and...   |   " the marks start at 2 and 16,
    // which leaves 11 characters, the length of "Yes, and...".
    int n = (int)(to - from - 3);
    if (n >= size) n = size - 1;
    wcsncpy(label, from + 3, n);
    label[n] = 0;
}

// Counts from its call onward: what arrived earlier is in the totals it starts from. The name is
// compared too, as a text could change without raising an event.
void ExpectSilence(const char* what, const wchar_t* name, DWORD ms) {
    const int before = heardCount, others = otherFromAnswer;
    Pump(ms);
    wchar_t now[256];
    NameOfWindow(answer, now, 256);
    char message[160];
    snprintf(message, sizeof message, "%s raised an event", what);
    Check(heardCount == before && otherFromAnswer == others, message);
    snprintf(message, sizeof message, "%s changed the answer's name", what);
    Check(wcscmp(now, name) == 0, message);
    Line("%s: nothing heard\n", what);
}

// One roll, started the way `how` says; Space again while it runs must go unheard.
void RollAndListen(const char* how, bool space) {
    Line("roll by %s\n", how);
    const int before = heardCount;
    if (space) {
        // The low word is a repeat count of 1 and 0x39 is the space bar's scan code; the key-up
        // adds the two top bits, for a key that was down and is now released.
        PostMessageW(oracle, WM_KEYDOWN, VK_SPACE, 0x00390001);
        PostMessageW(oracle, WM_KEYUP, VK_SPACE, (LPARAM)0xC0390001);
    } else {
        // The button's own click: it presses, releases and notifies its parent.
        PostMessageW(roll, BM_CLICK, 0, 0);
    }
    Check(PumpUntil(Rolling, 5000), "the roll did not start");
    wchar_t name[256];
    NameOfWindow(answer, name, 256);
    Line("rolling, the answer's name: \"");
    OutText(name);
    Out("\"\n");
    Check(wcscmp(name, L"Rolling...") == 0, "the answer's name while rolling");
    PostMessageW(oracle, WM_KEYDOWN, VK_SPACE, 0x00390001);
    PostMessageW(oracle, WM_KEYUP, VK_SPACE, (LPARAM)0xC0390001);
    // About three ticks of 45 ms, well inside the 28 ticks (1260 ms) of a roll, so the button must
    // still be disabled afterwards.
    Pump(150);
    Check(Rolling(), "the roll ended within 150 ms");
    Check(heardCount == before, "an event during the roll");
    Line("Space during the roll: nothing heard\n");
    Check(PumpUntil(Idle, 10000), "the roll did not end");
    PumpUntil([] { return heardCount > 0; }, 3000);
    Pump(500);  // time for a second event, had there been one
    Check(heardCount == before + 1, "not exactly one event for the roll");
    // This total is not reset between rolls, so it covers the whole run up to here.
    Check(otherFromAnswer == 0, "an event of another kind from the answer label");
    const Heard& h = heard[before];
    Check(h.window == answer && h.object == OBJID_CLIENT && h.child == CHILDID_SELF,
          "the event is not the answer label's");
    NameOfWindow(answer, name, 256);
    // The text must be in place before the event is raised: otherwise the name heard would still
    // be "Rolling...".
    Check(wcscmp(h.name, name) == 0, "the name heard is not the label's");
    int face = 0;
    wchar_t label[64];
    NewestRoll(&face, label, 64);
    wchar_t expected[128];
    const size_t n = wcslen(label);
    swprintf(expected, 128, L"%ls%ls Face %d of 20. ", label,
             n > 0 && label[n - 1] == L'.' ? L"" : L".", face);
    Line("history's newest line: face %d, \"", face);
    OutText(label);
    Out("\"\n");
    // For "No" on face 2 the start must be "No. Face 2 of 20. ", and the name must be longer than
    // that, so guidance has to follow. An empty history gives face 0 and fails.
    Check(face >= 1 && face <= 20 && wcsncmp(h.name, expected, wcslen(expected)) == 0 &&
              wcslen(h.name) > wcslen(expected),
          "the answer heard is not the history's newest roll");
}

struct BoxSearch {
    DWORD pid;
    HWND box;
};

// Returning FALSE ends the enumeration at the first match. #32770 is the system's dialog class,
// which message boxes use too, so the process id tells the oracle's box from others.
BOOL CALLBACK FindBox(HWND window, LPARAM param) {
    BoxSearch* s = (BoxSearch*)param;
    wchar_t cls[16];
    DWORD pid = 0;
    GetWindowThreadProcessId(window, &pid);
    if (pid == s->pid && IsWindowVisible(window) && GetClassNameW(window, cls, 16) &&
        wcscmp(cls, L"#32770") == 0) {
        s->box = window;
        return FALSE;
    }
    return TRUE;
}

// Global because PumpUntil takes a plain function without an argument; pid must be set before
// BoxShown is first called.
BoxSearch boxSearch;
bool BoxShown() {
    boxSearch.box = NULL;
    EnumWindows(FindBox, (LPARAM)&boxSearch);
    return boxSearch.box != NULL;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    startTick = GetTickCount();
    const bool failDraw = argc > 1 && wcscmp(argv[1], L"faildraw") == 0;
    // Must come before the first accessible call. A single-threaded apartment also relies on this
    // thread taking messages, which PumpUntil does.
    CoInitializeEx(NULL, COINIT_APARTMENTTHREADED);
    oracle = FindOracle();
    Check(oracle != NULL, "no oracle window");
    answer = GetDlgItem(oracle, IDC_ANSWER);
    question = GetDlgItem(oracle, IDC_QUESTION);
    roll = GetDlgItem(oracle, IDC_ROLL);
    sound = GetDlgItem(oracle, IDC_SOUND);
    history = GetDlgItem(oracle, IDC_HISTORY);
    Check(answer && question && roll && sound && history, "a control is missing");
    DWORD pid = 0;
    GetWindowThreadProcessId(oracle, &pid);
    // Every event of the oracle's process, out of context: what NVDA asks for.
    HWINEVENTHOOK hook = SetWinEventHook(EVENT_MIN, EVENT_MAX, NULL, OnEvent, pid, 0,
                                         WINEVENT_OUTOFCONTEXT);
    Check(hook != NULL, "SetWinEventHook failed");

    wchar_t name[256];
    NameOfWindow(answer, name, 256);
    Line("before any roll, the answer's name: \"");
    OutText(name);
    Out("\"\n");
    // Needs an oracle that has not rolled yet, as a finished roll would leave its answer in the
    // label.
    Check(wcscmp(name, WAITING) == 0, "the answer's name before any roll");

    if (failDraw) {
        boxSearch.pid = pid;
        // Posted, because a sent click would not return while the error box is open.
        PostMessageW(roll, BM_CLICK, 0, 0);
        Check(PumpUntil(BoxShown, 5000), "no error box after a failed draw");
        wchar_t title[64];
        TextOf(boxSearch.box, title, 64);
        Line("error box \"");
        OutText(title);
        Out("\"\n");
        // The waiting text must survive: on a failed draw StartRoll returns before it touches the
        // state.
        ExpectSilence("a failed draw, its box open", WAITING, 500);
        PostMessageW(boxSearch.box, WM_COMMAND, IDOK, 0);
        Check(PumpUntil([] { return !BoxShown(); }, 5000), "the box did not close");
        ExpectSilence("a failed draw, its box closed", WAITING, 300);
    } else {
        ReadTree(L"");
        RollAndListen("the button's click", false);
        const wchar_t typed[] = L"Will the bridge hold?";
        // Sent one by one, so the whole question is in the box before the roll's click is posted.
        for (const wchar_t* p = typed; *p; ++p) SendMessageW(question, WM_CHAR, *p, 1);
        RollAndListen("the button's click, with a typed question", false);
        RollAndListen("Space", true);
        // Starting a roll copies the question without clearing the box, so the typed text must
        // still be there.
        ReadTree(typed);
        NameOfWindow(answer, name, 256);
        // Timer 1 is the roll's own and 28 its number of ticks: if OnRollTimer counted them while
        // idle, they would complete a roll and raise an event. Timer 77 is not the roll's.
        for (int i = 0; i < 28; ++i) PostMessageW(oracle, WM_TIMER, 1, 0);
        PostMessageW(oracle, WM_TIMER, 77, 0);
        ExpectSilence("stray timer messages", name, 500);
    }
    UnhookWinEvent(hook);
    Line("ok: %d events heard\n", heardCount);
    CoUninitialize();
    return 0;
}
