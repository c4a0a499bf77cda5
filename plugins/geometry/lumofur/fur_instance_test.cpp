// The fur's render instances driven as the renderer drives them: the W coordinate along the
// hair, the hair extension, velocity transforms and one moving primitive per sample interval.
#include <gtest/gtest.h>

#include <lumocore/channels.h>

#include "fur_geometry_test_support.h"
#include "fur_instance.h"

namespace {

using namespace LumoUtils;
using furtest::rayAlongY;
using furtest::SquareSource;

// A fur whose renderer asks for a given number of geometry samples.
class SampledFur : public LumoFur {
  public:
    int getNumGeometrySamples(LumoCore*, int) override { return samples; }
    int samples = 2;
};

// Fixture with one source square and one fur node. Tests change parameters or core settings first,
// then call startFrame, since the instance reads them while the frame is brought up.
class FurInstances : public FurTest {
  protected:
    void SetUp() override {
        FurTest::SetUp();
        source = new SquareSource;
        sourceNode = ip->CreateObjectNode(source);
        fur = new SampledFur;
        furNode = ip->CreateObjectNode(fur);
        IParamBlock2* pb = fur->GetParamBlock(lumofur_params);
        pb->SetValue(fur_sourceNode, 0, sourceNode);
        // One hair per face, of length 1 and with no variation or gravity, stands straight up from
        // the square. Its height z then equals the fraction of its length, which lets the tests
        // compare W with z directly.
        pb->SetValue(fur_distribution, 0, int(fur_distribution_perFace));
        pb->SetValue(fur_perFace, 0, 1);
        pb->SetValue(fur_numKnots, 0, 5);
        pb->SetValue(fur_length, 0, 1.0f);
        pb->SetValue(fur_lengthVar, 0, 0.0f);
        pb->SetValue(fur_gravity, 0, 0.0f);
        pb->SetValue(fur_directionVar, 0, 0.0f);
    }
    void TearDown() override {
        finishRender();
        FurTest::TearDown();
    }
    // Undoes startFrame: the core's frame ends first, then the frame and render ends, the instance
    // ahead of the fur each time. Clearing the pointer makes a second call harmless, so a test may
    // finish early and start another frame before TearDown calls this again.
    void finishRender() {
        if (!instance)
            return;
        core.endFrame();
        instance->frameEnd(&core);
        fur->frameEnd(&core);
        instance->renderEnd(&core);
        fur->renderEnd(&core);
        fur->deleteRenderInstance(instance);
        instance = nullptr;
    }
    // One frame at time 0 brought up to the first ray, as the renderer does it.
    void startFrame() {
        fur->init(ObjectState(fur), furNode, &core);
        instance = fur->newRenderInstance(furNode, &core, 0);
        ASSERT_NE(instance, nullptr);
        fur->renderBegin(0, &core);
        instance->renderBegin(0, &core);
        core.beginFrame();
        fur->frameBegin(0, &core);
        instance->frameBegin(0, &core);
        // The primitives are registered here, so this has to come before the scene is compiled.
        compiled = instance->compileGeometry(&core);
        core.compileScene();
    }
    // The first hit along +y at (x, ., z), shaded data left in the root context.
    LumoContext* hit(double x, double z) {
        // The context belongs to the core, so the returned pointer is not the caller's to free. A
        // miss gives null.
        LumoContext& ctx = core.rootContext(0);
        RayRecord r = rayAlongY(x, z);
        ctx.setRay(r.origin, r.dir, 0, 1e30);
        HitRecord h;
        if (!core.intersectScene(ctx, h))
            return nullptr;
        ctx.takeHit(1, h);
        return &ctx;
    }
    // x of a hair root of the frame's fur.
    float someRootX() {
        // Ten rays at x = 0.05 to 0.95 sweep the square halfway up the hairs.
        for (int i = 0; i < 10; ++i) {  // grows the fur
            RayRecord r = rayAlongY(0.05 + 0.1 * i, 0.5);
            core.traceRay(r, 0);
        }
        // The cast is unchecked, so this helper is for tests with motion blur off.
        const auto* prim = static_cast<LumoFurInstance*>(instance)->primitive();
        const StaticHairStrand* strand = prim->faces()[0].strandHead;
        // -1 lies outside the square, so a later ray aimed there misses and the test fails on a
        // null context.
        return strand ? strand->knots[0].x : -1.0f;
    }

