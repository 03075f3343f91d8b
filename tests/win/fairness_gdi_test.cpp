// A million faces through the real draw (BCryptGenRandom and the rejection rule),
// counted per face and per answer and held against an even die.
//
// What this can and cannot see: a draw stuck on some faces, a wrong modulus or a
// broken generator shows at once. The bias that the rejection rule removes (the
// 16 highest of 2^32 values favouring faces 1 to 16 by one part in 214748364)
// does not: it moves each count by about 0.0002 in a million. So a rejection
// bound off by one (4294967280 accepted, or 4294967279 refused), or no
// rejection at all, passes here; the value table of RollCycle.DrawnValuesAndRejection
// (tests/native/roll_test.cpp) catches each of these, and the soak test's
// rejected draws (tests/native/soak_test.cpp) an accepted 4294967280.
#include <windows.h>

#include <gtest/gtest.h>

#include <math.h>
#include <stdint.h>
#include <stdio.h>
#include <wchar.h>

#include <string>
#include <vector>

#include "oracle/outcome.h"
#include "oracle/platform.h"
#include "oracle/roll.h"
#include "tests/support/fairness.h"

namespace {

const int DRAWS = 1000000;
// A fair draw falls below this once in a million runs.
const double P_FLOOR = 1e-6;

std::string Narrow(const wchar_t* s) {
    std::string out;
    for (; *s; ++s) out += (char)*s;
    return out;
}

}  // namespace

// The p-value code against tabled quantiles of the chi-square distribution, and
// against the closed form exp(-x / 2) of two degrees of freedom, on both branches.
TEST(Fairness, ChiSquareTailMatchesTables) {
    EXPECT_NEAR(0.05, ChiSquareP(30.1435, 19), 2e-5);
    EXPECT_NEAR(0.01, ChiSquareP(36.1909, 19), 2e-5);
    EXPECT_NEAR(0.50, ChiSquareP(18.3377, 19), 2e-5);
    EXPECT_NEAR(0.95, ChiSquareP(10.1170, 19), 2e-5);
    EXPECT_NEAR(0.05, ChiSquareP(12.5916, 6), 2e-5);
    EXPECT_NEAR(0.99, ChiSquareP(0.8721, 6), 2e-5);
    for (double x : {0.5, 3.0, 10.0, 27.631, 60.0}) {
        EXPECT_NEAR(1.0, ChiSquareP(x, 2) / exp(-x / 2), 1e-9) << x;
    }
    EXPECT_LT(ChiSquareP(120.0, 19), 1e-15);
}

// The program's own call of the system's generator, as it stands: each call
// succeeds and fills all 32 bits. A wrong argument fails here at the first
// call, with the status it returned.
TEST(Fairness, TheSystemsGeneratorAnswersTheProgramsCall) {
    uint32_t all = 0, none = 0xFFFFFFFFu, first = 0;
    bool differ = false;
    for (int i = 0; i < 64; ++i) {
        uint32_t v = 0xA5A5A5A5u;
        const long status = PlatformGenRandom(&v);
        ASSERT_EQ(0, status) << "BCryptGenRandom returned 0x" << std::hex << (unsigned long)status
                             << " for call " << std::dec << i;
        if (i == 0) first = v;
        differ = differ || v != first;
        all |= v;
        none &= v;
    }
    EXPECT_TRUE(differ) << "64 draws all 0x" << std::hex << first;
    EXPECT_EQ(0xFFFFFFFFu, all) << "bits never set in 64 draws";
    EXPECT_EQ(0u, none) << "bits set in every one of 64 draws";
}

TEST(Fairness, MillionDrawsFromTheSecureSourceLookEven) {
    // The shares themselves are OutcomeTable.AnswerSharesAndAsciiTexts'; the
    // counts below need every face in one of the seven answers, as tabled here.
    int facesOf[7] = {0};
    for (int f = 0; f < FACE_COUNT; ++f) {
        ASSERT_GE(AnswerOf(f), 0) << "face " << f + 1;
        facesOf[AnswerOf(f)]++;
    }
    for (int k = 0; k < 7; ++k) ASSERT_EQ(kFacesPerAnswer[k], facesOf[k]) << Narrow(kAnswers[k]);
    std::vector<long long> perFace(FACE_COUNT, 0), perAnswer(7, 0);
    for (int i = 0; i < DRAWS; ++i) {
        int32_t face = -1;
        ASSERT_EQ(1, DrawFace(&face)) << "draw " << i;
        ASSERT_TRUE(face >= 0 && face < FACE_COUNT) << face;
        perFace[(size_t)face]++;
    }
    for (int f = 0; f < FACE_COUNT; ++f) perAnswer[(size_t)AnswerOf(f)] += perFace[(size_t)f];

    const std::vector<double> evenFaces(FACE_COUNT, DRAWS / (double)FACE_COUNT);
    std::vector<double> answerShare;
    for (int k = 0; k < 7; ++k) answerShare.push_back(DRAWS * kFacesPerAnswer[k] / (double)FACE_COUNT);
    const double faceStatistic = ChiSquare(perFace.data(), evenFaces.data(), perFace.size());
    const double faceP = ChiSquareP(faceStatistic, FACE_COUNT - 1);
    const double answerStatistic = ChiSquare(perAnswer.data(), answerShare.data(), perAnswer.size());
    const double answerP = ChiSquareP(answerStatistic, 6);

    printf("fairness: %d draws through BCryptGenRandom\n", DRAWS);
    printf("fairness: faces   chi-square %.2f, %d degrees of freedom, p = %.3f\n", faceStatistic,
           FACE_COUNT - 1, faceP);
    printf("fairness: answers chi-square %.2f, 6 degrees of freedom, p = %.3f\n", answerStatistic,
           answerP);
    for (int k = 0; k < 7; ++k) {
        printf("fairness: %-13s %7lld  %6.3f %%  (expected %d in %d = %6.3f %%)\n",
               Narrow(kAnswers[k]).c_str(), perAnswer[(size_t)k],
               100.0 * (double)perAnswer[(size_t)k] / DRAWS, kFacesPerAnswer[k], FACE_COUNT,
               100.0 * kFacesPerAnswer[k] / FACE_COUNT);
    }
    long long least = perFace[0], most = perFace[0];
    for (long long c : perFace) least = c < least ? c : least, most = c > most ? c : most;
    printf("fairness: faces drawn between %lld and %lld times (expected %d)\n", least, most,
           DRAWS / FACE_COUNT);

    EXPECT_GT(faceP, P_FLOOR) << "chi-square " << faceStatistic;
    EXPECT_GT(answerP, P_FLOOR) << "chi-square " << answerStatistic;
}
