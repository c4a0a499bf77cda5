#include "vector_displ_bake.h"

#include <gtest/gtest.h>
#include <host/interface.h>
#include <host/triobject.h>
#include <lumocore/channels.h>
#include <lumocore/render_elements.h>

#include <cmath>
#include <memory>

#include "vectordispl_test_support.h"

namespace {

using vectordispl_test::contextOn;
using vectordispl_test::FixedShadeData;

struct Deleter {
    void operator()(ReferenceTarget* r) const { r->DeleteMe(); }
};
using BakePtr = std::unique_ptr<SkeletonTexmap, Deleter>;

BakePtr newBake() {
    return BakePtr(static_cast<SkeletonTexmap*>(GetVectorDisplBakeDesc()->Create()));
}

// A unit square at height `height` whose channel-`channel` coordinates are its x and y, and
// whose vertex 2 is raised by `bump`, in a node of the host scene.
INode* targetSquare(float height, int channel, float bump = 0) {
    TriObject* tri = CreateNewTriObject();
    Mesh& m = tri->GetMesh();
    m.setNumVerts(4);
    m.setVert(0, {0, 0, height});
    m.setVert(1, {1, 0, height});
    m.setVert(2, {1, 1, height + bump});
    m.setVert(3, {0, 1, height});
    m.setNumFaces(2);
    m.faces[0].setVerts(0, 1, 2);
    m.faces[1].setVerts(0, 2, 3);
    m.setMapSupport(channel);
    return GetCOREInterface()->CreateObjectNode(tri);
}

// A frame of 200 channels where the bump normal is channel 7 and channel 131 is a plug-in's
// own: the bake writes by alias, so only channel 7 receives its normal.
constexpr int kBumpChannel = 7;
struct BakeChannels {
    LumoUtils::NamedRenderChannel bump{LumoUtils::kBumpNormalAlias, "bump"};
    LumoUtils::NamedRenderChannel own{LumoUtils::kElementChannelAlias, "own"};
    LumoUtils::ChannelWriter writer;
    BakeChannels() {
        std::vector<LumoUtils::RenderChannel*> channels(200, &own);
        channels[kBumpChannel] = &bump;
        writer.resize(200);
        writer.setAliases(channels);
        writer.beginSample();
    }
};

class BakeTest : public ::testing::Test {
  protected:
    void TearDown() override { GetCOREInterface()->ResetScene(); }
};

TEST_F(BakeTest, BlockAndControlIds) {
    BakePtr bake = newBake();
    EXPECT_EQ(bake->SuperClassID(), MATERIAL_CLASS_ID);
    EXPECT_EQ(bake->SubAnimName(0), "LumoVectorDisplBake Parameters");
    IParamBlock2* pb = bake->GetParamBlock(0);
    EXPECT_EQ(pb->GetInt(bake_map_channel), 1);
    EXPECT_FLOAT_EQ(pb->GetFloat(bake_amount), 1.0f);
    EXPECT_FLOAT_EQ(pb->GetFloat(bake_shift), -0.5f);
    ParamBlockDesc2* pbd = GetVectorDisplBakeDesc()->GetParamBlockDesc(0);
    EXPECT_EQ(pbd->FindParamDef("target_geometry")->ctrl_IDs, std::vector<int>{100});
    EXPECT_EQ(pbd->FindParamDef("map_channel")->ctrl_IDs, (std::vector<int>{101, 102}));
    EXPECT_EQ(pbd->FindParamDef("displacement_amount")->ctrl_IDs, (std::vector<int>{103, 104}));
    EXPECT_EQ(pbd->FindParamDef("displacement_shift")->ctrl_IDs, (std::vector<int>{105, 106}));
    Color diffuse = bake->GetDiffuse();
    EXPECT_EQ(diffuse.r, 0.5f);
}

TEST_F(BakeTest, ATargetOffsetByAKnownDisplacementBakesThatDisplacement) {
    BakePtr bake = newBake();
    INode* target = targetSquare(0.3f, 1);
    bake->GetParamBlock(0)->SetValue(bake_target, 0, target);
    bake->Validity(0);
    ASSERT_NE(bake->tree().root(), nullptr);

    FixedShadeData data;
    data.uvw = Point3(0.25f, 0.6f, 0);
    // The shaded point lies on the low surface z = 0 below the target point.
    auto ctx = contextOn(data, Point3(0.25f, 0.6f, 0));
    BakeChannels channels;
    LumoUtils::ChannelWriter& writer = channels.writer;
    ctx.channelWriter = &writer;
    bake->Shade(ctx);
    // D = (0, 0, 0.3): (0.5, 0.5, (0.3 + 0.5) / 1).
    EXPECT_NEAR(ctx.out.c.r, 0.5f, 1e-5f);
    EXPECT_NEAR(ctx.out.c.g, 0.5f, 1e-5f);
    EXPECT_NEAR(ctx.out.c.b, 0.8f, 1e-5f);
    EXPECT_EQ(ctx.out.t.r, 0.0f);
    ASSERT_TRUE(writer.written(kBumpChannel));
    EXPECT_NEAR(writer.value(kBumpChannel)[2], 1.0f, 1e-5f);
    for (int c = 0; c < writer.channelCount(); ++c)
        EXPECT_EQ(writer.written(c), c == kBumpChannel) << c;

    // Amount and shift scale it; a rotated channel frame turns it.
    bake->GetParamBlock(0)->SetValue(bake_amount, 0, 2.0f);
    bake->GetParamBlock(0)->SetValue(bake_shift, 0, 0.0f);
    bake->Validity(0);
    data.bases[0] = {0, 0, 1};  // U up, W along -x
    data.bases[1] = {0, 1, 0};
    data.bases[2] = {-1, 0, 0};
    bake->Shade(ctx);
    EXPECT_NEAR(ctx.out.c.r, 0.5f * 0.3f / 2 + 0.5f, 1e-5f);
    EXPECT_NEAR(ctx.out.c.g, 0.5f, 1e-5f);
    EXPECT_NEAR(ctx.out.c.b, 0.0f, 1e-5f);
}

TEST_F(BakeTest, TurnedScaledAndMovedNodesBakeTheSameOffset) {
    // The shade data answers its bases in render space while the offset to the target is taken
    // in object space; the colour must not depend on where the node stands or how it is turned
    // or scaled.
    BakePtr bake = newBake();
    bake->GetParamBlock(0)->SetValue(bake_target, 0, targetSquare(0.3f, 1));
    bake->Validity(0);
    const float deg = 3.14159265f / 180;
    const Matrix3 placements[] = {
        Matrix3::RotateZ(30 * deg),
        Matrix3::RotateZ(90 * deg) * Matrix3::Translation({5, -2, 7}),
        Matrix3::RotateX(40 * deg),
        Matrix3::Scale({2, 1, 0.5f}) * Matrix3::RotateY(-60 * deg) * Matrix3::RotateZ(110 * deg),
    };
    for (const Matrix3& objToWorld : placements) {
        FixedShadeData data;
        // The object's channel frame is x, y, z; in render space its bases are the surface
        // directions carried along, and its normal the transformed normal.
        data.bases[0] = objToWorld.VectorTransform({1, 0, 0});
        data.bases[1] = objToWorld.VectorTransform({0, 1, 0});
        Matrix3 worldToObj = Inverse(objToWorld);
        Point3 n(worldToObj.GetRow(0).z, worldToObj.GetRow(1).z, worldToObj.GetRow(2).z);
        data.bases[2] = data.bases[3] = n.Normalize();
        data.uvw = Point3(0.25f, 0.6f, 0);
        auto ctx = contextOn(data, Point3(0.25f, 0.6f, 0) * objToWorld);
        ctx.setObjectFrame(objToWorld, worldToObj);
        BakeChannels channels;
        LumoUtils::ChannelWriter& writer = channels.writer;
        ctx.channelWriter = &writer;
        bake->Shade(ctx);
        EXPECT_NEAR(ctx.out.c.r, 0.5f, 1e-4f);
        EXPECT_NEAR(ctx.out.c.g, 0.5f, 1e-4f);
        EXPECT_NEAR(ctx.out.c.b, 0.8f, 1e-4f);
        ASSERT_TRUE(writer.written(kBumpChannel));
        EXPECT_NEAR(writer.value(kBumpChannel)[2], 1.0f, 1e-4f);
    }
}

TEST_F(BakeTest, MissesAndHostContextsAndShadowsBehave) {
    BakePtr bake = newBake();
    bake->GetParamBlock(0)->SetValue(bake_target, 0, targetSquare(0.3f, 1));
    bake->Validity(0);
    FixedShadeData data;
    auto ctx = contextOn(data);
    BakeChannels channels;
    LumoUtils::ChannelWriter& writer = channels.writer;
    ctx.channelWriter = &writer;

    // Outside every face: the no-hit colour, no channel written.
    data.uvw = Point3(1.5f, 0.5f, 0);
    bake->Shade(ctx);
    EXPECT_NEAR(ctx.out.c.r, 0.5f, 1e-6f);
    EXPECT_NEAR(ctx.out.c.b, 0.5f, 1e-6f);
    EXPECT_FALSE(writer.written(kBumpChannel));

    // Shadow mode shades but writes no channel.
    data.uvw = Point3(0.5f, 0.25f, 0);
    ctx.mode = SCMODE_SHADOW;
    bake->Shade(ctx);
    EXPECT_FALSE(writer.written(kBumpChannel));

    // A host context is left untouched.
    ShadeContext host;
    host.out.c = Color(7, 7, 7);
    bake->Shade(host);
    EXPECT_EQ(host.out.c.r, 7.0f);
}

TEST_F(BakeTest, AnAmountOfZeroStaysFinite) {
    for (float amount : {0.0f, 1.0f}) {
        Color c = LumoUtils::bakeColor(Point3(0.2f, -0.4f, 0.1f), amount, -0.5f);
        EXPECT_TRUE(std::isfinite(c.r) && std::isfinite(c.g) && std::isfinite(c.b));
        EXPECT_NEAR(c.r, 0.6f, 1e-6f);
        EXPECT_NEAR(c.b, 0.6f, 1e-6f);
    }
}

TEST_F(BakeTest, ADegenerateChannelFrameStaysFinite) {
    BakePtr bake = newBake();
    bake->GetParamBlock(0)->SetValue(bake_target, 0, targetSquare(0.3f, 1));
    bake->Validity(0);
    FixedShadeData data;
    data.bases[0] = data.bases[1] = data.bases[2] = Point3();
    data.uvw = Point3(0.5f, 0.25f, 0);
    auto ctx = contextOn(data, Point3(0.5f, 0.25f, 0));
    bake->Shade(ctx);
    EXPECT_TRUE(std::isfinite(ctx.out.c.r) && std::isfinite(ctx.out.c.g));
    EXPECT_NEAR(ctx.out.c.b, 0.8f, 1e-5f) << "W falls back to the shading normal";
}

TEST_F(BakeTest, TargetsWithoutTheChannelAndChangesOfTheBlock) {
    BakePtr bake = newBake();
    INode* target = targetSquare(0.3f, 1);
    bake->GetParamBlock(0)->SetValue(bake_target, 0, target);
    bake->Validity(0);
    ASSERT_NE(bake->tree().root(), nullptr);
    // Channel 4 is missing on the target: the tree empties and every point gets the no-hit
    // colour.
    bake->GetParamBlock(0)->SetValue(bake_map_channel, 0, 4);
    EXPECT_TRUE(bake->validity().Empty());
    bake->Validity(0);
    EXPECT_EQ(bake->tree().root(), nullptr);
    // No target at all keeps what the last update built.
    bake->GetParamBlock(0)->SetValue(bake_map_channel, 0, 1);
    bake->Validity(0);
    ASSERT_NE(bake->tree().root(), nullptr);
    bake->GetParamBlock(0)->SetValue(bake_target, 0, static_cast<INode*>(nullptr));
    bake->Validity(0);
    EXPECT_NE(bake->tree().root(), nullptr);
}

}  // namespace
