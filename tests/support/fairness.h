// What the fairness tests hold a million draws against, on every platform: the
// seven answers and the chi-square statistic with its upper tail.
#pragma once

#include <math.h>
#include <stddef.h>
#include <wchar.h>

#include "oracle/outcome.h"

// The seven answers from "No, and..." to "Yes, and...", and how many faces give each.
const wchar_t* const kAnswers[7] = {L"No, and...", L"No",  L"Maybe, but...", L"Maybe",
                                    L"Yes, but...", L"Yes", L"Yes, and..."};
const int kFacesPerAnswer[7] = {1, 7, 1, 2, 1, 4, 4};

// The answer a face gives, by its label; -1 for a label that is none of the seven.
inline int AnswerOf(int face) {
    for (int k = 0; k < 7; ++k) {
        if (wcscmp(kOutcomes[face].label, kAnswers[k]) == 0) return k;
    }
    return -1;
}

// Q(a, x), the upper regularised incomplete gamma function: a series below
// a + 1, a continued fraction (modified Lentz) above.
inline double UpperGammaQ(double a, double x) {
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
inline double ChiSquareP(double statistic, int degreesOfFreedom) {
    return UpperGammaQ(degreesOfFreedom / 2.0, statistic / 2.0);
}

inline double ChiSquare(const long long* observed, const double* expected, size_t n) {
    double sum = 0;
    for (size_t i = 0; i < n; ++i) {
        const double d = (double)observed[i] - expected[i];
        sum += d * d / expected[i];
    }
    return sum;
}
