// The icosahedron every face index refers to.
#pragma once
#include <stdint.h>

#include "oracle/outcome.h"

struct Vec3 {
    double x, y, z;
};

// Vertex indices of one face, ascending.
struct FaceTriple {
    int32_t v[3];
};

struct DieModel {
    Vec3 vertices[12];
    FaceTriple faces[FACE_COUNT];
};

extern DieModel dieModel;

const double PHI = 1.618033988749895;

// Fills dieModel; the row order of faces is the face numbering of the program.
void BuildDieModel();
