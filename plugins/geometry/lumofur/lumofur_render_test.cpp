/*
 * Drives a fur through the renderer's calls and checks which mesh snapshots it holds afterwards.
 * The fixture puts a source mesh whose shape depends on time in one node and the fur in another,
 * then links them by the fur's source parameter. Tests call init, renderBegin, frameBegin and
 * renderEnd through the render interface and read the results from the fur object itself. A
 * snapshot's time can be told both from its time field and from its stretched vertices, and a
 * counter of meshes made shows whether the source was asked again.
 */
#include <lumocore/core.h>

#include <host/texmap.h>

#include "lumofur_test_support.h"

namespace {

using LumoUtils::LumoCore;

// Two triangles (areas 0.5 and 2 at time 0) that stretch along x as time goes on: at time t
// every x is multiplied by 1 + t / 160, so a snapshot shows the time it was taken at.
class StretchingMesh : public GeomObject {
  public:
    Class_ID ClassID() override { return Class_ID(0x12, 0); }
    // Returns the same object for every time; the dependence on time lies in GetRenderMesh.
    ObjectState Eval(TimeValue) override { return ObjectState(this); }
    RefResult NotifyRefChanged(Interval, ReferenceTarget*, PartID&, RefMessage) override {
        return REF_SUCCEED;
    }
    // When not animated the object claims to be valid forever although its mesh still stretches
    // with t. A snapshot taken again without need therefore shows up as a different time and
    // stretch.
    Interval ObjectValidity(TimeValue t) override { return animated ? Interval(t, t) : FOREVER; }
    Mesh* GetRenderMesh(TimeValue t, INode*, BOOL& needDelete) override {
        // Lets a test tell kept samples from retaken ones.
        ++meshesMade;
        // At time 320 s is 3, so the triangles' areas grow from 0.5 and 2 to 1.5 and 6.
        const float s = 1 + t / 160.0f;
        auto* mesh = new Mesh;
        mesh->setNumVerts(5);
        mesh->setVert(0, {0, 0, 0});
        mesh->setVert(1, {1 * s, 0, 0});
        mesh->setVert(2, {0, 1, 0});
        mesh->setVert(3, {2 * s, 0, 0});
        mesh->setVert(4, {0, 2, 0});
        mesh->setNumFaces(2);
        // Both triangles have their right angle at vertex 0 and their legs on the axes, so each
        // area is half the product of the legs: s * 1 / 2 and 2s * 2 / 2.
        mesh->faces[0].setVerts(0, 1, 2);
        mesh->faces[1].setVerts(0, 3, 4);
        // Hands ownership to the caller, as a new mesh is allocated on each call.
        needDelete = TRUE;
        return mesh;
    }

    bool animated = false;
    int meshesMade = 0;
};

// A fur whose renderer asks for a given number of geometry samples.
class SampledFur : public LumoFur {
  public:
    int getNumGeometrySamples(LumoCore*, int) override { return samples; }
    int samples = 2;
};

// Counts the frames it was brought up to date for.
class CountingMap : public Texmap {
  public:
    void Update(TimeValue, Interval&) override { ++updates; }
    int updates = 0;
};

class FurRender : public FurTest {
  protected:
    // The base SetUp runs first, since the nodes are created through ip. The source parameter is
    // set here, so each test starts with a linked fur.
    void SetUp() override {
        FurTest::SetUp();
        source = new StretchingMesh;
        sourceNode = ip->CreateObjectNode(source);
        fur = new SampledFur;
        furNode = ip->CreateObjectNode(fur);
        fur->GetParamBlock(0)->SetValue(fur_sourceNode, 0, sourceNode);
        render = static_cast<LumoUtils::LumoRenderObject*>(
            fur->GetInterface(LumoUtils::LUMO_RENDER_OBJECT_INTERFACE));
    }
    // Changes the core alone; the fur reads the shutter at its next frameBegin.
    void blur(double open, double close) {
        core.frameData().motionBlur = true;
        core.cameraData().shutterOpen = open;
        core.cameraData().shutterClose = close;
    }
    // x of the first triangle's corner 1 in a snapshot: 1 + t / 160 at its time.
    static float stretchOf(LumoUtils::StaticMeshInfo* info) {
        // -1 stands for a missing snapshot or mesh; at times from 0 on the stretch is at least 1,
        // so the two cannot be confused.
        return info && info->getMesh() ? info->getMesh()->getVert(1).x : -1.0f;
    }

