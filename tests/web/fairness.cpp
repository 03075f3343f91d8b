// Test module: the core's DrawFace through the page's own platform
// (web/platform.cpp, linked in), counting faces and answers over many draws.
// The page hands in oracle.js's genRandom32 as that platform's gen_random; no
// other import of it is reached.
#include <stdint.h>
#include <wchar.h>

#include "oracle/outcome.h"
#include "oracle/roll.h"
#include "tests/support/fairness.h"

namespace {

int32_t faceCounts[FACE_COUNT];
int32_t answerCounts[7];

}  // namespace

// Draws n faces; returns how many were drawn (fewer if the generator failed
// or a face fell outside 0 to FACE_COUNT - 1).
extern "C" __attribute__((export_name("drawFaces"))) int32_t DrawFaces(int32_t n) {
    for (int32_t i = 0; i < n; ++i) {
        int32_t face = -1;
        if (!DrawFace(&face) || face < 0 || face >= FACE_COUNT) return i;
        faceCounts[face]++;
        int k = AnswerOf(face);
        if (k < 0) return i;
        answerCounts[k]++;
    }
    return n;
}

// The die's faces, as the core counts them.
extern "C" __attribute__((export_name("faces"))) int32_t Faces() { return FACE_COUNT; }

extern "C" __attribute__((export_name("faceCount"))) int32_t FaceCount(int32_t face) {
    return faceCounts[face];
}

extern "C" __attribute__((export_name("answerCount"))) int32_t AnswerCount(int32_t answer) {
    return answerCounts[answer];
}

extern "C" __attribute__((export_name("facesOfAnswer"))) int32_t FacesOfAnswer(int32_t answer) {
    int32_t n = 0;
    for (int32_t f = 0; f < FACE_COUNT; ++f) n += AnswerOf(f) == answer ? 1 : 0;
    return n;
}

// The statistics of the draws so far: the faces against an even die, the
// answers against their tabled shares.
extern "C" __attribute__((export_name("faceChiSquare"))) double FaceChiSquare() {
    long long observed[FACE_COUNT];
    double expected[FACE_COUNT];
    long long total = 0;
    for (int f = 0; f < FACE_COUNT; ++f) total += observed[f] = faceCounts[f];
    for (int f = 0; f < FACE_COUNT; ++f) expected[f] = (double)total / FACE_COUNT;
    return ChiSquare(observed, expected, FACE_COUNT);
}

extern "C" __attribute__((export_name("answerChiSquare"))) double AnswerChiSquare() {
    long long observed[7];
    double expected[7];
    long long total = 0;
    for (int k = 0; k < 7; ++k) total += observed[k] = answerCounts[k];
    for (int k = 0; k < 7; ++k) expected[k] = (double)total * kFacesPerAnswer[k] / FACE_COUNT;
    return ChiSquare(observed, expected, 7);
}

extern "C" __attribute__((export_name("chiSquareP"))) double ChiSquarePExport(double statistic,
                                                                             int32_t degrees) {
    return ChiSquareP(statistic, degrees);
}
