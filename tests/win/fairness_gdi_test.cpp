// A million faces through the real draw (BCryptGenRandom and the rejection rule),
// counted per face and per answer and held against an even die.
//
// What this can and cannot see: a draw stuck on some faces, a wrong modulus or a
// broken generator shows at once. The bias that the rejection rule removes (the
// 16 highest of 2^32 values favouring faces 1 to 16 by one part in 214748364)
// does not: it moves each count by about 0.0002 in a million. The rule itself is
// checked value by value in tests/native/roll_test.cpp.
#include <windows.h>

#include <gtest/gtest.h>

#include <math.h>
#include <stdint.h>
#include <stdio.h>
#include <wchar.h>

#include <string>
#include <vector>

#include "oracle/outcome.h"
#include "oracle/roll.h"

namespace {

const int DRAWS = 1000000;
// A fair draw falls below this once in a million runs.
const double P_FLOOR = 1e-6;

// Q(a, x), the upper regularised incomplete gamma function: a series below
// a + 1, a continued fraction (modified Lentz) above.
double UpperGammaQ(double a, double x) {
    if (x <= 0) return 1.0;
    const double logPrefix = a * log(x) - x - lgamma(a);
    if (x < a + 1) {
        double term = 1.0 / a, sum = term;
        for (int n = 1; n < 1000 && fabs(term) > fabs(sum) * 1e-15; ++n) {
            term *= x / (a + n);
            sum += term;
        }
        return 1.0 - sum * exp(logPrefix);
    }
    const double tiny = 1e-300;
    double b = x + 1 - a, c = 1 / tiny, d = 1 / b, h = d;
    for (int i = 1; i < 1000; ++i) {
        const double an = -i * (i - a);
        b += 2;
        d = an * d + b;
        if (fabs(d) < tiny) d = tiny;
        c = b + an / c;
        if (fabs(c) < tiny) c = tiny;
        d = 1 / d;
        const double step = d * c;
        h *= step;
        if (fabs(step - 1) < 1e-15) break;
    }
    return exp(logPrefix) * h;
}

// The chance that a fair source gives a statistic at least this large.
double ChiSquareP(double statistic, int degreesOfFreedom) {
    return UpperGammaQ(degreesOfFreedom / 2.0, statistic / 2.0);
}

double ChiSquare(const std::vector<long long>& observed, const std::vector<double>& expected) {
    double sum = 0;
    for (size_t i = 0; i < observed.size(); ++i) {
        const double d = (double)observed[i] - expected[i];
        sum += d * d / expected[i];
    }
    return sum;
}

// The seven answers from "No, and..." to "Yes, and...", and how many faces give each.
const wchar_t* const kAnswers[7] = {L"No, and...", L"No",  L"Maybe, but...", L"Maybe",
                                    L"Yes, but...", L"Yes", L"Yes, and..."};
const int kFacesPerAnswer[7] = {1, 7, 1, 2, 1, 4, 4};

int AnswerOf(int face) {
    for (int k = 0; k < 7; ++k) {
        if (wcscmp(kOutcomeLabels[face], kAnswers[k]) == 0) return k;
    }
    return -1;
}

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

TEST(Fairness, MillionDrawsFromTheSecureSourceLookEven) {
    // The shares themselves are OutcomeTable.AnswerSharesAndAsciiTexts'; the
    // counts below need every face in one of the seven answers, as tabled here.
    int facesOf[7] = {0};
    for (int f = 0; f < 20; ++f) {
        ASSERT_GE(AnswerOf(f), 0) << "face " << f + 1;
        facesOf[AnswerOf(f)]++;
    }
    for (int k = 0; k < 7; ++k) ASSERT_EQ(kFacesPerAnswer[k], facesOf[k]) << Narrow(kAnswers[k]);
    std::vector<long long> perFace(20, 0), perAnswer(7, 0);
    for (int i = 0; i < DRAWS; ++i) {
        int32_t face = -1;
        ASSERT_EQ(1, DrawFace(&face)) << "draw " << i;
        ASSERT_TRUE(face >= 0 && face < 20) << face;
        perFace[(size_t)face]++;
    }
    for (int f = 0; f < 20; ++f) perAnswer[(size_t)AnswerOf(f)] += perFace[(size_t)f];

    const std::vector<double> evenFaces(20, DRAWS / 20.0);
    std::vector<double> answerShare;
    for (int k = 0; k < 7; ++k) answerShare.push_back(DRAWS * kFacesPerAnswer[k] / 20.0);
    const double faceStatistic = ChiSquare(perFace, evenFaces);
    const double faceP = ChiSquareP(faceStatistic, 19);
    const double answerStatistic = ChiSquare(perAnswer, answerShare);
    const double answerP = ChiSquareP(answerStatistic, 6);

    printf("fairness: %d draws through BCryptGenRandom\n", DRAWS);
    printf("fairness: faces   chi-square %.2f, 19 degrees of freedom, p = %.3f\n", faceStatistic,
           faceP);
    printf("fairness: answers chi-square %.2f, 6 degrees of freedom, p = %.3f\n", answerStatistic,
           answerP);
    for (int k = 0; k < 7; ++k) {
        printf("fairness: %-13s %7lld  %6.3f %%  (expected %d in 20 = %6.3f %%)\n",
               Narrow(kAnswers[k]).c_str(), perAnswer[(size_t)k],
               100.0 * (double)perAnswer[(size_t)k] / DRAWS, kFacesPerAnswer[k],
               5.0 * kFacesPerAnswer[k]);
    }
    long long least = perFace[0], most = perFace[0];
    for (long long c : perFace) least = c < least ? c : least, most = c > most ? c : most;
    printf("fairness: faces drawn between %lld and %lld times (expected %d)\n", least, most,
           DRAWS / 20);

    EXPECT_GT(faceP, P_FLOOR) << "chi-square " << faceStatistic;
    EXPECT_GT(answerP, P_FLOOR) << "chi-square " << answerStatistic;
}
