#include "oracle/outcome.h"

#include <wchar.h>

#include "oracle/roll.h"

const wchar_t* const kOutcomeLabels[20] = {
    L"No, and...", L"No",    L"No",          L"No",  L"No",  L"No",          L"No",
    L"No",         L"Maybe, but...", L"Maybe", L"Maybe", L"Yes, but...", L"Yes", L"Yes",
    L"Yes",        L"Yes",   L"Yes, and...", L"Yes, and...", L"Yes, and...", L"Yes, and...",
};

const wchar_t* HeadlineText(const OracleState& state) {
    if (state.rolling) return L"Rolling...";
    if (state.hasResult) return kOutcomeLabels[state.face];
    return L"Fate is waiting.";
}

const wchar_t* FaceLineText(const OracleState& state, wchar_t* buffer) {
    swprintf(buffer, FACE_LINE_CHARS, L"FACE %d / 20", state.face + 1);
    if (state.hasResult && !state.rolling) return buffer;
    return L"ASK. ROLL. IMAGINE.";
}

const wchar_t* GuidanceText(const OracleState& state) {
    if (state.rolling) return L"The mill is turning...";
    if (!state.hasResult) return L"Ask a yes-or-no question and let your story unfold.";
    int face = state.face;
    if (face == 0) return L"No - and another obstacle or consequence appears.";
    if (face <= 7) return L"The answer is no. Let that redirect your story.";
    if (face == 8) return L"Uncertainty remains, with a complication to consider.";
    if (face <= 10) return L"Seek another clue, or let events unfold.";
    if (face == 11) return L"Yes - but a cost or complication comes with it.";
    if (face <= 15) return L"The answer is yes. Move your story forward.";
    return L"Yes - and an extra opportunity opens up.";
}
