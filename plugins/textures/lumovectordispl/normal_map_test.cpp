#include "normal_map.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "vectordispl_test_support.h"

namespace {

using vectordispl_test::ColorMap;
using vectordispl_test::contextOn;
using vectordispl_test::FixedShadeData;

struct Deleter {
    void operator()(ReferenceTarget* r) const { r->DeleteMe(); }
};

std::unique_ptr<LumoNormalMap, Deleter> newNormalMap() {
    return std::unique_ptr<LumoNormalMap, Deleter>(
        static_cast<LumoNormalMap*>(GetLumoNormalMapDesc()->Create()));
}

void expectNear(const Point3& a, const Point3& b) {
    EXPECT_NEAR(a.x, b.x, 1e-5f);
    EXPECT_NEAR(a.y, b.y, 1e-5f);
    EXPECT_NEAR(a.z, b.z, 1e-5f);
}

TEST(LumoNormalMap, BlockSlotAndControlIds) {
    auto map = newNormalMap();
    EXPECT_EQ(map->SubAnimName(0), "LumoNormalMap Parameters");
    EXPECT_EQ(map->NumSubTexmaps(), 1);
    EXPECT_EQ(map->GetSubTexmapSlotName(0), "Normal map");
    EXPECT_EQ(map->GetSubTexmapSlotName(5), "Normal map");
    EXPECT_EQ(map->GetParamBlock(0)->GetInt(normalmap_channel), 1);

    ParamBlockDesc2* pbd = GetLumoNormalMapDesc()->GetParamBlockDesc(0);
    ASSERT_NE(pbd, nullptr);
    EXPECT_EQ(pbd->FindParamDef("normal_map")->ctrl_IDs, std::vector<int>{100});
    EXPECT_EQ(pbd->FindParamDef("normal_map")->sub_tex, 0);
    EXPECT_EQ(pbd->FindParamDef("map_channel")->ctrl_IDs, (std::vector<int>{101, 102}));

    auto* slotted = new ColorMap(AColor(1, 0, 0, 1));
    map->SetSubTexmap(3, slotted);
    EXPECT_EQ(map->GetSubTexmap(0), slotted);
    map->Validity(0);
    EXPECT_EQ(map->cachedNormalMap(), slotted);
}

TEST(LumoNormalMap, WithoutAMapItIsFlat) {
    auto map = newNormalMap();
    map->Validity(0);
    ShadeContext sc;
    AColor c = map->EvalColor(sc);
    EXPECT_EQ(c.r, 0.5f);
    EXPECT_EQ(c.g, 0.5f);
    EXPECT_EQ(c.b, 1.0f);
    // No map: n = 0, so the perturbation takes the shading normal away.
    FixedShadeData data;
    auto ctx = contextOn(data);
    expectNear(map->EvalNormalPerturb(ctx), Point3(0, 0, -1));
    // A host context has no tangent frame.
    EXPECT_EQ(map->EvalNormalPerturb(sc), Point3(0, 0, 0));
}

TEST(LumoNormalMap, PerturbsTowardsTheMapNormalInTheChannelsFrame) {
    struct Case {
        AColor color;
        Point3 u, v, w;
        Point3 expected;
    } cases[] = {
        // The flat colour on an orthonormal frame with W along N: nothing changes.
        {{0.5f, 0.5f, 1, 1}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0, 0, 0}},
        // Red alone: p = U - N; the basis is normalised first.
        {{1, 0.5f, 0, 1}, {2, 0, 0}, {0, 3, 0}, {0, 0, 1}, {1, 0, -1}},
        // Green runs against V: p = -V - N.
        {{0.5f, 1, 0, 1}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0, -1, -1}},
        // A channel whose U runs along world y.
        {{1, 0.5f, 0, 1}, {0, 1, 0}, {-1, 0, 0}, {0, 0, 1}, {0, 1, -1}},
        // Blue is taken as it is, and the map normal is normalised.
        {{1, 0.5f, 1, 1}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0.70710677f, 0, 0.70710677f - 1}},
    };
    for (const Case& c : cases) {
        auto map = newNormalMap();
        map->SetSubTexmap(0, new ColorMap(c.color));
        map->GetParamBlock(0)->SetValue(normalmap_channel, 0, 3);
        map->Validity(0);
        FixedShadeData data;
        data.bases[0] = c.u, data.bases[1] = c.v, data.bases[2] = c.w;
        auto ctx = contextOn(data);
        expectNear(map->EvalNormalPerturb(ctx), c.expected);
        EXPECT_EQ(data.lastChannel, 3);
    }
}

TEST(LumoNormalMap, ChannelZeroGoesToTheShadeData) {
    auto map = newNormalMap();
    map->GetParamBlock(0)->SetValue(normalmap_channel, 0, 0);
    map->Validity(0);
    FixedShadeData data;
    auto ctx = contextOn(data);
    map->EvalNormalPerturb(ctx);
    EXPECT_EQ(data.lastChannel, 0);
}

TEST(LumoNormalMap, DegenerateChannelBasesStillGiveAUnitNormal) {
    // A channel whose layout collapsed (zero or parallel tangents) must not flatten the map's
    // normal into the shading normal or into nothing.
    const Point3 bases[][3] = {
        {{0, 0, 0}, {0, 1, 0}, {0, 0, 1}},
        {{1, 0, 0}, {1e-9f, 0, 0}, {0, 0, 1}},
        {{1, 0, 0}, {2, 0, 0}, {0, 0, 1}},
        {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}},
    };
    for (const auto& b : bases) {
        auto map = newNormalMap();
        map->SetSubTexmap(0, new ColorMap(AColor(1, 0.5f, 0, 1)));
        map->Validity(0);
        FixedShadeData data;
        data.bases[0] = b[0], data.bases[1] = b[1], data.bases[2] = b[2];
        auto ctx = contextOn(data);
        Point3 p = map->EvalNormalPerturb(ctx);
        Point3 shaded = p + Point3(0, 0, 1);
        ASSERT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z));
        EXPECT_NEAR(shaded.Length(), 1.0f, 1e-5f);
        EXPECT_NEAR(shaded.z, 0.0f, 1e-5f) << "red alone lies across the normal";
    }
}

}  // namespace
