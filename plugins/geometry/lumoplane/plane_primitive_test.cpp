// The plane primitive's ray test, and what a hit on a node's plane answers: texture
// coordinates, barycentrics, facets, and no plane at all for a singular transform.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include <lumocore/context.h>
#include <lumocore/core.h>

#include "lumoplane.h"
#include "plane_instance.h"

namespace {

using LumoUtils::RayRecord;

constexpr double kInf = std::numeric_limits<double>::infinity();

// Leaves skipId, the hit fields and the best distance at the record's defaults; a test that
// depends on one of them sets it itself or relies on that default.
RayRecord ray(Point3 o, Point3 d, double tmin, double tmax) {
    RayRecord r;
    r.origin[0] = o.x;
    r.origin[1] = o.y;
    r.origin[2] = o.z;
    r.dir[0] = d.x;
    r.dir[1] = d.y;
    r.dir[2] = d.z;
    r.tmin = tmin;
    r.tmax = tmax;
    return r;
}

// Every case runs against a plane through the origin with id 7. A miss must also leave the best
// distance and the hit primitive untouched, since a renderer tries many primitives on one record.
TEST(PlanePrimitive, HitsOnlyWhereTheSegmentCrossesThePlaneStrictly) {
    struct Case {
        const char* what;
        RayRecord r;
        Point3 normal;
        double bestSoFar;
        bool hit;
        double t;
    };
    // The same ray as the first case, which hits; only the matching id turns it into a miss.
    RayRecord skipping = ray({0, 0, 10}, {0, 0, -1}, 0, 100);
    skipping.skipId = 7;
    const Point3 up(0, 0, 1);
    // The distances at the two ends decide. Ending on the plane gives 10 and 0, product 0, not
    // strictly negative; parallel gives 10 and 10. From height 2e8 the segment is cut at 1e8,
    // still above the plane. Normal length 3 gives 30 and -270, and the same t of 10 as length 1.
    const Case cases[] = {
        {"down onto it", ray({0, 0, 10}, {0, 0, -1}, 0, 100), up, kInf, true, 10},
        {"segment ending on it", ray({0, 0, 10}, {0, 0, -1}, 0, 10), up, kInf, false, 0},
        {"parallel", ray({0, 0, 10}, {1, 0, 0}, 0, 100), up, kInf, false, 0},
        {"beyond the far limit", ray({0, 0, 2e8}, {0, 0, -1}, 0, kInf), up, kInf, false, 0},
        {"past the best distance", ray({0, 0, 10}, {0, 0, -1}, 0, 100), up, 5, false, 0},
        {"leaving the plane itself", skipping, up, kInf, false, 0},
        {"from below", ray({0, 0, -10}, {0, 0, 1}, 0, 100), up, kInf, true, 10},
        {"a node scaled along Z", ray({0, 0, 10}, {0, 0, -1}, 0, 100), {0, 0, 3}, kInf, true, 10},
        {"an unbounded ray", ray({0, -500, 100}, {0, 0.924f, -0.3827f}, 0, kInf), up, kInf, true,
         100 / 0.3827},
    };
    for (const Case& c : cases) {
        PlanePrimitive plane;
        plane.point = Point3(0, 0, 0);
        plane.normal = c.normal;
        plane.id = 7;
        // A copy, because the table is const and the ray test writes to the record.
        RayRecord r = c.r;
        r.hitT = c.bestSoFar;
        EXPECT_EQ(plane.intersectRay(r) != 0, c.hit) << c.what;
        if (c.hit) {
            // The tolerance is relative, as the segment's ends are computed in single precision:
            // about 0.26 for the unbounded ray's hit near 261.
            EXPECT_NEAR(r.hitT, c.t, 1e-3 * c.t) << c.what;
            EXPECT_EQ(r.hitPrimitive, &plane) << c.what;
            EXPECT_EQ(r.hitId, 7) << c.what;
        } else {
            EXPECT_EQ(r.hitT, c.bestSoFar) << c.what;
            EXPECT_EQ(r.hitPrimitive, nullptr) << c.what;
        }
    }
}

class PlaneInstance : public ::testing::Test {
  protected:
    void SetUp() override {
        plane = static_cast<InfinitePlane*>(GetInfinitePlaneDesc()->Create(FALSE));
        node = GetCOREInterface()->CreateObjectNode(plane);
        // Moved off the origin so that object and render space differ; a facet that mixed them up
        // would be 5 off in X.
        node->SetNodeTM(0, Matrix3::Translation(Point3(5, 0, 0)));
    }
    // The instances are locals of the test bodies, so they are gone before the scene is reset
    // under the node they use.
    void TearDown() override { GetCOREInterface()->ResetScene(); }

