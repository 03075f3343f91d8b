#include <gtest/gtest.h>

#include <math.h>

#include <algorithm>

#include "die/model.h"
#include "die/view.h"
#include "ui/layout.h"
#include "support/die_faces.h"

namespace {

const double kPi = 3.141592653589793;
const double kTol = 1e-12;
// Distances from the die's centre, for an edge of 2.
const double kFaceCentre = PHI * PHI / sqrt(3.0);  // inradius, about 1.5115
const double kCornerFromCentre = 2.0 / sqrt(3.0);  // about 1.1547

class DieViewTest : public ::testing::Test {
protected:
    void SetUp() override { BuildDieModel(); }
};

// drawOrder holds each face once and runs from farthest to nearest.
void ExpectDepthOrder(const DieView& view) {
    bool seen[FACE_COUNT] = {};
    for (int i = 0; i < FACE_COUNT; ++i) {
        int32_t f = view.drawOrder[i];
        ASSERT_LE(0, f);
        ASSERT_GT(FACE_COUNT, f);
        EXPECT_FALSE(seen[f]) << "face " << f << " twice";
        seen[f] = true;
        if (i > 0) {
            EXPECT_LE(view.centres[view.drawOrder[i - 1]].z, view.centres[f].z) << "at " << i;
        }
    }
}

// Signed volume spanned by three points and the origin: its sign tells a turn from a mirror image.
double Det(const Vec3& a, const Vec3& b, const Vec3& c) {
    return a.x * (b.y * c.z - b.z * c.y) - a.y * (b.x * c.z - b.z * c.x) + a.z * (b.x * c.y - b.y * c.x);
}

void ExpectNear(const Vec3& expected, const Vec3& actual, double tol) {
    EXPECT_NEAR(expected.x, actual.x, tol);
    EXPECT_NEAR(expected.y, actual.y, tol);
    EXPECT_NEAR(expected.z, actual.z, tol);
}

}  // namespace

// Scale is the smaller of the height and width terms, unclamped; both centre divisions truncate toward zero.
TEST_F(DieViewTest, ScaleAndCentreFollowTheClientArea) {
    struct Case {
        int32_t w, h;
        double scale;
        int32_t centreX, centreY;
    };
    const Case cases[] = {
        {1004, 701, 103.14285714285714, 251, 328},   // height-bound
        {860, 1000, 186.95652173913044, 215, 477},   // width-bound, not 660 / 3.5
        {1003, 700, 102.85714285714286, 250, 327},   // both divisions truncate
        {1004, 340, 0.0, 251, 147},                  // degenerate, not clamped
        {0, 701, 0.0, 0, 328},
        {1004, 300, -11.428571428571429, 251, 127},  // negative: the picture turns half a turn
        {1004, 40, -85.71428571428571, 251, -2},     // -5 / 2 truncates toward zero
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.w << " x " << c.h);
        for (int32_t rolling = 0; rolling < 2; ++rolling) {
            DieView view = ComputeDieView(15, rolling, 9, c.w, c.h);
            EXPECT_EQ(c.scale, view.scale);
            EXPECT_EQ(c.centreX, view.centreX);
            EXPECT_EQ(c.centreY, view.centreY);
        }
    }
}

// The starting face at rest: ties at equal depth keep the order the exchange sort leaves,
// which differs from a stable sort (8, 9, 11, 12, 16, 18 and 13, 14, 19).
TEST_F(DieViewTest, StartingFaceAtRestHasTheExactPaintOrder) {
    const int32_t expected[FACE_COUNT] = {1, 0, 4, 6, 2, 3, 5, 7, 10, 17, 8, 11, 12, 16, 9, 18, 14, 13, 19, 15};
    DieView view = ComputeDieView(15, 0, 28, 1004, 701);
    for (int i = 0; i < FACE_COUNT; ++i) EXPECT_EQ(expected[i], view.drawOrder[i]) << "at " << i;
    // The ties are exact, which is what makes the order depend on the sort.
    EXPECT_EQ(view.centres[8].z, view.centres[18].z);
    EXPECT_EQ(view.centres[13].z, view.centres[19].z);
    EXPECT_EQ(view.centres[0].z, view.centres[6].z);
}

