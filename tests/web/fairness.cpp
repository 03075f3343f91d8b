// Test module: the core's DrawFace with the browser's generator behind it,
// counting faces and answers over many draws. The page hands in oracle.js's
// genRandom32 as the import below.
#include <stdint.h>
#include <wchar.h>

#include "oracle/outcome.h"
#include "oracle/platform.h"
#include "oracle/roll.h"
#include "tests/support/fairness.h"

extern "C" __attribute__((import_module("env"), import_name("genRandom32")))
int32_t GenRandom32(uint32_t* value);

long PlatformGenRandom(uint32_t* value) { return GenRandom32(value); }

// The rest of the platform is never reached by DrawFace.
extern const wchar_t DRAW_FAILURE_TEXT[] = L"The browser could not generate a random roll.";
void PlatformMessageBox(UiWindow, const wchar_t*, const wchar_t*, unsigned) {}
void PlatformGetWindowText(UiWindow, wchar_t* buffer, int size) { if (size > 0) buffer[0] = 0; }
void PlatformSetWindowText(UiWindow, const wchar_t*) {}
void PlatformEnableWindow(UiWindow, int) {}
void PlatformSetTimer(UiWindow, uintptr_t, unsigned) {}
void PlatformKillTimer(UiWindow, uintptr_t) {}
void PlatformMessageBeep(unsigned) {}
void PlatformInvalidate(UiWindow) {}

namespace {

int32_t faceCounts[20];
int32_t answerCounts[7];

}  // namespace

// Draws n faces; returns how many were drawn (fewer if the generator failed
// or a face fell outside 0..19).
extern "C" __attribute__((export_name("drawFaces"))) int32_t DrawFaces(int32_t n) {
    for (int32_t i = 0; i < n; ++i) {
        int32_t face = -1;
        if (!DrawFace(&face) || face < 0 || face > 19) return i;
        faceCounts[face]++;
        int k = AnswerOf(face);
        if (k < 0) return i;
        answerCounts[k]++;
    }
    return n;
}

extern "C" __attribute__((export_name("faceCount"))) int32_t FaceCount(int32_t face) {
    return faceCounts[face];
}

extern "C" __attribute__((export_name("answerCount"))) int32_t AnswerCount(int32_t answer) {
    return answerCounts[answer];
}

extern "C" __attribute__((export_name("facesOfAnswer"))) int32_t FacesOfAnswer(int32_t answer) {
    int32_t n = 0;
    for (int32_t f = 0; f < 20; ++f) n += AnswerOf(f) == answer ? 1 : 0;
    return n;
}

// The statistics of the draws so far: the faces against an even die, the
// answers against their tabled shares.
extern "C" __attribute__((export_name("faceChiSquare"))) double FaceChiSquare() {
    long long observed[20];
    double expected[20];
    long long total = 0;
    for (int f = 0; f < 20; ++f) total += observed[f] = faceCounts[f];
    for (int f = 0; f < 20; ++f) expected[f] = (double)total / 20.0;
    return ChiSquare(observed, expected, 20);
}

extern "C" __attribute__((export_name("answerChiSquare"))) double AnswerChiSquare() {
    long long observed[7];
    double expected[7];
    long long total = 0;
    for (int k = 0; k < 7; ++k) total += observed[k] = answerCounts[k];
    for (int k = 0; k < 7; ++k) expected[k] = (double)total * kFacesPerAnswer[k] / 20.0;
    return ChiSquare(observed, expected, 7);
}

extern "C" __attribute__((export_name("chiSquareP"))) double ChiSquarePExport(double statistic,
                                                                             int32_t degrees) {
    return ChiSquareP(statistic, degrees);
}
