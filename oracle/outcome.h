// The twenty answers and the three texts of the answer area.
#pragma once
#include <wchar.h>

struct OracleState;

extern const wchar_t* const kOutcomeLabels[20];

const int FACE_LINE_CHARS = 40;

const wchar_t* HeadlineText(const OracleState& state);
// Formats the face line into buffer (FACE_LINE_CHARS wide characters) on every
// call; returns either it or the waiting text.
const wchar_t* FaceLineText(const OracleState& state, wchar_t* buffer);
const wchar_t* GuidanceText(const OracleState& state);
