#include "texture_space_tree.h"

#include <gtest/gtest.h>

#include <cmath>

#include "tangent_frame.h"

namespace {

using namespace LumoUtils;

// A unit square in space (z = height) with texture coordinates equal to x and y, as two
// triangles.
Mesh squareMesh(int channel, float height = 0) {
    Mesh m;
    m.setNumVerts(4);
    m.setVert(0, {0, 0, height});
    m.setVert(1, {1, 0, height});
    m.setVert(2, {1, 1, height});
    m.setVert(3, {0, 1, height});
    m.setNumFaces(2);
    m.faces[0].setVerts(0, 1, 2);
    m.faces[1].setVerts(0, 2, 3);
    m.setMapSupport(channel);
    MeshMap& mm = *m.getMap(channel);
    mm.tv = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    mm.tf.resize(2);
    mm.tf[0].setTVerts(0, 1, 2);
    mm.tf[1].setTVerts(0, 2, 3);
    return m;
}

TEST(TextureSpaceTree, FindsTheFaceAndWeightsAtTextureCoordinates) {
    Mesh mesh = squareMesh(1);
    TexFaceTree tree;
    ASSERT_TRUE(buildTextureSpaceTree(mesh, 1, tree));
    const struct {
        float u, v;
        int face;
    } cases[] = {{0.75f, 0.25f, 0}, {0.25f, 0.75f, 1}, {0.9f, 0.05f, 0}, {0.02f, 0.5f, 1}};
    for (const auto& c : cases) {
        TextureSpaceHit hit = castTextureSpaceRay(tree, c.u, c.v);
        ASSERT_NE(hit.face, nullptr) << c.u << "," << c.v;
        EXPECT_EQ(hit.face->faceIndex, c.face);
        // The weights place the corners' texture coordinates back at (u, v).
        const Face& f = mesh.faces[std::size_t(c.face)];
        Point3 p = mesh.verts[f.v[0]] * hit.bary.x + mesh.verts[f.v[1]] * hit.bary.y +
                   mesh.verts[f.v[2]] * hit.bary.z;
        EXPECT_NEAR(p.x, c.u, 1e-5f);
        EXPECT_NEAR(p.y, c.v, 1e-5f);
    }
    EXPECT_EQ(castTextureSpaceRay(tree, 1.5f, 0.5f).face, nullptr);
    EXPECT_EQ(castTextureSpaceRay(tree, -0.1f, 0.5f).face, nullptr);
}

TEST(TextureSpaceTree, TheMirroredFaceWinsWhereBothCover) {
    Mesh mesh = squareMesh(1);
    // Face 1 now covers face 0's triangle, mirrored (its corners run clockwise).
    mesh.getMap(1)->tf[1].setTVerts(0, 2, 1);
    TexFaceTree tree;
    ASSERT_TRUE(buildTextureSpaceTree(mesh, 1, tree));
    TextureSpaceHit hit = castTextureSpaceRay(tree, 0.75f, 0.25f);
    ASSERT_NE(hit.face, nullptr);
    EXPECT_EQ(hit.face->faceIndex, 1);
    EXPECT_FLOAT_EQ(hit.face->p0.z, kMirroredFaceDepth);
}

TEST(TextureSpaceTree, DegenerateFacesAndMissingChannelsAreLeftOut) {
    Mesh mesh = squareMesh(1);
    // Face 1's texture triangle has no area.
    mesh.getMap(1)->tf[1].setTVerts(0, 2, 2);
    TexFaceTree tree;
    ASSERT_TRUE(buildTextureSpaceTree(mesh, 1, tree));
    EXPECT_EQ(castTextureSpaceRay(tree, 0.25f, 0.75f).face, nullptr);
    EXPECT_NE(castTextureSpaceRay(tree, 0.75f, 0.25f).face, nullptr);

    // A corner past the channel's vertices leaves that face out, not the reader overrunning.
    mesh.getMap(1)->tf[1].setTVerts(0, 2, 99);
    ASSERT_TRUE(buildTextureSpaceTree(mesh, 1, tree));
    EXPECT_EQ(castTextureSpaceRay(tree, 0.25f, 0.75f).face, nullptr);

    // No coordinates on the channel: the tree is emptied.
    EXPECT_FALSE(buildTextureSpaceTree(mesh, 2, tree));
    EXPECT_EQ(tree.root(), nullptr);
    EXPECT_EQ(castTextureSpaceRay(tree, 0.75f, 0.25f).face, nullptr);
}

TEST(TextureSpaceTree, ManyFacesAgreeWithATestOfEveryFace) {
    // A 40 x 40 grid of quads: a deep tree whose every walk must end on the covering face.
    const int n = 40;
    Mesh m;
    m.setNumVerts((n + 1) * (n + 1));
    for (int j = 0; j <= n; ++j)
        for (int i = 0; i <= n; ++i)
            m.setVert(j * (n + 1) + i, {float(i) / n, float(j) / n, 0});
    m.setNumFaces(2 * n * n);
    m.setMapSupport(3);
    MeshMap& map = *m.getMap(3);
    map.tv = m.verts;
    map.tf.resize(m.faces.size());
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i) {
            std::uint32_t a = j * (n + 1) + i, b = a + 1, c = a + n + 2, d = a + n + 1;
            int f = 2 * (j * n + i);
            m.faces[f].setVerts(a, b, c);
            m.faces[f + 1].setVerts(a, c, d);
            map.tf[f].setTVerts(a, b, c);
            map.tf[f + 1].setTVerts(a, c, d);
        }
    TexFaceTree tree;
    ASSERT_TRUE(buildTextureSpaceTree(m, 3, tree));
    for (int k = 0; k < 500; ++k) {
        float u = std::fmod(0.618034f * k, 1.0f), v = std::fmod(0.41421f * k + 0.013f, 1.0f);
        int i = std::min(n - 1, int(u * n)), j = std::min(n - 1, int(v * n));
        float fu = u * n - i, fv = v * n - j;
        if (std::fabs(fu - fv) < 1e-3f)
            continue;  // on the diagonal either face may answer
        int expected = 2 * (j * n + i) + (fv > fu ? 1 : 0);
        TextureSpaceHit hit = castTextureSpaceRay(tree, u, v);
        ASSERT_NE(hit.face, nullptr) << u << "," << v;
        EXPECT_EQ(hit.face->faceIndex, expected) << u << "," << v;
    }
}

