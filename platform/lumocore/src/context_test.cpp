// The shading context's frames: points and directions between render (world), object and
// camera space for a hit on a moved, turned and scaled node; its hits; and how a new ray starts.
#include <gtest/gtest.h>

#include <limits>

#include "lumocore/context.h"
#include "lumocore/core.h"

namespace LumoUtils {
namespace {

void expectNear(const Point3& a, const Point3& b, const char* what) {
    EXPECT_NEAR(a.x, b.x, 1e-4f) << what;
    EXPECT_NEAR(a.y, b.y, 1e-4f) << what;
    EXPECT_NEAR(a.z, b.z, 1e-4f) << what;
}

TEST(LumoContextFrames, ConvertsBetweenTheHitObjectWorldAndCamera) {
    LumoCore core;
    Matrix3 camToWorld = Matrix3::RotateX(0.5f) * Matrix3::Translation({0, -30, 4});
    core.cameraData().worldToCamera = Inverse(camToWorld);

    RenderNodeInfo node;
    node.objectToWorld =
        Matrix3::Scale({2, 2, 2}) * Matrix3::RotateZ(1.5707963f) * Matrix3::Translation({10, 0, 5});
    node.worldToObject = Inverse(node.objectToWorld);
    HitRecord hit;
    hit.nodeInfo = &node;
    Point3 objectPoint(1, 2, 3);
    Point3 world = objectPoint * node.objectToWorld;
    hit.point[0] = world.x, hit.point[1] = world.y, hit.point[2] = world.z;

    LumoContext ctx;
    ctx.core = &core;
    ctx.takeHit(1, hit);
    expectNear(ctx.P(), world, "render space is world space");
    expectNear(ctx.PObj(), objectPoint, "object point");
    expectNear(ctx.PointFrom(objectPoint, REF_OBJECT), world, "from object");
    expectNear(ctx.PointTo(world, REF_WORLD), world, "world");
    expectNear(ctx.PointFrom(ctx.PointTo(world, REF_CAMERA), REF_CAMERA), world, "camera");
    expectNear(ctx.PointTo(Point3(0, -30, 4), REF_CAMERA), {}, "the eye");

    // Object +X is world +Y scaled by two; without the scale it stays unit length.
    expectNear(ctx.VectorFrom({1, 0, 0}, REF_OBJECT), {0, 2, 0}, "vector");
    expectNear(ctx.VectorFromNoScale({1, 0, 0}, REF_OBJECT), {0, 1, 0}, "no scale");
    expectNear(ctx.VectorTo({0, 2, 0}, REF_OBJECT), {1, 0, 0}, "vector back");
    expectNear(ctx.VectorToNoScale({0, 1, 0}, REF_OBJECT), {1, 0, 0}, "no scale back");
    expectNear(ctx.VectorFromNoScale(ctx.VectorToNoScale({0, 0, 1}, REF_CAMERA), REF_CAMERA),
               {0, 0, 1}, "camera round trip");

    // A hit whose geometry knows no node, and a miss, have the identity object frame.
    hit.nodeInfo = nullptr;
    ctx.takeHit(1, hit);
    expectNear(ctx.PObj(), world, "no node");
    ctx.setObjectFrame(node.objectToWorld, node.worldToObject);
    ctx.takeHit(0, hit);
    expectNear(ctx.PointTo(world, REF_OBJECT), world, "miss");
}

// A camera ray straight down the -Z axis onto the plane z = 0, its neighbours one pixel over
// 0.01 to the right and 0.02 down in direction.
TEST(LumoContextHits, KeepTheTracedPointTheDifferentialsAndANewKey) {
    LumoContext ctx;
    double origin[3] = {0, 0, 10};
    float dir[3] = {0, 0, -1};
    ctx.setRay(origin, dir, 0, 1e30);
    ctx.diffs.dDdx = Point3(0.01f, 0, 0);
    ctx.diffs.dDdy = Point3(0, -0.02f, 0);
    HitRecord hit;
    hit.point[2] = 0;
    hit.geomNormal = Point3(0, 0, 1);
    hit.subFaceIndex = 3;
    hit.subFaceSelector = 2;
    ctx.takeHit(1, hit);
    expectNear(ctx.dPdx, {0.1f, 0, 0}, "one pixel right on the plane");
    expectNear(ctx.dPdy, {0, -0.2f, 0}, "one pixel down on the plane");
    EXPECT_EQ(ctx.hit.subFaceIndex, 3);
    EXPECT_EQ(ctx.hit.subFaceSelector & 3, 2);
    std::uint32_t first = ctx.shadingKey;
    EXPECT_NE(first, 0u);
    ctx.hit.point[0] = 5;  // a texture moves the point for a while
    EXPECT_EQ(ctx.Pref[0], 0.0) << "the traced point stays";
    ctx.takeHit(1, hit);
    EXPECT_NE(ctx.shadingKey, first) << "every hit is a new shading point";

    ctx.diffs = RayDifferentials();
    ctx.takeHit(1, hit);
    expectNear(ctx.dPdx, {}, "no differentials");
    // A ray along the plane never meets it: no footprint rather than an infinite one.
    ctx.diffs.dDdx = Point3(0, 0, 1);
    ctx.takeHit(1, hit);
    expectNear(ctx.dPdx, {}, "parallel neighbour");
    EXPECT_EQ(kContextMovedPoint, 0x400000u);
}

// setRay starts a ray afresh: nothing of the context's last ray's hit survives, and a
// secondary's ray is at its parent's moment in the shutter.
TEST(LumoContextRays, ANewRayForgetsTheLastHitAndASecondaryKeepsItsParentsTime) {
    LumoCore core;
    core.frameData().renderThreads = 1;
    core.beginFrame();
    LumoContext& root = core.rootContext(0);
    double origin[3] = {1, 2, 3};
    float dir[3] = {0, 0, 1};
    root.setRay(origin, dir, 0, 10);
    root.ray.time = 0.75f;
    LumoContext* s = root.spawnSecondary(RayKind::Occlusion);
    ASSERT_NE(s, nullptr);
    s->ray.hitT = 2;
    s->ray.hitTriangle = 5;
    s->ray.hitId = 9;
    s->ray.time = 0.1f;
    double from[3] = {4, 5, 6};
    float along[3] = {0, 1, 0};
    s->setRay(from, along, 0.5, 2, 42);
    EXPECT_EQ(s->ray.time, 0.75f);
    EXPECT_FALSE(s->ray.hasHit());
    EXPECT_EQ(s->ray.hitT, std::numeric_limits<double>::infinity());
    EXPECT_EQ(s->ray.hitId, -1);
    EXPECT_EQ(s->ray.origin[2], 6.0);
    EXPECT_EQ(s->ray.dir[1], 1.0f);
    EXPECT_EQ(s->ray.tmin, 0.5);
    EXPECT_EQ(s->ray.tmax, 2.0);
    EXPECT_EQ(s->ray.skipId, 42);
    root.releaseSecondary(s);
}

}  // namespace
}  // namespace LumoUtils
