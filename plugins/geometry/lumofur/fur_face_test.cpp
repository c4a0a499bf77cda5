// Fur faces and primitives over a flat square: expansion into strands with ids that survive
// collapses, the hit record of a hair, and moving fur intersected where it is at the ray's time.
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "fur_geometry_test_support.h"
#include "fur_shading.h"
#include "hair_boxes.h"

namespace {

using namespace LumoUtils;
using furtest::ConstantMap;
using furtest::rayAlongY;
using furtest::SquareSnapshot;
using furtest::straightFur;

// What a strand is, for comparing one expansion with another.
struct StrandRecord {
    int id;
    std::vector<float> data;  // knots, sideA, sideB
    bool operator==(const StrandRecord&) const = default;
};

class FurFaces : public FurTest {
  protected:
    void SetUp() override {
        FurTest::SetUp();
        square.emplace(ip);
    }
    void TearDown() override {
        core.endFrame();
        primitive.reset();
        square.reset();
        FurTest::TearDown();
    }
    // A fur primitive over the square, registered with the core as a compiled scene.
    void build(const FurParams& params) {
        core.beginFrame();
        primitive = std::make_unique<StaticFurPrimitive>();
        primitive->params = params;
        primitive->core = &core;
        primitive->setup(&square->mesh, nullptr, nullptr, nullptr, nullptr);
        core.addDynamicPrimitive(primitive.get(), nullptr, core.newPrimitiveID());
        core.compileScene();
    }
    bool trace(RayRecord& ray) { return core.traceRay(ray, 0); }
    // Rays across the square from both sides, so that every face and hair has been entered.
    void growAll() {
        for (int i = 0; i < 10; ++i)
            for (double z : {0.2, 0.5, 0.8})
                for (int side = 0; side < 2; ++side) {
                    RayRecord r = rayAlongY(0.05 + 0.1 * i, z);
                    if (side) {
                        r.origin[1] = 6;
                        r.dir[1] = -1;
                    }
                    trace(r);
                }
    }
    // Every strand of every face, face by face in hair order.
    std::vector<StrandRecord> strands() const {
        std::vector<StrandRecord> out;
        const int n = primitive->getNumKnots();
        for (int f = 0; f < primitive->registeredFaces(); ++f) {
            std::vector<StrandRecord> face;
            for (const StaticHairStrand* s = primitive->faces()[f].strandHead; s; s = s->next) {
                StrandRecord r{s->id, {}};
                for (int k = 0; k < 3 * n; ++k)
                    for (float c : {s->knots[k].x, s->knots[k].y, s->knots[k].z})
                        r.data.push_back(c);
                face.insert(face.begin(), r);  // the list holds the newest first
            }
            out.insert(out.end(), face.begin(), face.end());
        }
        return out;
    }
    HitRecord hitOf(const RayRecord& ray) {
        LumoContext& ctx = core.rootContext(0);
        ctx.setRay(ray.origin, ray.dir, ray.tmin, ray.tmax, ray.skipId);
        ctx.ray.time = ray.time;
        HitRecord hit;
        hit.id = -1;
        if (!core.intersectScene(ctx, hit))
            hit.id = -1;
        return hit;
    }

