/*
 * Pins the wording a player sees and hears for a given OracleState. A hand-written table of all
 * faces is compared with kOutcomes and with the headline, face line, guidance and spoken answer
 * functions. The same table then supplies the expected spoken sentences, so a change of label or
 * guidance has to be made here as well. The states are built directly, without running a roll.
 */
#include <gtest/gtest.h>

#include <string>

#include "oracle/outcome.h"
#include "oracle/roll.h"

namespace {

struct FaceRow {
    int face;
    const wchar_t* label;
    const wchar_t* guidance;
};

// Guidance is shared by a group of faces with the same label, so each text is written once and the
// rows refer to it.
const wchar_t* const NO_AND = L"No - and another obstacle or consequence appears.";
const wchar_t* const NO = L"The answer is no. Let that redirect your story.";
const wchar_t* const MAYBE_BUT = L"Uncertainty remains, with a complication to consider.";
const wchar_t* const MAYBE = L"Seek another clue, or let events unfold.";
const wchar_t* const YES_BUT = L"Yes - but a cost or complication comes with it.";
const wchar_t* const YES = L"The answer is yes. Move your story forward.";
const wchar_t* const YES_AND = L"Yes - and an extra opportunity opens up.";

// Row order matches the face number. The group edges are the rows to watch: 0 to 1, 7 to 8, 8 to
// 9, 10 to 11, 11 to 12 and 15 to 16.
const FaceRow kTable[FACE_COUNT] = {
    {0, L"No, and...", NO_AND},     {1, L"No", NO},        {2, L"No", NO},
    {3, L"No", NO},                 {4, L"No", NO},        {5, L"No", NO},
    {6, L"No", NO},                 {7, L"No", NO},        {8, L"Maybe, but...", MAYBE_BUT},
    {9, L"Maybe", MAYBE},           {10, L"Maybe", MAYBE}, {11, L"Yes, but...", YES_BUT},
    {12, L"Yes", YES},              {13, L"Yes", YES},     {14, L"Yes", YES},
    {15, L"Yes", YES},              {16, L"Yes, and...", YES_AND},
    {17, L"Yes, and...", YES_AND},  {18, L"Yes, and...", YES_AND},
    {19, L"Yes, and...", YES_AND},
};

// Faces are stored from 0 and shown from 1, so face 19 gives "FACE 20 / 20".
std::wstring Face(int face) { return L"FACE " + std::to_wstring(face + 1) + L" / 20"; }

}  // namespace

// Every face shows its own label, its group's guidance and its number, once a
// result is shown; the table holds every boundary between the guidance groups.
TEST(OutcomeTable, EveryFaceShowsItsLabelGuidanceAndNumber) {
    for (const FaceRow& row : kTable) {
        SCOPED_TRACE(row.face);
        // Not rolling, with a result held: the combination that lets the face's own texts through.
        OracleState s{row.face, 0, 1, 0, 28};
        wchar_t line[FACE_LINE_CHARS];
        EXPECT_STREQ(row.label, kOutcomes[row.face].label);
        EXPECT_STREQ(row.label, HeadlineText(s));
        EXPECT_EQ(Face(row.face), FaceLineText(s, line));
        // Compares pointers, not text: with a result shown, the function returns the caller's own
        // buffer.
        EXPECT_EQ(line, FaceLineText(s, line));
        EXPECT_STREQ(row.guidance, GuidanceText(s));
    }
}

// The seven answers over twenty faces: 1, 7, 1, 2, 1, 4, 4, all plain ASCII.
TEST(OutcomeTable, AnswerSharesAndAsciiTexts) {
    const wchar_t* answers[7] = {L"No, and...", L"No",  L"Maybe, but...", L"Maybe",
                                 L"Yes, but...", L"Yes", L"Yes, and..."};
    // The shares add up to 20, so with twenty faces no label can fall outside the seven answers.
    int expected[7] = {1, 7, 1, 2, 1, 4, 4};
    for (int a = 0; a < 7; ++a) {
        int n = 0;
        // Wrapped in std::wstring so that == compares characters rather than addresses; each match
        // adds one.
        for (int f = 0; f < FACE_COUNT; ++f) n += std::wstring(kOutcomes[f].label) == answers[a];
        EXPECT_EQ(expected[a], n) << a;
    }
    for (int f = 0; f < FACE_COUNT; ++f) {
        // A single-character ellipsis (U+2026) in place of three dots would fail here.
        for (const wchar_t* p = kOutcomes[f].label; *p; ++p) EXPECT_LT(*p, 0x80) << f;
    }
}

struct DisplayCase {
    const char* name;
    OracleState state;
    const wchar_t* headline;
    const wchar_t* faceLine;  // null: the formatted face line
    const wchar_t* guidance;
};

