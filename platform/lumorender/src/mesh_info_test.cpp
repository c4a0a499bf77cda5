// Mesh snapshots: points, normals and texture coordinates of a small mesh, in object space and
// through a transform.
#include <gtest/gtest.h>

#include "host/triobject.h"
#include "lumocore/context.h"
#include "lumorender/default_shade_data.h"
#include "lumorender/mesh_info.h"

namespace LumoUtils {
namespace {

// Compares each component to within 1e-5, and goes on after a mismatch so that one run reports all
// three.
void expectNear(const Point3& a, const Point3& b, const char* what) {
    EXPECT_NEAR(a.x, b.x, 1e-5f) << what;
    EXPECT_NEAR(a.y, b.y, 1e-5f) << what;
    EXPECT_NEAR(a.z, b.z, 1e-5f) << what;
}

// A unit square in the XY plane facing +Z, two faces, UVs equal to XY on channel 1.
TriObject* makeSquare() {
    // The caller owns the object and ends it with DeleteThis.
    auto* tri = new TriObject;
    Mesh& m = tri->GetMesh();
    m.verts = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    m.setNumFaces(2);
    m.faces[0].setVerts(0, 1, 2);
    m.faces[1].setVerts(2, 3, 0);
    // This face starts at vertex 2, so its corner 1 is vertex 3, at (0, 1, 0); a mix-up of corner
    // numbers and vertex numbers shows in the tests.
    m.setMapSupport(1);
    MeshMap* map = m.getMap(1);
    map->tv = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    map->tf.resize(2);
    map->tf[0].setTVerts(0, 1, 2);
    map->tf[1].setTVerts(2, 3, 0);
    return tri;
}

TEST(StaticMeshInfo, AnswersPointsNormalsAndTexCoordsOfASnapshot) {
    TriObject* tri = makeSquare();
    StaticMeshInfo info;
    info.init();
    ASSERT_TRUE(info.update(nullptr, tri, 0, nullptr, 0));
    ASSERT_NE(info.getMesh(), nullptr);
    EXPECT_EQ(info.numFaces(), 2);

    Point3 centre(1 / 3.0f, 1 / 3.0f, 1 / 3.0f);
    // The mean of corners (0,0), (1,0) and (1,1): X is 2/3 and Y is 1/3.
    expectNear(info.getPoint(0, centre), {2 / 3.0f, 1 / 3.0f, 0}, "face 0 centre");
    expectNear(info.getPoint(1, Point3(0, 1, 0)), {0, 1, 0}, "face 1 corner 1");
    expectNear(info.getNormal(1, centre), {0, 0, 1}, "normal");
    expectNear(info.getVertexNormal(0, 2), {0, 0, 1}, "corner normal");

    Point3 uvw[3];
    // The arguments after uvw are channel 1 and face 1, whose texture corners start at entry 2.
    ASSERT_TRUE(info.getTexCoords(uvw, 1, 1, 0));
    expectNear(uvw[0], {1, 1, 0}, "uvw corner 0");
    expectNear(uvw[1], {0, 1, 0}, "uvw corner 1");
    // A channel the mesh lacks, a face it lacks: no coordinates, and nothing read.
    EXPECT_FALSE(info.getTexCoords(uvw, 2, 0, 0));
    // Faces 2 and -1 lie just past either end of the valid range 0 to 1.
    EXPECT_FALSE(info.getTexCoords(uvw, 1, 2, 0));
    EXPECT_FALSE(info.getTexCoords(uvw, 1, -1, 0));
    // Normals have no failure result; a face out of range answers +Z.
    expectNear(info.getVertexNormal(7, 0), {0, 0, 1}, "missing face");

    info.freeMem();
    EXPECT_EQ(info.getMesh(), nullptr);
    tri->DeleteThis();
}

TEST(StaticMeshInfo, EveryFlagKeepsTheMapChannels) {
    TriObject* tri = makeSquare();
    StaticMeshInfo info;
    Point3 uvw[3];
    // The bake's call among them: texture coordinates are read after every snapshot.
    for (auto [flag, flag2] : {std::pair{0, 0}, {1, 0}, {0, 1}, {1, 1}}) {
        ASSERT_TRUE(info.updateEx(nullptr, tri, 0, nullptr, flag, flag2));
        EXPECT_TRUE(info.getTexCoords(uvw, 1, 0, 0)) << flag << " " << flag2;
        expectNear(uvw[2], {1, 1, 0}, "uvw corner 2");
    }
    tri->DeleteThis();
}

TEST(StaticMeshInfo, RefusesFacesThatIndexOutsideTheVertices) {
    TriObject* tri = makeSquare();
    // The mesh has four vertices, so index 9 must make update fail and leave no half-made
    // snapshot.
    tri->GetMesh().faces[1].setVerts(2, 9, 0);
    StaticMeshInfo info;
    EXPECT_FALSE(info.update(nullptr, tri, 0, nullptr, 0));
    EXPECT_EQ(info.getMesh(), nullptr);
    EXPECT_FALSE(info.update(nullptr, nullptr, 0, nullptr, 0));
    tri->DeleteThis();
}

TEST(StaticTransformedMesh, PlacesTheSnapshotInRenderSpace) {
    TriObject* tri = makeSquare();
    StaticMeshInfo info;
    ASSERT_TRUE(info.update(nullptr, tri, 0, nullptr, 0));
    // Stretched along X and turned so that the square faces +Y, then moved.
    Matrix3 tm = Matrix3::Scale({4, 1, 1}) * Matrix3::RotateX(-1.5707963f) *
                 Matrix3::Translation({10, 0, 0});
    // Points are row vectors, so the matrix on the left acts first: this is the same placement,
    // then moved 2 along Z.
    Matrix3 later = tm * Matrix3::Translation({0, 0, 2});
    StaticTransformedMesh view;
    view.init(tm, &info, later, nullptr, Matrix3(), 0.5f);

    // Corner 1 of face 0 is (1,0,0), which the stretch takes to X = 4 and the move to X = 14.
    expectNear(view.getPoint(0, Point3(0, 1, 0)), Point3(1, 0, 0) * tm, "corner");
    // Subtracting the transformed origin removes the translation and leaves a direction. The
    // stretch runs along X only, so this one keeps unit length.
    expectNear(view.getNormal(0, Point3(1, 0, 0)), Point3(0, 0, 1) * tm - Point3() * tm, "normal");
    EXPECT_NEAR(view.getNormal(0, Point3(0.2f, 0.3f, 0.5f)).Length(), 1.0f, 1e-5f);
    // The two matrices differ by a translation alone, so the result is the same at any point of
    // the face.
    expectNear(view.getVelocity(1, Point3(0.2f, 0.3f, 0.5f)), {0, 0, 2}, "velocity");
    Box3 box = view.getBBox();
    // X from 0 to 1 becomes 0 to 4 by the scale and 10 to 14 by the move.
    EXPECT_NEAR(box.pmin.x, 10, 1e-5f);
    EXPECT_NEAR(box.pmax.x, 14, 1e-5f);
    tri->DeleteThis();
}

TEST(DefaultShadeDataImpl, InterpolatesAndFramesTheHitFace) {
    LumoContext ctx;
    ctx.hit.bary = Point3(0.25f, 0.25f, 0.5f);
    ctx.hit.faceEdge1 = Point3(2, 0, 0);  // U grows along +X, two units per unit of U
    ctx.hit.faceEdge2 = Point3(0, 0, 3);  // V grows along +Z
    auto coords = [](Point3 uvw[3], int channel, LumoContext&) {
        if (channel != 1)
            return 0;
        uvw[0] = {0, 0, 0};
        uvw[1] = {1, 0, 0};
        uvw[2] = {0, 1, 0};
        return 1;
    };
    // With weights 0.25, 0.25 and 0.5, U is 0.25 * 1 and V is 0.5 * 1.
    expectNear(DefaultShadeDataImpl::getUVWcoords(coords, ctx, 1), {0.25f, 0.5f, 0}, "uvw");
    expectNear(DefaultShadeDataImpl::getUVWcoords(coords, ctx, 3), {0, 0, 0}, "no channel");
    Point3 bases[3];
    DefaultShadeDataImpl::getUVWbases(coords, ctx, 1, bases);
    // U rises from 0 to 1 along the first edge while V stays 0, so dP/du is that whole edge.
    expectNear(bases[0], {2, 0, 0}, "dP/du");
    expectNear(bases[1], {0, 0, 3}, "dP/dv");
    // The cross product of (2,0,0) and (0,0,3) is (0,-6,0), which normalises to -Y.
    expectNear(bases[2], {0, -1, 0}, "normal");
    // Filled with ones, so the zero expected below can only come from the call.
    Point3 derivs[2] = {{1, 1, 1}, {1, 1, 1}};
    DefaultShadeDataImpl::getUVWderivs(coords, ctx, 1, derivs);
    expectNear(derivs[0], {}, "derivative");
}

}  // namespace
}  // namespace LumoUtils