    LumoCore core;
    SquareSource* source = nullptr;
    INode* sourceNode = nullptr;
    SampledFur* fur = nullptr;
    INode* furNode = nullptr;
    LumoRenderInstance* instance = nullptr;
    int compiled = 0;
};

// Uses a channel the mesh has, so W must replace the third coordinate and leave the other two
// alone.
TEST_F(FurInstances, GiveTheHairsPositionAsWOnTheWChannel) {
    IParamBlock2* pb = fur->GetParamBlock(lumofur_params);
    pb->SetValue(fur_generateWcoord, 0, 1);
    pb->SetValue(fur_wChannel, 0, 1);
    startFrame();
    ASSERT_EQ(compiled, 1);
    const float x = someRootX();
    struct Case {
        double z;
        float w;
    };
    // Near the root, the middle and near the tip: on a hair of length 1, a hit at z = 0.02 has
    // gone 0.02 of the way.
    for (const Case& c : {Case{0.02, 0.02f}, Case{0.5, 0.5f}, Case{0.98, 0.98f}}) {
        LumoContext* ctx = hit(x, c.z);
        ASSERT_NE(ctx, nullptr) << c.z;
        Point3 uvw[3];
        auto* data = static_cast<FurShadeData*>(ctx->shadeData);
        // The result tells whether the channel gave coordinates: 1 here, 0 for channel 7 below.
        ASSERT_EQ(data->getTexCoords(uvw, 1, *ctx), 1);
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(uvw[k].z, c.w, 2e-3f) << c.z;
        EXPECT_EQ(uvw[1].x, 1.0f);  // the mesh's own U and V stay
        // A channel the mesh lacks has no coordinates.
        EXPECT_EQ(data->getTexCoords(uvw, 7, *ctx), 0);
    }
}

// With no mesh coordinates on channel 3, U and V are expected to be 0 and W still to be generated,
// giving (0, 0, 0.5) halfway up the hair.
TEST_F(FurInstances, GiveTheWOnAChannelTheMeshLacksAndTheHairDirection) {
    IParamBlock2* pb = fur->GetParamBlock(lumofur_params);
    pb->SetValue(fur_generateWcoord, 0, 1);
    pb->SetValue(fur_wChannel, 0, 3);
    startFrame();
    LumoContext* ctx = hit(someRootX(), 0.5);
    ASSERT_NE(ctx, nullptr);
    Point3 uvw[3];
    ASSERT_EQ(ctx->shadeData->getUVWcoords(*ctx, 3), Point3(0, 0, 0.5f));
    ASSERT_EQ(static_cast<FurShadeData*>(ctx->shadeData)->getTexCoords(uvw, 3, *ctx), 1);
    EXPECT_EQ(uvw[0], Point3(0, 0, uvw[0].z));
    // The tangent is reached through the shading data's interface lookup, the way a hair material
    // would ask for it.
    auto* hair = static_cast<LumoMayaHairDataInterface*>(
        static_cast<FurShadeData*>(ctx->shadeData)->getInterface(kLumoMayaHairDataID));
    ASSERT_NE(hair, nullptr);
    HairDataRecord record;
    hair->getHairTangent(*ctx, record);
    EXPECT_NEAR(record.tangent.z, 1.0f, 1e-5f);  // straight up
}

// The source moves 20 units in 160 ticks, or 0.125 a tick, so the transform taken 8 ticks after
// the frame is 1 unit along x.
TEST_F(FurInstances, TakeTheVelocityTransformOnlyForAVelocityChannel) {
    sourceNode->SetNodeTM(0, Matrix3());
    sourceNode->SetNodeTM(160, Matrix3::Translation(Point3(20, 0, 0)));
    NamedRenderChannel velocity(113, "velocity");
    core.frameData().channels.push_back(&velocity);
    startFrame();
    const auto* still = static_cast<LumoFurInstance*>(instance);
    EXPECT_NEAR(still->meshSnapshot().velocityTM.GetTrans().x, 1.0f, 1e-4f);  // 8 ticks on
    // The first instance has to be released before startFrame overwrites the pointer to it.
    finishRender();
    // Also drops the pointer to the local channel before that goes out of scope, ahead of
    // TearDown.
    core.frameData().channels.clear();
    startFrame();
    EXPECT_EQ(static_cast<LumoFurInstance*>(instance)->meshSnapshot().velocityTM, Matrix3());
}

TEST_F(FurInstances, MakeOneMovingPrimitivePerSampleInterval) {
    fur->samples = 3;
    // Must be set before startFrame, because the choice between a static and a moving instance is
    // made when the instance is created; the dynamic_cast below checks that choice.
    core.frameData().motionBlur = true;
    core.cameraData().shutterOpen = 0;
    core.cameraData().shutterClose = 80;
    startFrame();
    auto* moving = dynamic_cast<MovingLumoFurInstance*>(instance);
    ASSERT_NE(moving, nullptr);
    EXPECT_EQ(compiled, 2);
    ASSERT_EQ(moving->sampleCount(), 3);
    ASSERT_EQ(moving->primitiveCount(), 2);
    EXPECT_EQ(moving->primitive(0)->intervalStart(), 0.0f);
    EXPECT_EQ(moving->primitive(0)->intervalEnd(), 0.5f);
    EXPECT_EQ(moving->primitive(1)->intervalStart(), 0.5f);
    EXPECT_EQ(moving->primitive(1)->intervalEnd(), 1.0f);
    // The second primitive starts at sample 1 yet still refers to sample 0, the first of the whole
    // shutter.
    EXPECT_EQ(moving->primitive(1)->firstSample(), &moving->sample(0));
}

}  // namespace