// Every face at rest looks at the viewer with its first corner straight up.
TEST_F(DieViewTest, EveryFaceAtRestFacesTheViewer) {
    for (int32_t face = 0; face < FACE_COUNT; ++face) {
        SCOPED_TRACE(::testing::Message() << "face " << face);
        DieView view = ComputeDieView(face, 0, 0, 1004, 701);
        const FaceTriple& f = dieModel.faces[face];

        ExpectNear(Vec3{0, 0, kFaceCentre}, view.centres[face], kTol);
        ExpectNear(Vec3{0, kCornerFromCentre, kFaceCentre}, view.rotated[f.v[0]], kTol);
        // The other two corners: level, below the centre, one each side of it (half-edge 1).
        const Vec3& b = view.rotated[f.v[1]];
        const Vec3& c = view.rotated[f.v[2]];
        EXPECT_NEAR(-kCornerFromCentre / 2, b.y, kTol);
        EXPECT_NEAR(-kCornerFromCentre / 2, c.y, kTol);
        EXPECT_NEAR(1.0, fabs(b.x), kTol);
        EXPECT_NEAR(-b.x, c.x, kTol);

        // The pose is a rotation: distances from the die's centre are kept and nothing is mirrored.
        const Vec3* v = dieModel.vertices;
        EXPECT_NEAR(Det(v[f.v[0]], v[f.v[1]], v[f.v[2]]),
                    Det(view.rotated[f.v[0]], view.rotated[f.v[1]], view.rotated[f.v[2]]), 1e-11);
        for (int k = 0; k < 12; ++k) {
            const Vec3& r = view.rotated[k];
            EXPECT_NEAR(1.0 + PHI * PHI, r.x * r.x + r.y * r.y + r.z * r.z, 1e-11) << "vertex " << k;
        }

        // Ten faces toward the viewer at three depths; the three at the middle depth share an edge.
        int front = 0, neighbours = 0, middle = 0, shallow = 0;
        for (int i = 0; i < FACE_COUNT; ++i) {
            double z = view.centres[i].z;
            if (z <= 0) continue;
            ++front;
            if (fabs(z - kFaceCentre * sqrt(5.0) / 3.0) < 1e-9) {
                ++middle;
                neighbours += SharedVertices(f, dieModel.faces[i]) == 2;
            } else if (fabs(z - kFaceCentre / 3.0) < 1e-9) {
                ++shallow;
            } else {
                EXPECT_EQ(face, i) << "unexpected depth " << z;
            }
        }
        EXPECT_EQ(10, front);
        EXPECT_EQ(3, middle);
        EXPECT_EQ(3, neighbours);
        EXPECT_EQ(6, shallow);

        ExpectDepthOrder(view);
        EXPECT_EQ(face, view.drawOrder[FACE_COUNT - 1]);
    }
}

// While rolling, the rest pose is turned by alpha about y and then tilted by beta = 0.71 alpha about x.
TEST_F(DieViewTest, RollingSpinsAboutTheRestPose) {
    struct Case {
        int32_t tick;
        double alpha;
        Vec3 rolledCentre;  // where the rolled face's centre must be
    };
    const Case cases[] = {
        // Four whole turns about y; the tilt is 5.68 pi.
        {0, 8 * kPi, {0.0, 1.276220764977222, 0.8099143253810962}},
        // Half a turn about y flips the face away; tilting by 0.71 pi brings it partly back.
        {14, kPi, {0.0, 1.1943371809538497, 0.9264228805506549}},
        // A hair from rest.
        {27, kPi / 2744, {0.0017305347474277063, -0.0012286789985168493, 1.5115211381300522}},
    };
    const int32_t faces[] = {0, 7, 15, 19};
    for (const Case& c : cases) {
        double ca = cos(c.alpha), sa = sin(c.alpha);
        double cb = cos(0.71 * c.alpha), sb = sin(0.71 * c.alpha);
        // Rx(beta) * Ry(alpha), as a matrix.
        const double m[3][3] = {
            {ca, 0.0, sa},
            {sb * sa, cb, -sb * ca},
            {-cb * sa, sb, cb * ca},
        };
        for (int32_t face : faces) {
            SCOPED_TRACE(::testing::Message() << "tick " << c.tick << ", face " << face);
            DieView rest = ComputeDieView(face, 0, 0, 1004, 701);
            DieView view = ComputeDieView(face, 1, c.tick, 1004, 701);
            for (int k = 0; k < 12; ++k) {
                const Vec3& p = rest.rotated[k];
                Vec3 expected{m[0][0] * p.x + m[0][1] * p.y + m[0][2] * p.z,
                              m[1][0] * p.x + m[1][1] * p.y + m[1][2] * p.z,
                              m[2][0] * p.x + m[2][1] * p.y + m[2][2] * p.z};
                ExpectNear(expected, view.rotated[k], kTol);
            }
            ExpectNear(c.rolledCentre, view.centres[face], kTol);
            ExpectDepthOrder(view);
        }
    }
}

// At rest the tick is ignored, whatever it holds: every field comes out identical.
TEST_F(DieViewTest, TickMakesNoDifferenceAtRest) {
    const int32_t ticks[] = {1, 14, 27, 28, -3, 1000};
    for (int32_t face : {3, 15}) {
        DieView base = ComputeDieView(face, 0, 0, 1004, 701);
        for (int32_t tick : ticks) {
            SCOPED_TRACE(::testing::Message() << "face " << face << ", tick " << tick);
            DieView view = ComputeDieView(face, 0, tick, 1004, 701);
            for (int k = 0; k < 12; ++k) {
                EXPECT_EQ(base.rotated[k].x, view.rotated[k].x);
                EXPECT_EQ(base.rotated[k].y, view.rotated[k].y);
                EXPECT_EQ(base.rotated[k].z, view.rotated[k].z);
            }
            for (int i = 0; i < FACE_COUNT; ++i) {
                EXPECT_EQ(base.centres[i].z, view.centres[i].z);
                EXPECT_EQ(base.drawOrder[i], view.drawOrder[i]);
            }
            EXPECT_EQ(base.scale, view.scale);
        }
    }
    // A rolling die at a mid-roll tick is, by contrast, not at rest.
    DieView rolling = ComputeDieView(15, 1, 14, 1004, 701);
    EXPECT_LT(rolling.centres[15].z, 1.0);
}
