/*
 * Checks what a primitive answers when it overrides nothing optional, and how a shading query
 * travels from a segment through its owners. BarePrimitive fills in just the box methods, while
 * FurLike sits at the top of an owner chain and records the thread it was asked on.
 */
#include <gtest/gtest.h>

#include "hair_test_support.h"
#include "shadeable.h"

namespace LumoUtils {
namespace {

struct BarePrimitive : StaticDynamicPrimitive {
    void getBBox(StaticBox&) const override {}
    int getBBoxFlag() const override { return 1; }
    void splitBBox(int, float, StaticBox&, StaticBox&) const override {}
};

TEST(PrimitiveDefaults, NormalsAreZeroUnlessOverridden) {
    BarePrimitive p;
    RayRecord ray;
    RayBunch bunch;
    BunchHits hits;
    EXPECT_EQ(p.getGeomNormal(ray), Point3());
    EXPECT_EQ(p.getSmoothNormal(ray), Point3());
    EXPECT_EQ(p.getGeomNormalBunch(bunch, hits, 0), Point3());
    EXPECT_EQ(p.getSmoothNormalBunch(bunch, hits, 0), Point3());
    EXPECT_EQ(p.canExpand(), 0);
    EXPECT_EQ(p.getIndex(), -1);
    EXPECT_EQ(p.getType(), 0);
    EXPECT_EQ(p.intersectRay(ray), 0);
}

// The top of a chain segment -> strand -> face -> fur: it answers the shading queries.
struct FurLike : GenericPrimitive {
    struct Paint : Shadeable {
        void shade(LumoContext&) override {}
    } shadeable;
    RenderShadeable* getShadeable(const RayRecord&, const HitRecord&, int thread) const override {
        lastThread = thread;
        return const_cast<Paint*>(&shadeable);
    }
    mutable int lastThread = -1;
};

// The query starts at the segment and passes strand and face, which have no answer of their own,
// until fur returns its shadeable; thread 3 arrives unchanged. Shade data is null because fur
// doesn't override that query.
TEST(PrimitiveDefaults, ShadingQueriesClimbThreeOwnerLinks) {
    FurLike fur;
    BarePrimitive face;
    face.owner = &fur;
    TestGenerator gen(2);
    StraightHair hair(2, 0, 0, 0.1f);
    StaticHairStrand* strand = hair.makeStrand(gen, 1, &face);
    StaticHairSegmentLine seg;
    seg.owner = strand;
    RayRecord ray;
    HitRecord hit;
    EXPECT_EQ(seg.getShadeable(ray, hit, 3), &fur.shadeable);
    EXPECT_EQ(fur.lastThread, 3);
    EXPECT_EQ(seg.getShadeData(ray, hit, 3), nullptr);
    delete strand;
}

}  // namespace
}  // namespace LumoUtils
