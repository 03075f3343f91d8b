// The twenty answers and the three texts of the answer area.
#pragma once
#include <stdint.h>
#include <wchar.h>

struct OracleState;

// Faces of the die, known inside by index 0 to FACE_COUNT - 1.
const int32_t FACE_COUNT = 20;

// What a face answers: its label, and the sentence of guidance it shows.
struct Outcome {
    const wchar_t* label;
    const wchar_t* guidance;
};

// The answer of every face, by face index.
extern const Outcome kOutcomes[FACE_COUNT];

const int FACE_LINE_CHARS = 40;

const wchar_t* HeadlineText(const OracleState& state);
// Formats the face line into buffer (FACE_LINE_CHARS wide characters) on every
// call; returns either it or the waiting text.
const wchar_t* FaceLineText(const OracleState& state, wchar_t* buffer);
const wchar_t* GuidanceText(const OracleState& state);

// The answer as a screen reader speaks it: the waiting headline and guidance,
// "Rolling...", or the label, the face ("Face 17 of 20.", never a slash) and
// the guidance. Formats into buffer (SPOKEN_ANSWER_CHARS wide characters) and
// returns it.
const int SPOKEN_ANSWER_CHARS = 160;
const wchar_t* SpokenAnswerText(const OracleState& state, wchar_t* buffer);
