// The icosahedron: 12 vertices from a fixed rule, 20 faces found by searching
// for vertex triples whose three pairs are all edges. The search order fixes the
// face numbering used everywhere else, so it must not be reordered.
#include "die/model.h"

#include <math.h>

DieModel dieModel;

namespace {

// Squared distance, summed in a fixed order so every build agrees bit for bit.
double DistanceSquared(const Vec3& p, const Vec3& q) {
    double dx = p.x - q.x;
    double dy = p.y - q.y;
    double dz = p.z - q.z;
    return (dx * dx + dy * dy) + dz * dz;
}

// Edges have squared length 4; non-edges are at least 4 * PHI^2 (about 10.47).
bool IsEdge(int32_t p, int32_t q) {
    return fabs(DistanceSquared(dieModel.vertices[p], dieModel.vertices[q]) - 4.0) < 0.01;
}

}  // namespace

void BuildDieModel() {
    const double units[2] = {-1.0, 1.0};
    const double phis[2] = {-PHI, PHI};
    int32_t n = 0;
    for (int si = 0; si < 2; ++si) {
        for (int ti = 0; ti < 2; ++ti) {
            double s = units[si];
            double t = phis[ti];
            // The three cyclic placements of (0, s, t).
            dieModel.vertices[n++] = Vec3{0.0, s, t};
            dieModel.vertices[n++] = Vec3{s, t, 0.0};
            dieModel.vertices[n++] = Vec3{t, 0.0, s};
        }
    }

    // The fixed vertices yield exactly FACE_COUNT faces, so the row count needs no bound.
    int32_t row = 0;
    for (int32_t i = 0; i < 10; ++i) {
        for (int32_t j = i + 1; j < 11; ++j) {
            for (int32_t k = j + 1; k < 12; ++k) {
                if (IsEdge(i, j) && IsEdge(i, k) && IsEdge(j, k)) {
                    dieModel.faces[row].v[0] = i;
                    dieModel.faces[row].v[1] = j;
                    dieModel.faces[row].v[2] = k;
                    ++row;
                }
            }
        }
    }
}