TEST(TangentFrame, MatrixGivesCoordinatesAlongTheBasis) {
    TangentBasis b{{0.8f, 0.6f, 0}, {-0.3f, 1.1f, 0.2f}, {0.1f, 0.2f, 1.5f}};
    Matrix3 m = tangentSpaceMatrix(b);
    Point3 d(0.3f, -1.2f, 2.0f);
    Point3 c = d * m;
    Point3 back = b.u * c.x + b.v * c.y + b.w * c.z;
    EXPECT_NEAR(back.x, d.x, 1e-5f);
    EXPECT_NEAR(back.y, d.y, 1e-5f);
    EXPECT_NEAR(back.z, d.z, 1e-5f);
}

TEST(TangentFrame, ACollapsedBasisIsCompletedAroundTheNormal) {
    TangentBasis b = tangentBasis({0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 2}, 1e-12f);
    EXPECT_NEAR(b.w.z, 1.0f, 1e-6f);
    EXPECT_NEAR(DotProd(b.u, b.w), 0.0f, 1e-6f);
    EXPECT_NEAR(DotProd(b.v, b.w), 0.0f, 1e-6f);
    EXPECT_NEAR(DotProd(b.u, b.v), 0.0f, 1e-6f);
    Matrix3 m = tangentSpaceMatrix(b);
    Point3 c = Point3(0, 0, 3) * m;
    EXPECT_NEAR(c.z, 3.0f, 1e-5f);
    // A basis with no inverse gives the identity rather than non-finite rows.
    TangentBasis flat{{1, 0, 0}, {2, 0, 0}, {0, 1, 0}};
    Matrix3 id = tangentSpaceMatrix(flat);
    EXPECT_EQ(Point3(1, 2, 3) * id, Point3(1, 2, 3));
}

}  // namespace