    std::optional<SquareSnapshot> square;
    LumoCore core;
    std::unique_ptr<StaticFurPrimitive> primitive;
};

TEST_F(FurFaces, RegrowTheSameStrandsWithTheSameIdsAfterEveryCollapse) {
    build(straightFur(30));
    growAll();
    ASSERT_EQ(primitive->registeredFaces(), 2);
    const std::vector<StrandRecord> first = strands();
    ASSERT_EQ(first.size(), 60u);  // nothing culls a straight hair
    const int firstFace = primitive->firstFaceId();
    for (int f = 0; f < 2; ++f) {
        const StaticFurFace& face = primitive->faces()[f];
        EXPECT_EQ(face.id, firstFace + f);
        for (const StaticHairStrand* s = face.strandHead; s; s = s->next) {
            EXPECT_GE(s->id - face.firstStrandId, 0);
            EXPECT_LT(s->id - face.firstStrandId, face.strandCount);
        }
    }

    // The whole fur collapses (faces freed, knot blocks returned) and grows again.
    core.primitiveServer().collapseAll(0);
    EXPECT_EQ(primitive->registeredFaces(), 0);
    growAll();
    EXPECT_EQ(primitive->firstFaceId(), firstFace);
    EXPECT_EQ(strands(), first);
}

TEST_F(FurFaces, AFaceWhoseHairsAreAllCulledStillReservesTheirIds) {
    ConstantMap none(0.0f);
    FurParams params = straightFur(7);
    params.densityMap = &none;
    build(params);
    Point3 corners[3] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}},
           normals[3] = {{0, 0, 1}, {0, 0, 1}, {0, 0, 1}};
    StaticFurFace face;
    face.init(primitive.get(), 0, 7, corners, normals);
    EXPECT_TRUE(face.box.isEmpty());
    DynamicPrimitiveServer& server = core.primitiveServer();
    EXPECT_EQ(face.expandChildren(server, 0), 0);
    EXPECT_EQ(face.strandHead, nullptr);
    ASSERT_NE(face.firstStrandId, -1);
    EXPECT_EQ(server.reserveIds(1), face.firstStrandId + 7);
}

TEST_F(FurFaces, AHitNamesItsHairTheRootItGrewFromAndItsPlaceAlongIt) {
    build(straightFur(1, 4, 1.0f));
    growAll();
    ASSERT_EQ(primitive->registeredFaces(), 2);
    for (int f = 0; f < 2; ++f) {
        const StaticFurFace& face = primitive->faces()[f];
        const StaticHairStrand* strand = face.strandHead;
        ASSERT_NE(strand, nullptr);
        const Point3 root = strand->knots[0];
        // Half-way up segment 1 of 3: the hair's middle.
        const HitRecord hit = hitOf(rayAlongY(root.x, 0.5));
        ASSERT_EQ(hit.id, strand->id) << "face " << f;
        EXPECT_EQ(hit.faceIndex, f);
        const Point3 r = face.corners[0] * hit.bary.x + face.corners[1] * hit.bary.y +
                         face.corners[2] * hit.bary.z;
        EXPECT_NEAR(r.x, root.x, 1e-5f);
        EXPECT_NEAR(r.y, root.y, 1e-5f);
        EXPECT_NEAR(hit.segmentFraction, 0.5f, 1e-3f);
        EXPECT_NEAR(furStrandCoordinate(hit), 0.5f, 1e-3f);
        EXPECT_NEAR(hit.distance, root.y + 5.0, 0.03);
        EXPECT_EQ(hit.faceBase, face.corners[0]);
        EXPECT_EQ(hit.faceEdge2, face.corners[2] - face.corners[0]);

        // A ray leaving the hair passes through it.
        RayRecord leaving = rayAlongY(root.x, 0.5);
        leaving.skipId = hit.id;
        EXPECT_NE(hitOf(leaving).id, strand->id);
    }
}

TEST_F(FurFaces, ABunchOfRaysThroughFurIsFilledRayByRay) {
    build(straightFur(1, 4, 1.0f));
    growAll();
    const StaticHairStrand* strand = primitive->faces()[1].strandHead;
    ASSERT_NE(strand, nullptr);
    RayBunch bunch;
    bunch.count = 2;
    for (int s = 0; s < 2; ++s) {
        const RayRecord r = rayAlongY(strand->knots[0].x, s ? 0.25 : 0.75);
        for (int a = 0; a < 3; ++a) {
            bunch.origin[a][s] = float(r.origin[a]);
            bunch.dir[a][s] = r.dir[a];
        }
        bunch.time[s] = 0;
        bunch.skipId[s] = kNoSkipId;
    }
    BunchHits hits;
    HitRecord out[kBunchSize];
    ASSERT_EQ(core.intersectBunch(bunch, hits, out, 0), 2);
    for (int s = 0; s < 2; ++s) {
        EXPECT_EQ(out[s].id, strand->id);
        EXPECT_EQ(out[s].faceIndex, 1);  // written by the fur's own hit record
        EXPECT_NEAR(furStrandCoordinate(out[s]), s ? 0.25f : 0.75f, 2e-3f);
    }
}

