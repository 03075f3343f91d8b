#include <gtest/gtest.h>

#include <math.h>

#include "die/model.h"
#include "support/die_faces.h"

namespace {

const double P = PHI;

// The vertex table that the generation rule must produce, in order.
const Vec3 kVertices[12] = {
    {0, -1, -P}, {-1, -P, 0}, {-P, 0, -1}, {0, -1, P},  {-1, P, 0},  {P, 0, -1},
    {0, 1, -P},  {1, -P, 0},  {-P, 0, 1},  {0, 1, P},   {1, P, 0},   {P, 0, 1},
};

// The face numbering of the whole program: row i is the face shown as i + 1.
const int32_t kFaces[FACE_COUNT][3] = {
    {0, 1, 2}, {0, 1, 7},  {0, 2, 6},  {0, 5, 6},  {0, 5, 7},  {1, 2, 8},  {1, 3, 7},
    {1, 3, 8}, {2, 4, 6},  {2, 4, 8},  {3, 7, 11}, {3, 8, 9},  {3, 9, 11}, {4, 6, 10},
    {4, 8, 9}, {4, 9, 10}, {5, 6, 10}, {5, 7, 11}, {5, 10, 11}, {9, 10, 11},
};

double DistanceSquared(const Vec3& p, const Vec3& q) {
    double dx = p.x - q.x, dy = p.y - q.y, dz = p.z - q.z;
    return dx * dx + dy * dy + dz * dz;
}

bool FaceHas(const FaceTriple& f, int32_t v) {
    return f.v[0] == v || f.v[1] == v || f.v[2] == v;
}

class DieModelTest : public ::testing::Test {
protected:
    void SetUp() override { BuildDieModel(); }
};

}  // namespace

// Vertices are exact (0, +-1, +-PHI) in the generated order.
TEST_F(DieModelTest, VerticesAreTheGeneratedTable) {
    for (int k = 0; k < 12; ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(kVertices[k].x, dieModel.vertices[k].x);
        EXPECT_EQ(kVertices[k].y, dieModel.vertices[k].y);
        EXPECT_EQ(kVertices[k].z, dieModel.vertices[k].z);
    }
}

// All 20 rows in search order, and a second build gives the same table (not appended rows).
TEST_F(DieModelTest, FaceRowsAreTheFaceNumbering) {
    for (int pass = 0; pass < 2; ++pass) {
        SCOPED_TRACE(pass);
        if (pass == 1) BuildDieModel();
        for (int i = 0; i < FACE_COUNT; ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(kFaces[i][0], dieModel.faces[i].v[0]);
            EXPECT_EQ(kFaces[i][1], dieModel.faces[i].v[1]);
            EXPECT_EQ(kFaces[i][2], dieModel.faces[i].v[2]);
        }
    }
}

// Ascending triples, no two rows alike, each vertex in five faces, each face with three neighbours.
TEST_F(DieModelTest, FacesFormAClosedIcosahedron) {
    int perVertex[12] = {};
    for (int i = 0; i < FACE_COUNT; ++i) {
        SCOPED_TRACE(i);
        const FaceTriple& f = dieModel.faces[i];
        EXPECT_LE(0, f.v[0]);
        EXPECT_LT(f.v[0], f.v[1]);
        EXPECT_LT(f.v[1], f.v[2]);
        EXPECT_GT(12, f.v[2]);
        int neighbours = 0;
        for (int j = 0; j < FACE_COUNT; ++j) {
            if (j == i) continue;
            int shared = SharedVertices(f, dieModel.faces[j]);
            EXPECT_NE(3, shared) << "rows " << i << " and " << j << " are equal";
            neighbours += shared == 2;
        }
        EXPECT_EQ(3, neighbours);
        for (int c = 0; c < 3; ++c) {
            if (f.v[c] >= 0 && f.v[c] < 12) ++perVertex[f.v[c]];
        }
    }
    for (int v = 0; v < 12; ++v) EXPECT_EQ(5, perVertex[v]) << "vertex " << v;
}

// Pairs within a face are edges of length 2; pairs sharing no face are at least 2 PHI apart.
TEST_F(DieModelTest, EdgesAndNonEdgesAreWellSeparated) {
    const double nonEdgeMin = 4.0 * PHI * PHI - 1e-9;
    int edges = 0;
    for (int p = 0; p < 12; ++p) {
        EXPECT_NEAR(sqrt(1.0 + PHI * PHI), sqrt(DistanceSquared(dieModel.vertices[p], Vec3{0, 0, 0})),
                    1e-12)
            << "vertex " << p;
        for (int q = p + 1; q < 12; ++q) {
            bool inFace = false;
            for (int i = 0; i < FACE_COUNT; ++i) {
                inFace = inFace || (FaceHas(dieModel.faces[i], p) && FaceHas(dieModel.faces[i], q));
            }
            double d2 = DistanceSquared(dieModel.vertices[p], dieModel.vertices[q]);
            if (inFace) {
                ++edges;
                EXPECT_NEAR(4.0, d2, 1e-12) << p << "-" << q;
            } else {
                EXPECT_GE(d2, nonEdgeMin) << p << "-" << q;
            }
        }
    }
    EXPECT_EQ(30, edges);
}