TEST(OutcomeTexts, ThreeDisplayStates) {
    // Rolling wins over a held result: state {19, 1, 1, 0, 27} still reads "Rolling..." and shows
    // nothing of face 20. The last row has its fourth field set to 1, where the table test uses 0,
    // and the result texts stay the same.
    const DisplayCase cases[] = {
        {"waiting at start", {START_FACE, 0, 0, 0, 0}, L"Fate is waiting.", L"ASK. ROLL. IMAGINE.",
         L"Ask a yes-or-no question and let your story unfold."},
        {"first roll", {3, 1, 0, 0, 5}, L"Rolling...", L"ASK. ROLL. IMAGINE.",
         L"The mill is turning..."},
        {"later roll hides the old result", {19, 1, 1, 0, 27}, L"Rolling...",
         L"ASK. ROLL. IMAGINE.", L"The mill is turning..."},
        {"result of face 19", {19, 0, 1, 1, 28}, L"Yes, and...", L"FACE 20 / 20", YES_AND},
    };
    for (const DisplayCase& c : cases) {
        SCOPED_TRACE(c.name);
        wchar_t line[FACE_LINE_CHARS];
        EXPECT_STREQ(c.headline, HeadlineText(c.state));
        // The returned text and the buffer can differ. For {3, 1, 0, 0, 5} the function returns
        // "ASK. ROLL. IMAGINE." while the buffer holds "FACE 4 / 20".
        EXPECT_STREQ(c.faceLine, FaceLineText(c.state, line));
        EXPECT_STREQ(c.guidance, GuidanceText(c.state));
        // The face line is formatted every time, shown or not.
        EXPECT_EQ(Face(c.state.face), line);
    }
}

// What a screen reader speaks, for every face and the three states: the face
// as words, never the painted slash, and a bare label closed with a full stop.
TEST(SpokenAnswer, EveryFaceAndTheThreeStates) {
    struct SpokenLabel {
        const wchar_t* label;
        const wchar_t* spoken;
    };
    // Only the three bare labels gain a full stop; the other four already end in dots.
    const SpokenLabel kSpoken[] = {
        {L"No, and...", L"No, and..."}, {L"No", L"No."},       {L"Maybe, but...", L"Maybe, but..."},
        {L"Maybe", L"Maybe."},          {L"Yes, but...", L"Yes, but..."}, {L"Yes", L"Yes."},
        {L"Yes, and...", L"Yes, and..."},
    };
    for (const FaceRow& row : kTable) {
        SCOPED_TRACE(row.face);
        std::wstring label;
        for (const SpokenLabel& s : kSpoken)
            if (std::wstring(s.label) == row.label) label = s.spoken;
        // Stops the test if a table label has no spoken form, as the expected sentence would
        // otherwise start with a blank.
        ASSERT_FALSE(label.empty());
        // Face 8, for example, gives "Maybe, but... Face 9 of 20. Uncertainty remains, with a
        // complication to consider."
        const std::wstring want =
            label + L" Face " + std::to_wstring(row.face + 1) + L" of 20. " + row.guidance;
        wchar_t buffer[SPOKEN_ANSWER_CHARS];
        const OracleState result = {row.face, 0, 1, 0, 28};
        // Pointer comparison again: the sentence is built in the caller's buffer, which the next
        // two checks read.
        EXPECT_EQ(buffer, SpokenAnswerText(result, buffer));
        EXPECT_EQ(want, buffer);
        EXPECT_EQ(std::wstring::npos, std::wstring(buffer).find(L'/'));
        // While this face is being rolled nothing of it is spoken, first roll or later.
        for (int hasResult : {0, 1}) {
            const OracleState rolling = {row.face, 1, hasResult, 0, 9};
            // Checks the returned text, not the buffer, which held this face's full answer a
            // moment ago.
            EXPECT_EQ(std::wstring(L"Rolling..."), SpokenAnswerText(rolling, buffer));
        }
    }
    wchar_t buffer[SPOKEN_ANSWER_CHARS];
    // With no result yet, face 15 must not show up in the sentence, neither as a number nor as its
    // "Yes".
    const OracleState waiting = {15, 0, 0, 0, 0};
    EXPECT_EQ(std::wstring(L"Fate is waiting. Ask a yes-or-no question and let your story unfold."),
              SpokenAnswerText(waiting, buffer));
    // The example of the answer a user hears for face 17.
    const OracleState seventeen = {16, 0, 1, 0, 28};
    EXPECT_EQ(std::wstring(L"Yes, and... Face 17 of 20. Yes - and an extra opportunity opens up."),
              SpokenAnswerText(seventeen, buffer));
}
