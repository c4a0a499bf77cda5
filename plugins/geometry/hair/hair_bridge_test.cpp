/*
 * Checks the bridge primitive and its shading answers on one small hair whose results can be
 * worked out by hand. The first test covers the segment arithmetic alone, the second the expand
 * and collapse cycle with its memory counts and strand ids. The last one sends a ray through a
 * compiled scene, fills the hit record from it and then puts the shading queries to that record.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "hair_bridge_primitive.h"
#include "hair_bridge_shading.h"
#include "hair_test_rays.h"
#include "lumocore/core.h"

namespace LumoUtils {
namespace {

// Four straight strands along +z at x = 0, 2, 4, 6 of 3 points, width 0.1.
HairBuffer fourStrands() {
    HairBuffer b;
    b.strandTotal = 4;
    // One count stands for all four strands, as in the uniform layout, so strand s starts at point
    // 3 * s.
    b.counts = {3};
    b.boxMargin = 1;
    b.uvws.emplace_back();
    for (int s = 0; s < 4; ++s)
        for (int k = 0; k < 3; ++k) {
            b.points.push_back(Point3(2.0f * float(s), 0, float(k)));
            b.widths.push_back(0.1f);
            b.uvws[0].push_back(Point3(0.1f * float(s), 0, 0));
        }
    b.pointTotal = 12;
    b.materialIds = {7, 0, 5, 1};
    // Comes after the points and widths, since the sides are computed from them and an empty point
    // array yields none.
    b.buildSides();
    return b;
}

TEST(SegmentFraction, IsTheClosestPointOfTheSegmentsLineUnclamped) {
    const double o[3] = {-5, 0.3, 0};
    const float d[3] = {1, 0, 0};
    // The ray runs along x at y = 0.3 and the segment is the unit length of the y axis, so the
    // fraction equals the ray's y.
    EXPECT_NEAR(segmentFraction(o, d, {0, 0, 0}, {0, 1, 0}), 0.3f, 1e-6f);
    const double o2[3] = {-5, 1.3, 0};
    EXPECT_NEAR(segmentFraction(o2, d, {0, 0, 0}, {0, 1, 0}), 1.3f, 1e-6f);
    const double o3[3] = {0, 0.5, 0};
    const float along[3] = {0, 1, 0};
    EXPECT_EQ(segmentFraction(o3, along, {0, 0, 0}, {0, 1, 0}), 0.0f) << "parallel";
}

TEST(HairBridgePrimitive, ExpandsOneStrandPerHairKeepingIdsAndRefusesBunches) {
    HairBuffer hair = fourStrands();
    LumoCore core;
    core.beginFrame();
    DynamicPrimitiveServer& server = core.primitiveServer();
    StaticHairBridgePrimitive prim;
    StaticHairBridgeShadeData data;
    HairBridgeShading shading;
    shading.shadeData = &data;
    prim.update(shading, &hair);
    StaticBox box;
    prim.getBBox(box);
    // The points span x from 0 to 6 and z from 0 to 2; the margin of 1 moves the limits to -1 and
    // 3.
    EXPECT_FLOAT_EQ(box.min[0], -1.0f);
    EXPECT_FLOAT_EQ(box.max[2], 3.0f);
    // Four strands at kStrandBytes, 4 * 112 = 448; collapsing must report the same amount for the
    // account to balance.
    EXPECT_EQ(prim.expandChildren(server, 0), 448);
    int first = prim.firstStrandId();
    EXPECT_EQ(prim.getStrandNumKnots(first + 2), 3);
    EXPECT_EQ(prim.collapseChildren(server, 0), 448);
    EXPECT_EQ(prim.expandChildren(server, 0), 448);
    EXPECT_EQ(prim.firstStrandId(), first) << "ids are reserved once";
    prim.collapseChildren(server, 0);
    EXPECT_THROW(prim.setIntersectionDataBunch(RayBunch(), BunchHits(), nullptr, nullptr, 0),
                 std::runtime_error);
    try {
        prim.setIntersectionDataBunch(RayBunch(), BunchHits(), nullptr, nullptr, 0);
    } catch (const std::exception& e) {
        EXPECT_STREQ(e.what(), "Not implemented!");
    }
    core.endFrame();

    MovingHairBuffer moving;
    // Merging the hair with itself gives zero velocities, which is enough to check the moving
    // strand size: 4 * 184 = 736.
    moving.merge(hair, hair, 0, 1);
    MovingHairBridgePrimitive mprim;
    mprim.update(shading, &moving);
    EXPECT_EQ(mprim.expandChildren(server, 0), 736);
    EXPECT_EQ(mprim.collapseChildren(server, 0), 736);
}

TEST(HairBridgePrimitive, FillsTheHitAndAnswersShadingFromTheBuffer) {
    HairBuffer hair = fourStrands();
    hair.wFlag = 1;
    LumoCore core;
    core.beginFrame();
    StaticHairBridgePrimitive prim;
    StaticHairBridgeShadeData data;
    StaticHairBridgeShadeInstance inst;
    HairBridgeShading shading;
    shading.shadeData = &data;
    shading.shadeInstance = &inst;
    prim.update(shading, &hair);
    core.addDynamicPrimitive(&prim, nullptr, core.newPrimitiveID());
    core.compileScene();
    // Through strand 2 (x = 4) at z = 1.5: segment 1, fraction 0.5.
    RayRecord r = rayAlongY(4.0, 1.5);
    ASSERT_TRUE(core.traceRay(r, 0));
    LumoContext ctx;
    ctx.ray = r;
    // The shading objects read the hit record, so it has to be filled before they are asked
    // anything.
    prim.setIntersectionData(r, ctx.hit, 0);
    EXPECT_EQ(ctx.hit.faceIndex, 2);
    EXPECT_NEAR(ctx.hit.segmentFraction, 0.5f, 1e-4f);
    EXPECT_EQ(ctx.hit.shadeData, &data);
    EXPECT_EQ(data.getMtlID(ctx), 5);
    Point3 uvw = data.getUVWcoords(ctx, 3);
    EXPECT_NEAR(uvw.x, 0.2f, 1e-5f);
    // W comes from the point index: segment 1 of 2 at fraction 0.5 gives 0.5 * 0.5 + 1 * 0.5 =
    // 0.75.
    EXPECT_NEAR(uvw.z, 0.75f, 1e-4f);
    HairDataRecord rec;
    ASSERT_NE(data.getInterface(kLumoMayaHairDataID), nullptr);
    data.getHairTangent(ctx, rec);
    EXPECT_NEAR(rec.tangent.z, 1.0f, 1e-5f);
    Point3 base = inst.getBasePoint(ctx, 1);
    EXPECT_NEAR(base.z, 1.5f, 1e-3f);
    EXPECT_NEAR(base.x, 4.0f, 1e-5f);
    core.endFrame();
}

}  // namespace
}  // namespace LumoUtils
