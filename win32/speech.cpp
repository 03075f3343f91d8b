// What a screen reader hears, and nothing that paints or rolls.
// Labels that never paint, laid over the painted answer and captions. The
// answer's label speaks each finished roll as a live region; the two captions
// name the edit boxes that follow them.
#include <windows.h>
#include <ole2.h>
#include <initguid.h>
#include <oleacc.h>

#include "oracle/outcome.h"
#include "oracle/roll.h"
#include "ui/layout.h"
#include "ui/ui_resources.h"
#include "win32/shell.h"

namespace {

// UI Automation's live setting: Windows' headers for MinGW lack it.
DEFINE_GUID(LIVE_SETTING_PROPERTY, 0xc12bcd8e, 0x2a8e, 0x4950, 0x8a, 0xe7, 0x36, 0x25, 0x11, 0x1d,
            0x58, 0xeb);
const LONG LIVE_SETTING_POLITE = 1;

// Owner-drawn, and the parent leaves WM_DRAWITEM unanswered: the label puts
// no pixel on the frame. No SS_NOTIFY: clicks fall through to the window.
const DWORD SILENT_LABEL_STYLE = WS_CHILD | WS_VISIBLE | SS_OWNERDRAW;

HWND MakeSilentLabel(HWND parent, const wchar_t* text, int id) {
    return CreateWindowExW(0, L"STATIC", text, SILENT_LABEL_STYLE, 0, 0, 0, 0, parent,
                           (HMENU)(INT_PTR)id, NULL, NULL);
}

// Narrator reads a Win32 live region only once it is marked so. Where the
// service is missing or refuses (Wine: E_NOTIMPL) the event still goes out.
void MarkPolite(HWND label) {
    IAccPropServices* services = NULL;
    if (FAILED(CoCreateInstance(CLSID_AccPropServices, NULL, CLSCTX_INPROC_SERVER,
                                IID_IAccPropServices, (void**)&services)))
        return;
    VARIANT polite;
    polite.vt = VT_I4;
    polite.lVal = LIVE_SETTING_POLITE;
    services->SetHwndProp(label, (DWORD)OBJID_CLIENT, CHILDID_SELF, LIVE_SETTING_PROPERTY, polite);
    services->Release();
}

void MoveOver(HWND label, const GfxRect& r) {
    MoveWindow(label, r.left, r.top, r.right - r.left, r.bottom - r.top, TRUE);
}

}  // namespace

HWND MakeQuestionCaption(HWND parent) {
    return MakeSilentLabel(parent, QUESTION_BOX_NAME, IDC_QUESTION_CAPTION);
}

HWND MakeHistoryCaption(HWND parent) {
    return MakeSilentLabel(parent, HISTORY_BOX_NAME, IDC_HISTORY_CAPTION);
}

HWND MakeAnswerLabel(HWND parent) {
    wchar_t spoken[SPOKEN_ANSWER_CHARS];
    const HWND label = MakeSilentLabel(parent, SpokenAnswerText(oracleState, spoken), IDC_ANSWER);
    MarkPolite(label);
    return label;
}

void LayoutSilentLabels(const FrameLayout& layout) {
    const GfxRect answer = {layout.headline.rect.left, layout.headline.rect.top,
                            layout.headline.rect.right > layout.guidance.rect.right
                                ? layout.headline.rect.right
                                : layout.guidance.rect.right,
                            layout.guidance.rect.bottom};
    MoveOver(answerLabel, answer);
    MoveOver(questionCaption, layout.questionCaption.rect);
    MoveOver(historyCaption, layout.historyCaption.rect);
}

void ShowSpokenAnswer() {
    wchar_t spoken[SPOKEN_ANSWER_CHARS];
    SetWindowTextW(answerLabel, SpokenAnswerText(oracleState, spoken));
}

void AnnounceSpokenAnswer() {
    ShowSpokenAnswer();
    NotifyWinEvent(EVENT_OBJECT_LIVEREGIONCHANGED, answerLabel, OBJID_CLIENT, CHILDID_SELF);
}
