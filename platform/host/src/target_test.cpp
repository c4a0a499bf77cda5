// Target nodes: aiming by the node's keys and by a look-at controller, a target going with the
// node that aims at it when deleted or cloned, and both kinds of aim kept by a saved scene.
#include <gtest/gtest.h>

#include <numbers>

#include "host.h"
#include "host/control.h"
#include "host/fpinterface.h"
#include "host/scene_file.h"
#include "host/target.h"
#include "scene_test_support.h"

namespace {

constexpr float kPi = std::numbers::pi_v<float>;

class Targets : public SceneTest {
  protected:
    static INode* lamp(const char* name, const Point3& at) {
        INode* n = ip()->CreateObjectNode(new StandardLight(OMNI_LIGHT));
        n->SetName(name);
        n->SetNodeTM(0, Matrix3::Scale({2, 2, 2}) * Matrix3::Translation(at));
        return n;
    }
    // The node's -Z points at `p` from where it stands, its X stays level and its scale 2.
    static void expectAimsAt(INode* node, const Point3& p, const Point3& eye, TimeValue t = 0) {
        Matrix3 tm = node->GetNodeTM(t);
        EXPECT_NEAR(Length(tm.GetTrans() - eye), 0.0f, 1e-4f);
        EXPECT_NEAR(DotProd(-tm.GetRow(2).Normalize(), (p - eye).Normalize()), 1.0f, 1e-5f);
        EXPECT_NEAR(tm.GetRow(0).Length(), 2.0f, 1e-4f);
        EXPECT_NEAR(tm.GetRow(0).z, 0.0f, 1e-5f);
    }
};

TEST_F(Targets, ALookAtControllerTakesOverPositionAndScaleAndTurnsByItsRoll) {
    INode* cam = lamp("cam", {0, -50, 10});
    // An assigned controller first, so that the look-at has one to take over.
    cam->SetTMController(CreatePRSControl());
    cam->SetNodeTM(0, Matrix3::Scale({2, 2, 2}) * Matrix3::Translation({0, -50, 10}));
    INode* target = host::CreateTargetFor(ip(), cam, {0, 0, 0});
    ASSERT_NE(target, nullptr);
    Control* lookAt = cam->GetTMController();
    EXPECT_EQ(lookAt->ClassID(), LOOKAT_CONTROL_CLASS_ID);
    EXPECT_EQ(lookAt->GetTarget(), target);
    EXPECT_EQ(cam->GetTarget(), target);
    expectAimsAt(cam, {0, 0, 0}, {0, -50, 10});

    // The tools move the node; a rotation is the target's to decide.
    cam->SetNodeTM(
        0, Matrix3::Scale({2, 2, 2}) * Matrix3::RotateZ(1) * Matrix3::Translation({30, -40, 10}));
    expectAimsAt(cam, {0, 0, 0}, {30, -40, 10});
    target->SetNodeTM(0, Matrix3::Translation({5, 5, 5}));
    expectAimsAt(cam, {5, 5, 5}, {30, -40, 10});

    // Roll turns the frame about the aim.
    const Matrix3 before = cam->GetNodeTM(0);
    float roll = kPi / 2;
    lookAt->GetRollController()->SetValue(0, &roll);
    const Matrix3 rolled = cam->GetNodeTM(0);
    EXPECT_NEAR(DotProd(rolled.GetRow(0).Normalize(), before.GetRow(1).Normalize()), 1.0f, 1e-5f);
    EXPECT_NEAR(DotProd(rolled.GetRow(2), before.GetRow(2)) / 4, 1.0f, 1e-5f);

    // A target that would look back at its aimer is refused, through either way of aiming.
    EXPECT_FALSE(target->SetTarget(cam));
    EXPECT_FALSE(ip()->BindToTarget(target, cam));
    EXPECT_EQ(target->GetTarget(), nullptr);
    // A deleted target frees the node, which keeps its place.
    ip()->DeleteNode(target);
    EXPECT_EQ(cam->GetTarget(), nullptr);
    EXPECT_NEAR(Length(cam->GetNodeTM(0).GetTrans() - Point3(30, -40, 10)), 0.0f, 1e-4f);
}

TEST_F(Targets, BindToTargetGivesAKeyedNodeALookAtController) {
    INode* a = lamp("a", {0, -20, 0});
    INode* goal = host::CreateTargetFor(ip(), a, {0, 0, 0});
    EXPECT_FALSE(a->HasAssignedTMController());
    EXPECT_EQ(a->GetTMController()->ClassID(), LOOKAT_CONTROL_CLASS_ID);
    EXPECT_EQ(a->GetTMController()->GetTarget(), goal);
    INode* other = ip()->CreateObjectNode(new TargetObject);
    other->SetNodeTM(0, Matrix3::Translation({0, -20, 40}));
    ASSERT_TRUE(ip()->BindToTarget(a, other));
    EXPECT_TRUE(a->HasAssignedTMController());
    EXPECT_EQ(a->GetTarget(), other);
    expectAimsAt(a, {0, -20, 40}, {0, -20, 0});
}

TEST_F(Targets, BindingAndFreeingAnAnimatedNodeKeepsItsAnimation) {
    INode* a = lamp("a", {0, -20, 0});
    a->SetNodeTM(160, Matrix3::Scale({2, 2, 2}) * Matrix3::Translation({0, -40, 0}));
    INode* goal = ip()->CreateObjectNode(new TargetObject);
    goal->SetIsTarget(TRUE);
    ASSERT_TRUE(ip()->BindToTarget(a, goal));
    expectAimsAt(a, {0, 0, 0}, {0, -20, 0}, 0);
    expectAimsAt(a, {0, 0, 0}, {0, -30, 0}, 80);
    expectAimsAt(a, {0, 0, 0}, {0, -40, 0}, 160);
    // Freed to a PRS controller, the node keeps its path and the turn the target gave it.
    const Matrix3 aimed = a->GetNodeTM(80);
    Control* prs = CreatePRSControl();
    prs->Copy(a->GetTMController());
    ip()->DeleteNode(goal);
    ASSERT_TRUE(a->SetTMController(prs));
    for (int r = 0; r < 4; ++r)
        EXPECT_NEAR(Length(a->GetNodeTM(80).GetRow(r) - aimed.GetRow(r)), 0.0f, 1e-4f) << r;
}

TEST_F(Targets, ATargetGoesWithItsNodeUnlessAnotherStillAimsAtIt) {
    INode* a = lamp("a", {0, -20, 0});
    INode* goal = host::CreateTargetFor(ip(), a, {0, 0, 0});
    INode* b = lamp("b", {20, 0, 0});
    ASSERT_TRUE(b->SetTarget(goal));
    EXPECT_EQ(ip()->DeleteNode(a), 1);
    EXPECT_EQ(ip()->GetINodeByName("a.Target"), goal);
    EXPECT_EQ(ip()->DeleteNode(b), 2);
    EXPECT_EQ(ip()->GetINodeByName("a.Target"), nullptr);
    // Only a node marked as a target goes along: an ordinary node aimed at stays.
    INode* c = lamp("c", {0, -20, 0});
    INode* box = lamp("box", {0, 0, 0});
    ASSERT_TRUE(c->SetTarget(box));
    EXPECT_EQ(ip()->DeleteNode(c), 1);
    EXPECT_NE(ip()->GetINodeByName("box"), nullptr);
}

TEST_F(Targets, ACloneAimsAtACopyOfItsTarget) {
    // Both ways of aiming: by the keys, and by a look-at controller.
    INode* keyed = lamp("keyed", {0, -20, 0});
    INode* keyedGoal = host::CreateTargetFor(ip(), keyed, {0, 0, 0});
    INode* driven = lamp("driven", {0, 20, 0});
    INode* drivenGoal = ip()->CreateObjectNode(new TargetObject);
    drivenGoal->SetIsTarget(TRUE);
    ASSERT_TRUE(ip()->BindToTarget(driven, drivenGoal));
    for (INode* source : {keyed, driven}) {
        INode* goal = source->GetTarget();
        INodeTab nodes, originals, copies;
        nodes.Append(source);
        Point3 offset(100, 0, 0);
        ASSERT_TRUE(ip()->CloneNodes(nodes, offset, true, NODE_COPY, &originals, &copies));
        ASSERT_EQ(copies.Count(), 2) << source->GetName();
        INode* copy = copies[0];
        INode* copiedGoal = copy->GetTarget();
        ASSERT_NE(copiedGoal, nullptr);
        EXPECT_NE(copiedGoal, goal);
        EXPECT_EQ(copiedGoal, copies[1]);
        EXPECT_TRUE(copiedGoal->IsTarget());
        EXPECT_EQ(source->GetTarget(), goal);
    }
    EXPECT_EQ(keyed->GetTarget(), keyedGoal);
}

TEST_F(Targets, ASavedSceneKeepsWhatEachNodeAimsAt) {
    INode* keyed = lamp("keyed", {0, -20, 0});
    keyed->SetNodeTM(160, Matrix3::Scale({2, 2, 2}) * Matrix3::Translation({0, -30, 0}));
    INode* keyedGoal = host::CreateTargetFor(ip(), keyed, {0, 0, 0});
    keyedGoal->SetNodeTM(160, Matrix3::Translation({10, 0, 0}));
    INode* driven = lamp("driven", {0, 20, 5});
    host::CreateTargetFor(ip(), driven, {0, 0, 5});
    ASSERT_TRUE(ip()->BindToTarget(driven, ip()->GetINodeByName("driven.Target")));
    const Matrix3 keyedAt160 = keyed->GetNodeTM(160), drivenAt0 = driven->GetNodeTM(0);

    const std::vector<std::uint8_t> bytes = host::SaveScene(ip());
    ip()->ResetScene();
    std::string error;
    ASSERT_TRUE(host::LoadScene(ip(), bytes.data(), bytes.size(), error)) << error;
    for (const char* name : {"keyed", "driven"}) {
        INode* node = ip()->GetINodeByName(name);
        ASSERT_NE(node, nullptr) << name;
        INode* goal = ip()->GetINodeByName((std::string(name) + ".Target").c_str());
        ASSERT_NE(goal, nullptr) << name;
        EXPECT_EQ(node->GetTarget(), goal) << name;
        EXPECT_TRUE(goal->IsTarget()) << name;
        EXPECT_FALSE(node->IsTarget()) << name;
    }
    INode* keyedNow = ip()->GetINodeByName("keyed");
    INode* drivenNow = ip()->GetINodeByName("driven");
    EXPECT_TRUE(drivenNow->HasAssignedTMController());
    for (int r = 0; r < 4; ++r) {
        EXPECT_NEAR(Length(keyedNow->GetNodeTM(160).GetRow(r) - keyedAt160.GetRow(r)), 0, 1e-4f);
        EXPECT_NEAR(Length(drivenNow->GetNodeTM(0).GetRow(r) - drivenAt0.GetRow(r)), 0, 1e-4f);
    }
}

}  // namespace