    InfinitePlane* plane = nullptr;
    INode* node = nullptr;
    LumoUtils::LumoCore core;
};

TEST_F(PlaneInstance, AHitAnswersObjectSpaceTextureCoordinatesAndBarycentrics) {
    InfinitePlaneInstance inst(plane, node, &core, 0);
    // Must come first: it supplies the matrix that compileGeometry copies into the primitive.
    inst.frameBegin(0, &core);
    ASSERT_TRUE(inst.hasPlane());
    core.beginFrame();
    ASSERT_EQ(inst.compileGeometry(&core), 1);
    EXPECT_EQ(inst.primitive().point, Point3(5, 0, 0));
    EXPECT_EQ(inst.primitive().normal, Point3(0, 0, 1));
    EXPECT_EQ(inst.primitive().owner, &inst);

    // Straight down onto (105, 250, 0), which is (100, 250, 0) in object space; the expected
    // values below follow from that point.
    RayRecord r = ray({105, 250, 10}, {0, 0, -1}, 0, 100);
    ASSERT_TRUE(inst.primitive().intersectRay(r));
    LumoUtils::HitRecord hit;
    // Asked through the recorded primitive, so the link from it back to its instance is tested as
    // well.
    r.hitPrimitive->setIntersectionData(r, hit, 0);
    EXPECT_EQ(hit.shadeable, static_cast<LumoUtils::RenderShadeable*>(&inst));
    EXPECT_EQ(hit.id, inst.primitive().id);
    EXPECT_NEAR(hit.distance, 10, 1e-9);
    EXPECT_NEAR(hit.point[0], 105, 1e-9);
    EXPECT_NEAR(hit.point[1], 250, 1e-9);
    EXPECT_EQ(hit.bary, Point3(-349, 100, 250));
    EXPECT_EQ(hit.faceBase, Point3(5, 0, 0));
    EXPECT_EQ(hit.faceEdge1, Point3(1, 0, 0));
    EXPECT_EQ(hit.faceEdge2, Point3(0, 1, 0));

    // Filled by hand with the hit and the two differentials, which are all that the facets asked
    // below read from it.
    LumoUtils::LumoContext ctx;
    ctx.hit = hit;
    ctx.dPdx = Point3(2, 0, 0);
    ctx.dPdy = Point3(0, 3, 0);
    LumoUtils::RenderShadeData* data = hit.shadeData;
    EXPECT_EQ(data->getUVWcoords(ctx, 1), Point3(1, 2.5f, 0));
    EXPECT_EQ(data->getUVWcoords(ctx, 7), Point3(1, 2.5f, 0));
    Point3 derivs[2];
    data->getUVWderivs(ctx, 1, derivs);
    // 2 units times 0.01; the node's offset of 5 must not show up here.
    EXPECT_EQ(derivs[0], Point3(0.02f, 0, 0));
    EXPECT_EQ(derivs[1], Point3(0, 0.03f, 0));
    EXPECT_EQ(data->getUVWnormal(ctx, 1), Point3(0, 0, 1));
    auto* object = static_cast<LumoUtils::ObjectShadeInstance*>(
        inst.getInterface(LumoUtils::kObjectShadeInstanceID));
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(object->getObjectHitPoint(ctx), Point3(100, 250, 0));
    // The object's origin lands on the node's position, so points, unlike vectors, do take the
    // translation.
    EXPECT_EQ(object->objectToRenderPoint(ctx, Point3()), Point3(5, 0, 0));
    core.endFrame();
}

TEST_F(PlaneInstance, AnswersItsFacetsAndNoBSDFWithoutARendererMaterial) {
    // No frameBegin here: the facets are members of the instance and can be fetched as soon as it
    // is constructed.
    InfinitePlaneInstance inst(plane, node, &core, 0);
    auto* bsdf = inst.getInterface(LumoUtils::kBSDFExtensionID);
    ASSERT_EQ(bsdf, &inst.bsdf());
    EXPECT_STREQ(bsdf->getInterfaceName(), "EXT_BSDF");
    LumoUtils::LumoContext ctx;
    EXPECT_EQ(inst.bsdf().getBSDF(ctx, 1), nullptr);  // the node has no material
    EXPECT_NE(inst.getInterface(LumoUtils::kDefaultLumoShadeDataID), nullptr);
    EXPECT_NE(inst.getInterface(LumoUtils::kDefaultLumoShadeInstanceID), nullptr);
    // An id that neither the instance nor its facets know ends in null.
    EXPECT_EQ(inst.getInterface(12345), nullptr);
}

TEST_F(PlaneInstance, ASingularTransformRegistersNoPlane) {
    // Flattened along Z: there is no plane normal and no inverse to map hits back through.
    node->SetNodeTM(0, Matrix3::Scale(Point3(1, 1, 0)));
    InfinitePlaneInstance inst(plane, node, &core, 0);
    inst.frameBegin(0, &core);
    EXPECT_FALSE(inst.hasPlane());
    core.beginFrame();
    // The core is valid, so the 0 comes from the missing plane alone.
    EXPECT_EQ(inst.compileGeometry(&core), 0);
    core.endFrame();
}

}  // namespace
