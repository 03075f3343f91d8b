/*
 * Turns the roll state into words: a face index picks its entry from one table, and each text
 * function chooses between rolling, waiting and answer by the state's flags. The rolling flag has
 * to win over hasResult, because a later roll stores its new face while hasResult is still 1, and
 * the answer would show before the die stops. Neither the state nor the table is changed here.
 */
#include "oracle/outcome.h"

#include <wchar.h>

#include "oracle/roll.h"

namespace {

// The seven answers; the table below gives each face one of them.
constexpr Outcome NO_AND = {L"No, and...", L"No - and another obstacle or consequence appears."};
constexpr Outcome NO = {L"No", L"The answer is no. Let that redirect your story."};
constexpr Outcome MAYBE_BUT = {L"Maybe, but...",
                               L"Uncertainty remains, with a complication to consider."};
constexpr Outcome MAYBE = {L"Maybe", L"Seek another clue, or let events unfold."};
constexpr Outcome YES_BUT = {L"Yes, but...", L"Yes - but a cost or complication comes with it."};
constexpr Outcome YES = {L"Yes", L"The answer is yes. Move your story forward."};
constexpr Outcome YES_AND = {L"Yes, and...", L"Yes - and an extra opportunity opens up."};

}  // namespace

// Position is meaning: an entry's place is the face index, one less than the number shown. The
// list must stay at FACE_COUNT entries, since a missing one would be filled with null texts.
const Outcome kOutcomes[FACE_COUNT] = {
    NO_AND,                                          // 0
    NO,      NO,    NO, NO, NO, NO, NO,              // 1 to 7
    MAYBE_BUT,                                       // 8
    MAYBE,   MAYBE,                                  // 9, 10
    YES_BUT,                                         // 11
    YES,     YES,   YES, YES,                        // 12 to 15
    YES_AND, YES_AND, YES_AND, YES_AND,              // 16 to 19
};

const wchar_t* HeadlineText(const OracleState& state) {
    if (state.rolling) return L"Rolling...";
    if (state.hasResult) return kOutcomes[state.face].label;
    return L"Fate is waiting.";
}

const wchar_t* FaceLineText(const OracleState& state, wchar_t* buffer) {
    // Index 0 reads "FACE 1 / 20" and index 19 "FACE 20 / 20".
    swprintf(buffer, FACE_LINE_CHARS, L"FACE %d / %d", state.face + 1, FACE_COUNT);
    if (state.hasResult && !state.rolling) return buffer;
    return L"ASK. ROLL. IMAGINE.";
}

const wchar_t* GuidanceText(const OracleState& state) {
    if (state.rolling) return L"The mill is turning...";
    if (!state.hasResult) return L"Ask a yes-or-no question and let your story unfold.";
    return kOutcomes[state.face].guidance;
}

const wchar_t* SpokenAnswerText(const OracleState& state, wchar_t* buffer) {
    if (state.rolling) {
        swprintf(buffer, SPOKEN_ANSWER_CHARS, L"%ls", HeadlineText(state));
    } else if (!state.hasResult) {
        swprintf(buffer, SPOKEN_ANSWER_CHARS, L"%ls %ls", HeadlineText(state), GuidanceText(state));
    } else {
        // A bare label ("No") ends its sentence, or it would run into the face.
        const Outcome& outcome = kOutcomes[state.face];
        const size_t n = wcslen(outcome.label);
        // "No" at index 1 gives "No. Face 2 of 20.", while "Yes, and..." already ends in a dot and
        // gets no second one.
        const wchar_t* stop = n > 0 && outcome.label[n - 1] == L'.' ? L"" : L".";
        swprintf(buffer, SPOKEN_ANSWER_CHARS, L"%ls%ls Face %d of %d. %ls", outcome.label, stop,
                 state.face + 1, FACE_COUNT, outcome.guidance);
    }
    return buffer;
}
