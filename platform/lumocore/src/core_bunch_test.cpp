// Ray bunches traced through the core: every hit record is filled, through the hit
// primitive's bunch form where it has one and ray by ray where that form answers an error.
#include <gtest/gtest.h>

#include <stdexcept>

#include "lumocore/core.h"
#include "test_primitives.h"

namespace LumoUtils {
namespace {

// A sphere that fills hit records one by one only: its bunch form throws, as hair does.
class RayByRaySphere : public SphereLeaf {
  public:
    using SphereLeaf::SphereLeaf;
    void setIntersectionDataBunch(const RayBunch&, const BunchHits&, HitRecord*, const int*,
                                  int) const override {
        throw std::logic_error("Not implemented!");
    }
    void setIntersectionData(const RayRecord&, HitRecord& hit, int) const override {
        hit.faceIndex = 7;
    }
};

// A sphere that fills the records of a whole bunch at once.
class BunchSphere : public SphereLeaf {
  public:
    using SphereLeaf::SphereLeaf;
    void setIntersectionDataBunch(const RayBunch&, const BunchHits&, HitRecord* out,
                                  const int* slots, int count) const override {
        for (int i = 0; i < count; ++i)
            out[slots[i]].faceIndex = 9;
        ++calls;
    }
    mutable int calls = 0;
};

void aim(RayBunch& b, int slot, float x) {
    b.origin[0][slot] = x;
    b.origin[1][slot] = -10;
    b.origin[2][slot] = 0;
    b.dir[0][slot] = 0;
    b.dir[1][slot] = 1;
    b.dir[2][slot] = 0;
    b.time[slot] = 0;
    b.skipId[slot] = kNoSkipId;
}

TEST(CoreBunch, FillsEveryHitAndFallsBackToSingleRaysWhereTheBunchFormFails) {
    LumoCore core;
    core.beginFrame();
    RayByRaySphere hair(Point3(0, 0, 0), 1);
    BunchSphere ball(Point3(5, 0, 0), 1);
    core.addDynamicPrimitive(&hair, nullptr, core.newPrimitiveID());
    core.addDynamicPrimitive(&ball, nullptr, core.newPrimitiveID());
    core.compileScene();

    RayBunch bunch;
    bunch.count = 5;
    const float xs[] = {0, 0.5f, 5, 20, 5.2f};
    for (int s = 0; s < bunch.count; ++s)
        aim(bunch, s, xs[s]);
    BunchHits hits;
    HitRecord out[kBunchSize];
    EXPECT_EQ(core.intersectBunch(bunch, hits, out, 0), 4);
    EXPECT_EQ(bunch.allMissed, 0);
    EXPECT_EQ(out[0].faceIndex, 7);
    EXPECT_EQ(out[1].faceIndex, 7);
    EXPECT_EQ(out[2].faceIndex, 9);
    EXPECT_EQ(out[4].faceIndex, 9);
    EXPECT_EQ(ball.calls, 1);  // one call for both of its rays
    EXPECT_EQ(hits.hit[3], 0);
    EXPECT_NEAR(out[0].distance, 9.0, 1e-6);
    EXPECT_NEAR(hits.t[2], 9.0, 1e-6);

    for (int s = 0; s < bunch.count; ++s)
        aim(bunch, s, 40);
    EXPECT_EQ(core.intersectBunch(bunch, hits, out, 0), 0);
    EXPECT_EQ(bunch.allMissed, 1);
    core.endFrame();
}

}  // namespace
}  // namespace LumoUtils
