// What the die tests ask of two faces of the model.
#pragma once
#include <stdint.h>

#include "die/model.h"

// How many vertices two faces share: 3 for the same face, 2 for neighbours
// across an edge, 1 at a corner, 0 otherwise.
inline int SharedVertices(const FaceTriple& a, const FaceTriple& b) {
    int n = 0;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) n += a.v[i] == b.v[j];
    return n;
}
