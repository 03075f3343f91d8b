// Pose, spin and projection of the die. Several faces sit at exactly equal
// depth at rest, and their paint order depends on exact equality, so every
// sum and product below keeps a fixed order of evaluation.
#include "die/view.h"

#include <math.h>

#include "oracle/roll.h"

namespace {

const double PI = 3.141592653589793;
// A product with the double nearest 1/3, not a division by 3.
const double ONE_THIRD = 0.3333333333333333;

double Dot(const Vec3& p, const Vec3& q) {
    return (p.x * q.x + p.y * q.y) + p.z * q.z;
}

// The reciprocal is taken once and multiplied into each component.
Vec3 Normalised(const Vec3& v) {
    double r = 1.0 / sqrt(Dot(v, v));
    return Vec3{v.x * r, v.y * r, v.z * r};
}

Vec3 TriangleCentre(const Vec3& p, const Vec3& q, const Vec3& r) {
    return Vec3{((p.x + q.x) + r.x) * ONE_THIRD,
                ((p.y + q.y) + r.y) * ONE_THIRD,
                ((p.z + q.z) + r.z) * ONE_THIRD};
}

}  // namespace

DieView ComputeDieViewAt(int32_t face, int32_t rolling, int32_t tick, double scale, int32_t centreX,
                         int32_t centreY) {
    DieView view;
    view.scale = scale;
    view.centreX = centreX;
    view.centreY = centreY;

    // A frame whose z axis runs through the rolled face's centre and whose
    // y axis points at that face's first corner.
    const FaceTriple& rolled = dieModel.faces[face];
    const Vec3& first = dieModel.vertices[rolled.v[0]];
    Vec3 c = TriangleCentre(first, dieModel.vertices[rolled.v[1]], dieModel.vertices[rolled.v[2]]);
    Vec3 n = Normalised(c);
    Vec3 u = Normalised(Vec3{first.x - c.x, first.y - c.y, first.z - c.z});
    Vec3 wAxis = Normalised(Vec3{u.y * n.z - u.z * n.y,
                                 u.z * n.x - u.x * n.z,
                                 u.x * n.y - u.y * n.x});

    // The spin falls as the cube of the remaining time, reaching zero on the
    // tick that ends the roll, so the tumble settles into the rest pose.
    double cosA = 1.0, sinA = 0.0, cosB = 1.0, sinB = 0.0;
    if (rolling != 0) {
        double q = 1.0 - static_cast<double>(tick) / static_cast<double>(ROLL_TICKS);
        double alpha = (8.0 * ((q * q) * q)) * PI;
        double beta = 0.71 * alpha;
        cosA = cos(alpha);
        sinA = sin(alpha);
        cosB = cos(beta);
        sinB = sin(beta);
    }

    for (int32_t k = 0; k < 12; ++k) {
        const Vec3& p = dieModel.vertices[k];
        double x0 = Dot(p, wAxis);
        double y0 = Dot(p, u);
        double z0 = Dot(p, n);
        // Turn about the screen's y axis, then tilt about its x axis.
        double x1 = cosA * x0 + sinA * z0;
        double z1 = z0 * cosA - x0 * sinA;
        double y2 = cosB * y0 - sinB * z1;
        double z2 = y0 * sinB + z1 * cosB;
        view.rotated[k] = Vec3{x1, y2, z2};
    }

    for (int32_t i = 0; i < FACE_COUNT; ++i) {
        const FaceTriple& f = dieModel.faces[i];
        view.centres[i] = TriangleCentre(view.rotated[f.v[0]], view.rotated[f.v[1]],
                                         view.rotated[f.v[2]]);
    }

    // Exchange sort, farthest first. It is not stable, and the painted order of
    // equally deep faces is whatever it produces; a different sort changes it.
    for (int32_t i = 0; i < FACE_COUNT; ++i) view.drawOrder[i] = i;
    for (int32_t p = 0; p < FACE_COUNT - 1; ++p) {
        for (int32_t q = p + 1; q < FACE_COUNT; ++q) {
            if (view.centres[view.drawOrder[p]].z > view.centres[view.drawOrder[q]].z) {
                int32_t t = view.drawOrder[p];
                view.drawOrder[p] = view.drawOrder[q];
                view.drawOrder[q] = t;
            }
        }
    }
    return view;
}