TEST(FurClosestApproach, IsTheSegmentParameterNearestTheRay) {
    struct Case {
        double origin[3];
        float dir[3];
        float expected;
    };
    const Point3 k0(0, 0, 0), k1(0, 0, 2);
    const Case cases[] = {
        {{0, -5, 1}, {0, 1, 0}, 0.5f},     // square across the middle
        {{0, -5, 0.5}, {0, 1, 0}, 0.25f},  //
        {{0, -5, 3}, {0, 1, 0}, 1.0f},     // past the second knot: held at the segment's end
        {{0, -5, -1}, {0, 1, 0}, 0.0f},    //
        {{0, 0, -5}, {0, 0, 1}, 0.0f},     // along the segment: no nearest point
        {{0, -5, 1}, {0, 0.7071f, -0.7071f}, 0.0f},  // slanting down below the first knot
    };
    for (const Case& c : cases)
        EXPECT_NEAR(closestApproach(c.origin, c.dir, k0, k1), c.expected, 1e-5f)
            << c.origin[2] << " " << c.dir[2];
    // The same geometry a thousand times smaller gives the same parameter.
    const double small[3] = {0, -0.005, 0.0005};
    const float across[3] = {0, 1, 0};
    EXPECT_NEAR(closestApproach(small, across, k0 / 1000, k1 / 1000), 0.25f, 1e-4f);
}

TEST_F(FurFaces, AThickHairIsCutAtItsFaceBox) {
    ConstantMap fivefold(5.0f);  // hairs five times as thick as the box pass assumes
    FurParams params = straightFur(20);
    params.thicknessMap = &fivefold;
    build(params);
    growAll();
    ASSERT_EQ(primitive->registeredFaces(), 2);
    bool someCut = false;
    const StaticBox everything{{-1e30f, -1e30f, -1e30f}, {1e30f, 1e30f, 1e30f}};
    for (int f = 0; f < 2; ++f) {
        const StaticFurFace& face = primitive->faces()[f];
        for (const StaticHairStrand* s = face.strandHead; s; s = s->next) {
            const StaticBox whole = strandBox(s->knots, s->sideA, s->sideB, 4, everything);
            for (int a = 0; a < 3; ++a) {
                EXPECT_GE(s->box.min[a], face.box.min[a]);
                EXPECT_LE(s->box.max[a], face.box.max[a]);
                someCut = someCut || whole.min[a] < face.box.min[a];
            }
        }
    }
    EXPECT_TRUE(someCut);
}

TEST(MovingFurFace, GivesItsCornersUnchangedAtBothEnds) {
    const Point3 c0[3] = {{0.1f, 0.2f, 0.3f}, {1.7f, 0.3f, 0}, {0.3f, 2.9f, 0.1f}};
    const Point3 c1[3] = {{5.3f, 0.7f, 0.1f}, {6.1f, 0.9f, 0.3f}, {5.9f, 3.3f, 0.7f}};
    const Point3 n[3] = {{0, 0, 1}, {0, 0, 1}, {0, 0, 1}};
    const MovingBox known;
    MovingFurFace face;
    face.init(nullptr, 0, 0, 0.3f, c0, n, 0.7f, c1, n, &known);
    Point3 at[3];
    face.getCornersAt(0.3f, at);
    for (int c = 0; c < 3; ++c)
        EXPECT_EQ(at[c], c0[c]);
    face.getCornersAt(0.7f, at);
    for (int c = 0; c < 3; ++c)
        EXPECT_EQ(at[c], c1[c]);
    face.getCornersAt(0.5f, at);
    EXPECT_NEAR(at[0].x, 2.7f, 1e-5f);
}

}  // namespace