    LumoCore core;
    StretchingMesh* source = nullptr;
    INode* sourceNode = nullptr;
    SampledFur* fur = nullptr;
    INode* furNode = nullptr;
    LumoUtils::LumoRenderObject* render = nullptr;
};

TEST_F(FurRender, AnswersTheRendererInterface) {
    ASSERT_EQ(render, static_cast<LumoUtils::LumoRenderObject*>(fur));
    EXPECT_EQ(render->init(ObjectState(fur), furNode, &core), 1);
    EXPECT_EQ(render->object, fur);
    LumoUtils::LumoRenderInstance* instance = render->newRenderInstance(furNode, &core, 0);
    EXPECT_NE(instance, nullptr);
    render->deleteRenderInstance(instance);
    fur->ReleaseInterface(LumoUtils::LUMO_RENDER_OBJECT_INTERFACE, render);
}

// The reference frame, not the time given to renderBegin, decides which mesh is taken and which
// areas are stored.
TEST_F(FurRender, RenderBeginTakesTheReferenceFrameAndItsFaceAreas) {
    fur->GetParamBlock(0)->SetValue(fur_referenceFrame, 0, 320);  // stretched three times
    render->init(ObjectState(fur), furNode, &core);
    render->renderBegin(0, &core);
    EXPECT_EQ(fur->meshSnapshot().time, 320);
    EXPECT_FLOAT_EQ(stretchOf(&fur->meshSnapshot()), 3.0f);
    ASSERT_EQ(fur->faceCount(), 2);
    EXPECT_FLOAT_EQ(fur->faceAreas()[0], 1.5f);
    EXPECT_FLOAT_EQ(fur->faceAreas()[1], 6.0f);
    // The parameter snapshot has to carry the same reference areas as the fur.
    FurParams params;
    fur->getFurParams(0, params);
    EXPECT_EQ(params.refFaceCount, 2);
    EXPECT_EQ(params.refFaceAreas, fur->faceAreas());

    // The end of the render releases mesh, areas and samples alike.
    render->renderEnd(&core);
    EXPECT_EQ(fur->faceCount(), 0);
    EXPECT_EQ(fur->meshSnapshot().getMesh(), nullptr);
    EXPECT_EQ(fur->numSamples(), 0);
}

// Each case is a complete render. The source is valid forever, so samples left from the case
// before would be kept and its times compared with the wrong list.
TEST_F(FurRender, MotionBlurSamplesTheShutterEvenly) {
    struct Case {
        int asked;  // what getNumGeometrySamples answers
        double open, close;
        std::vector<TimeValue> times;
    };
    const Case cases[] = {
        {1, 100, 260, {100, 260}},  // never fewer than the shutter's two ends
        {2, 100, 260, {100, 260}},     {3, 100, 260, {100, 180, 260}},
        {5, 0, 10, {0, 2, 5, 7, 10}},  // truncated towards the open time
        {2, 100.7, 260.9, {100, 260}},
    };
    for (const Case& c : cases) {
        fur->samples = c.asked;
        blur(c.open, c.close);
        render->init(ObjectState(fur), furNode, &core);
        render->renderBegin(0, &core);
        render->frameBegin(0, &core);
        ASSERT_EQ(fur->numSamples(), int(c.times.size())) << "asked for " << c.asked;
        for (int k = 0; k < fur->numSamples(); ++k) {
            EXPECT_EQ(fur->sampleTime(k), c.times[std::size_t(k)]);
            EXPECT_EQ(fur->sample(k)->time, c.times[std::size_t(k)]);
            EXPECT_FLOAT_EQ(stretchOf(fur->sample(k)), 1 + c.times[std::size_t(k)] / 160.0f);
        }
        render->frameEnd(&core);
        render->renderEnd(&core);
    }
}

// Reuse is decided by the source's validity, not by the frame time: the first half keeps the
// samples of a constant source, the second retakes those of an animated one.
TEST_F(FurRender, SamplesAreKeptWhileTheSourceHoldsOverTheShutter) {
    blur(0, 80);
    render->init(ObjectState(fur), furNode, &core);
    render->renderBegin(0, &core);
    render->frameBegin(0, &core);
    ASSERT_EQ(fur->numSamples(), 2);
    LumoUtils::StaticMeshInfo* first = fur->sample(0);
    const int made = source->meshesMade;

    blur(160, 240);  // the next frame: the source is valid forever
    render->frameBegin(160, &core);
    EXPECT_EQ(source->meshesMade, made);
    EXPECT_EQ(fur->sample(0), first);
    // The kept sample still bears the time it was taken at, although the shutter now opens at 160.
    EXPECT_EQ(fur->sampleTime(0), 0);

    render->renderEnd(&core);

    source->animated = true;  // now valid only at the instant it was evaluated
    blur(0, 80);
    render->renderBegin(0, &core);
    render->frameBegin(0, &core);
    blur(160, 240);
    // Read after the first animated frame, so the difference below is the second frame's two
    // samples, one mesh each.
    const int before = source->meshesMade;
    render->frameBegin(160, &core);
    EXPECT_EQ(source->meshesMade, before + 2);
    EXPECT_EQ(fur->sampleTime(0), 160);
    EXPECT_EQ(fur->sampleTime(1), 240);
    render->renderEnd(&core);
}

// The first half has a source valid forever, the second one valid at a single instant.
TEST_F(FurRender, WithoutBlurTheSnapshotFollowsTheFrameOnlyOutsideItsValidity) {
    render->init(ObjectState(fur), furNode, &core);
    render->renderBegin(0, &core);
    render->frameBegin(320, &core);
    EXPECT_EQ(fur->meshSnapshot().time, 0) << "a source valid forever is not taken again";
    EXPECT_EQ(fur->numSamples(), 0);

    source->animated = true;
    // A new renderBegin is needed: the validity stored before the source became animated covers
    // all times, and frameBegin alone would keep the old mesh.
    render->renderBegin(0, &core);
    render->frameBegin(320, &core);
    EXPECT_EQ(fur->meshSnapshot().time, 320);
    EXPECT_FLOAT_EQ(stretchOf(&fur->meshSnapshot()), 3.0f);
    EXPECT_EQ(fur->snapshotValidity(), Interval(320, 320));
    EXPECT_EQ(fur->faceCount(), 2) << "the face areas stay those of the reference frame";
    // The mesh now held is stretched three times and would give 1.5; 0.5 is the area at time 0.
    EXPECT_FLOAT_EQ(fur->faceAreas()[0], 0.5f);
    render->renderEnd(&core);
}

TEST_F(FurRender, SampleLookupTakesTheNearestAndTheLaterAtAMidpoint) {
    EXPECT_EQ(fur->sampleAt(0), nullptr) << "no samples held";
    fur->samples = 3;
    blur(100, 260);  // samples at 100, 180, 260
    render->init(ObjectState(fur), furNode, &core);
    render->renderBegin(0, &core);
    render->frameBegin(0, &core);
    ASSERT_EQ(fur->numSamples(), 3);
    // The times lie on both sides of the midpoints 140 and 220, and also before the first sample
    // and after the last.
    const struct {
        TimeValue t;
        int sample;
    } cases[] = {{0, 0}, {100, 0}, {139, 0}, {140, 1}, {219, 1}, {220, 2}, {260, 2}, {900, 2}};
    for (const auto& c : cases)
        EXPECT_EQ(fur->sampleAt(c.t), fur->sample(c.sample)) << "at " << c.t;

    fur->samples = 2;
    blur(0, 3);  // an odd gap: half-way is 1.5
    // Drops the three samples first; with this constant source frameBegin would otherwise keep
    // them and ignore the new shutter.
    render->renderBegin(0, &core);
    render->frameBegin(0, &core);
    // 1 lies below the midpoint 1.5 and 2 above it; a midpoint cut to the integer 1 would give the
    // later sample for both.
    EXPECT_EQ(fur->sampleAt(1), fur->sample(0));
    EXPECT_EQ(fur->sampleAt(2), fur->sample(1));
    render->renderEnd(&core);
}

// Runs both paths of frameBegin without a source: every call has to go through and leave mesh,
// areas and samples empty.
TEST_F(FurRender, ADeletedSourceRendersNothingWithoutError) {
    ip->DeleteNode(sourceNode);
    ASSERT_EQ(fur->GetParamBlock(0)->GetINode(fur_sourceNode), nullptr);
    for (bool motionBlur : {false, true}) {
        core.frameData().motionBlur = motionBlur;
        core.cameraData().shutterClose = 80;
        EXPECT_EQ(render->init(ObjectState(fur), furNode, &core), 1);
        render->renderBegin(0, &core);
        render->frameBegin(0, &core);
        EXPECT_EQ(fur->meshSnapshot().getMesh(), nullptr);
        EXPECT_EQ(fur->faceCount(), 0);
        EXPECT_EQ(fur->numSamples(), 0);
        // The instance stays valid and registers nothing.
        LumoUtils::LumoRenderInstance* instance = render->newRenderInstance(furNode, &core, 0);
        ASSERT_NE(instance, nullptr);
        EXPECT_EQ(instance->isMoving(), motionBlur);
        instance->frameBegin(0, &core);
        EXPECT_EQ(instance->compileGeometry(&core), 0);
        render->deleteRenderInstance(instance);
        render->frameEnd(&core);
        render->renderEnd(&core);
    }
}

// The length map's switch is left at its default, which the expected count shows to be on; the
// density map is assigned but switched off. Two frames give two updates of the one and none of the
// other.
TEST_F(FurRender, FrameBeginUpdatesTheMapsThatAreSwitchedOn) {
    IParamBlock2* maps = fur->GetParamBlock(1);
    auto* length = new CountingMap;
    auto* density = new CountingMap;
    maps->SetValue(fur_map_length, 0, length);
    maps->SetValue(fur_map_density, 0, density);
    maps->SetValue(fur_map_density_on, 0, 0);
    render->init(ObjectState(fur), furNode, &core);
    render->renderBegin(0, &core);
    render->frameBegin(0, &core);
    render->frameBegin(160, &core);
    EXPECT_EQ(length->updates, 2);
    EXPECT_EQ(density->updates, 0);
    render->renderEnd(&core);
}

}  // namespace
