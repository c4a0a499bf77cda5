#include "host/mesh.h"

#include <gtest/gtest.h>

#include <cmath>
#include <tuple>
#include <vector>

#include "host/primitive_meshes.h"

namespace {

// Sum of signed face areas times the face normal's outward component: positive for a closed
// mesh whose faces are wound counter-clockwise seen from outside.
float signedVolume(const Mesh& m) {
    float v = 0;
    for (const Face& f : m.faces)
        v += DotProd(m.verts[f.v[0]], m.verts[f.v[1]] ^ m.verts[f.v[2]]) / 6;
    return v;
}

TEST(PrimitiveMeshes, SphereIsClosedOutwardAndSmooth) {
    Mesh m;
    BuildSphereMesh(m, 10, 32);
    EXPECT_EQ(m.getNumFaces(), 32 * 16 * 2);
    EXPECT_NEAR(signedVolume(m), 4.0f / 3 * 3.14159265f * 1000,
                4.0f / 3 * 3.14159265f * 1000 * 0.02f);
    ASSERT_TRUE(m.hasNormals());
    // Smooth normals of a sphere point away from its centre.
    for (int f = 0; f < m.getNumFaces(); f += 37) {
        for (int k = 0; k < 3; ++k) {
            Point3 p = m.verts[m.faces[f].v[k]].Normalize();
            Point3 n = m.getCornerNormal(f, k);
            if (std::fabs(p.z) < 0.99f) {  // the pole rows are degenerate
                EXPECT_GT(DotProd(p, n), 0.99f) << "face " << f;
            }
        }
    }
    ASSERT_TRUE(m.mapSupport(1));
    EXPECT_EQ(m.getMap(1)->tf.size(), m.faces.size());
    EXPECT_FALSE(m.mapSupport(2));
    EXPECT_EQ(m.getMap(2), nullptr);
}

TEST(PrimitiveMeshes, BoxHasFlatSidesWithTheirOwnMaterialIds) {
    Mesh m;
    BuildBoxMesh(m, 2, 4, 3);
    EXPECT_EQ(m.getNumFaces(), 12);
    EXPECT_NEAR(signedVolume(m), 24.0f, 1e-4f);
    Box3 b = m.getBoundingBox();
    EXPECT_EQ(b.pmin, Point3(-2, -1, 0));
    EXPECT_EQ(b.pmax, Point3(2, 1, 3));
    // Corner normals equal face normals: no smoothing across the edges.
    for (int f = 0; f < 12; ++f)
        for (int k = 0; k < 3; ++k)
            EXPECT_EQ(m.getCornerNormal(f, k), m.getFaceNormal(f));
    EXPECT_EQ(m.faces[11].mtlID, 5);
}

TEST(PrimitiveMeshes, PlaneFacesUpWithUnitUVs) {
    Mesh m;
    BuildPlaneMesh(m, 10, 20, 2, 3);
    EXPECT_EQ(m.getNumFaces(), 12);
    for (int f = 0; f < m.getNumFaces(); ++f)
        EXPECT_EQ(m.getFaceNormal(f), Point3(0, 0, 1));
    const MeshMap* map = m.getMap(1);
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(map->tv.front(), Point3(0, 0, 0));
    EXPECT_EQ(map->tv.back(), Point3(1, 1, 0));
}

TEST(Mesh, DegenerateFaceGetsAZeroNormalNotNaN) {
    Mesh m;
    m.verts = {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}};
    m.setNumFaces(1);
    m.faces[0].setVerts(0, 1, 2);
    m.buildNormals();
    EXPECT_EQ(m.getFaceNormal(0), Point3());
    EXPECT_EQ(m.getCornerNormal(0, 1), Point3());
}

// A quad as two triangles whose shared diagonal is hidden in both, the way a wireframe shows
// quads, and a list that must then show each side once and the diagonal not at all.
TEST(Mesh, EdgeListHoldsEachEdgeOnceVisibleWhenAnyFaceShowsIt) {
    Mesh m;
    m.verts = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {2, 0, 0}};
    m.setNumFaces(2);
    m.faces[0].setVerts(0, 1, 2);
    m.faces[0].setEdgeVisFlags(1, 1, 0);
    m.faces[1].setVerts(2, 3, 0);
    m.faces[1].setEdgeVisFlags(1, 1, 0);
    EXPECT_EQ(m.getNumEdges(), 0);  // not enabled
    m.EnableEdgeList(1);
    auto edges = [&] {
        std::vector<std::tuple<std::uint32_t, std::uint32_t, bool>> out;
        for (const MeshEdge& e : m.edges())
            out.emplace_back(e.v[0], e.v[1], e.visible);
        return out;
    };
    using E = std::tuple<std::uint32_t, std::uint32_t, bool>;
    EXPECT_EQ(edges(), (std::vector<E>{
                           {0, 1, true}, {1, 2, true}, {0, 2, false}, {2, 3, true}, {0, 3, true}}));

    // A face that shows the diagonal makes it visible; a degenerate face adds only its one
    // real side. The list follows once the topology is declared changed.
    m.setNumFaces(4);
    m.faces[2].setVerts(2, 0, 4);
    m.faces[2].setEdgeVisFlags(1, 0, 0);
    m.faces[3].setVerts(4, 4, 1);
    m.InvalidateTopologyCache();
    EXPECT_EQ(edges(), (std::vector<E>{{0, 1, true},
                                       {1, 2, true},
                                       {0, 2, true},
                                       {2, 3, true},
                                       {0, 3, true},
                                       {0, 4, false},
                                       {2, 4, false},
                                       {1, 4, true}}));

    m.EnableEdgeList(0);
    EXPECT_FALSE(m.edgeListEnabled());
    EXPECT_EQ(m.getNumEdges(), 0);
}

TEST(Matrix3, InverseUndoesAnAffineTransform) {
    Matrix3 m = Matrix3::Scale({2, 3, 4}) * Matrix3::RotateX(0.3f) * Matrix3::RotateZ(1.1f) *
                Matrix3::Translation({5, -6, 7});
    Point3 p(1.5f, -2, 0.25f);
    Point3 back = p * m * Inverse(m);
    EXPECT_NEAR(back.x, p.x, 1e-5f);
    EXPECT_NEAR(back.y, p.y, 1e-5f);
    EXPECT_NEAR(back.z, p.z, 1e-5f);
    // Row vectors: translation applies last.
    EXPECT_EQ(Point3(0, 0, 0) * Matrix3::Translation({1, 2, 3}), Point3(1, 2, 3));
    EXPECT_EQ(Inverse(Matrix3::Scale({0, 1, 1})), Matrix3());
}

}  // namespace
