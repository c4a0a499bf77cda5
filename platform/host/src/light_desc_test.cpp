// Render-time light descriptors take their light's state and their node's transforms at the
// update's time; physical values scale by the scene's tone operator, or by 1500 without one.
#include <gtest/gtest.h>

#include "host/graphics_window.h"
#include "host/inode.h"
#include "host/interface.h"
#include "host/lights.h"
#include "host/render_context.h"
#include "host/target.h"
#include "host/tone_operator.h"

namespace {

// A light whose state follows the time: on from frame 1, its intensity the time in frames.
class TimedLight : public GenLight {
  public:
    int Type() override { return OMNI_LIGHT; }
    Color GetRGBColor(TimeValue, Interval*) override { return {1, 0.5f, 0.25f}; }
    // Dividing ticks by ticks per frame gives frames, so the time 3 * GetTicksPerFrame() yields an
    // intensity of 3.
    float GetIntensity(TimeValue t, Interval*) override { return float(t) / GetTicksPerFrame(); }
    int GetShadow() override { return 1; }
    ExclList& GetExclusionList() override { return list_; }
    RefResult EvalLightState(TimeValue t, Interval& valid, LightState* ls) override {
        ls->on = t >= GetTicksPerFrame();
        ls->color = GetRGBColor(t, nullptr);
        ls->intens = GetIntensity(t, nullptr);
        // Only the specular flag is written; affectDiffuse keeps whatever the state started with,
        // which the test below expects to be true.
        ls->affectSpecular = FALSE;
        // The state differs from tick to tick, so it is valid for the single instant t.
        valid = Interval(t, t);
        return REF_SUCCEED;
    }
    ObjectState Eval(TimeValue) override { return ObjectState(this); }

  private:
    ExclList list_;
};

TEST(LightDesc, UpdateTakesStateAndTransformsAtItsTime) {
    Interface* ip = GetCOREInterface();
    // The scene is shared through one interface, so each scene test here empties it before and
    // after its work.
    ip->ResetScene();
    auto* light = new TimedLight;
    INode* node = ip->CreateObjectNode(light);
    // Row vectors apply the left factor first: the scale acts before the translation, so the
    // position stays (1, 2, 3) and isn't doubled.
    node->SetNodeTM(0, Matrix3::Scale({2, 2, 2}) * Matrix3::Translation({1, 2, 3}));
    ObjLightDesc desc(node);
    // Update ignores its contexts and both flags, so default-built ones are enough.
    RendContext rc;
    RenderGlobalContext rgc;
    ASSERT_EQ(desc.Update(0, rc, &rgc, TRUE, TRUE), 1);
    EXPECT_FALSE(desc.ls.on);
    ASSERT_EQ(desc.Update(3 * GetTicksPerFrame(), rc, &rgc, TRUE, TRUE), 1);
    EXPECT_TRUE(desc.ls.on);
    EXPECT_FLOAT_EQ(desc.ls.intens, 3);
    EXPECT_EQ(desc.lightToWorld.GetTrans(), Point3(1, 2, 3));
    EXPECT_FLOAT_EQ(desc.uniformScale, 2);
    // The light's own world position must map back to its local origin, which shows that the two
    // matrices are inverses.
    const Point3 back = Point3(1, 2, 3) * desc.worldToLight;
    EXPECT_NEAR(back.Length(), 0, 1e-6f);
    EXPECT_TRUE(desc.affectDiffuse);
    EXPECT_FALSE(desc.affectSpecular);
    // A node that holds no light updates nothing.
    ObjLightDesc empty(nullptr);
    EXPECT_EQ(empty.Update(0, rc, &rgc, TRUE, TRUE), 0);
    ip->ResetScene();
}

TEST(LightDesc, PhysicalScaleFollowsTheToneOperator) {
    ToneOperatorInterface* core = GetToneOperatorInterface();
    EXPECT_EQ(core->GetID(), TONE_OPERATOR_INTERFACE);
    // The fallback of 1500 can be checked only while no operator is set, so the test stops here if
    // one is.
    ASSERT_EQ(core->GetToneOperator(), nullptr);
    EXPECT_FLOAT_EQ(host::physicalScale(0), 1500);
    ToneOperator op(80);
    core->SetToneOperator(&op);
    EXPECT_FLOAT_EQ(host::physicalScale(0), 80);
    float rgb[3] = {160, 80, 40};
    // Scaling divides by the operator's 80: 160 becomes 2, 40 becomes 0.5, and the single value 8
    // becomes 0.1.
    op.ScalePhysical(rgb);
    EXPECT_FLOAT_EQ(rgb[0], 2);
    EXPECT_FLOAT_EQ(rgb[2], 0.5f);
    EXPECT_FLOAT_EQ(op.ScalePhysical(8), 0.1f);
    // The operator lives on this function's stack, so it must be unregistered before the function
    // returns.
    core->SetToneOperator(nullptr);
}

TEST(LightDesc, StandardLightsKeepAnExclusionList) {
    StandardLight omni(OMNI_LIGHT);
    INode a;
    ExclList list;
    list.Append(&a);
    // The flag turns the list from the nodes to leave out into the nodes to light, and it has to
    // survive the copy into the light.
    list.SetFlag(NT_INCLUDE);
    omni.SetExclusionList(list);
    EXPECT_EQ(omni.GetExclList()->Count(), 1);
    EXPECT_TRUE(omni.Include());
    EXPECT_EQ(omni.CreateLightDesc(nullptr, FALSE), nullptr);
}

}  // namespace

namespace {

TEST(TargetNodes, AimedNodeLooksAtItsTargetWhereverItGoes) {
    Interface* ip = GetCOREInterface();
    ip->ResetScene();
    INode* lamp = ip->CreateObjectNode(new StandardLight(OMNI_LIGHT));
    lamp->SetName("lamp");
    // The scale of 2 is there to show that aiming replaces the rotation but keeps the row lengths.
    lamp->SetNodeTM(0, Matrix3::Scale({2, 2, 2}) * Matrix3::Translation({0, 0, 10}));
    INode* target = host::CreateTargetFor(ip, lamp, Point3(10, 0, 10));
    ASSERT_NE(target, nullptr);
    EXPECT_STREQ(target->GetName(), "lamp.Target");
    EXPECT_TRUE(target->IsTarget());
    EXPECT_EQ(lamp->GetTarget(), target);
    // Reads the lamp's transform afresh on each call and checks that its negative z axis points at
    // p; the dot product of two unit vectors is 1 only when they agree. For the first target, z is
    // (-1, 0, 0) and x is (0, -1, 0), which has no vertical part.
    auto aimsAt = [&](const Point3& p) {
        Matrix3 tm = lamp->GetNodeTM(0);
        Point3 minusZ = -tm.GetRow(2).Normalize();
        EXPECT_NEAR(DotProd(minusZ, (p - tm.GetTrans()).Normalize()), 1.0f, 1e-5f);
        EXPECT_NEAR(tm.GetRow(0).Length(), 2.0f, 1e-5f);  // the scale stays
        EXPECT_NEAR(tm.GetRow(0).z, 0.0f, 1e-5f);         // x stays level
    };
    aimsAt({10, 0, 10});
    // Only the target moves; the lamp must turn from (0, 0, 10) towards (0, -5, 0) without being
    // set itself.
    target->SetNodeTM(0, Matrix3::Translation({0, -5, 0}));
    aimsAt({0, -5, 0});
    // A target can't look back at its own light.
    EXPECT_FALSE(target->SetTarget(lamp));
    // A deleted target frees the light.
    ip->DeleteNode(target);
    // The light must end up with no target rather than a pointer to the deleted node.
    EXPECT_EQ(lamp->GetTarget(), nullptr);
    EXPECT_EQ(GetUIColorWire(COLOR_SELECTION), 0x00ffffffu);
    ip->ResetScene();
}

}  // namespace
