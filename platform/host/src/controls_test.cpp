// Transform controllers: the PRS controller and the node's keys under the move, rotate and
// scale tools, the two constraints, the node holder, and the nodes of a system going
// together through DeleteNode and CloneNodes.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "host.h"
#include "host/control.h"
#include "host/fpinterface.h"
#include "host/scene_file.h"
#include "scene_test_support.h"

namespace {

constexpr float kPi = std::numbers::pi_v<float>;

void expectNear(const Point3& a, const Point3& b, float tol = 1e-4f) {
    EXPECT_NEAR(a.x, b.x, tol);
    EXPECT_NEAR(a.y, b.y, tol);
    EXPECT_NEAR(a.z, b.z, tol);
}

host::Quat aboutZ(float radians) {
    return {0, 0, std::sin(radians / 2), std::cos(radians / 2)};
}

class Controls : public SceneTest {
  protected:
    static INode* nodeAt(const Point3& p) {
        INode* n = ip()->CreateObjectNode(nullptr);
        n->SetNodeTM(0, Matrix3::Translation(p));
        return n;
    }
    template <class T>
    static T* create(SClass_ID sc, Class_ID id) {
        return dynamic_cast<T*>(CreateInstance(sc, id));
    }
};

TEST_F(Controls, ValuesKeyInAnimateModeAndCopiesClonesAndSavedScenesKeepTheKeys) {
    INode* n = ip()->CreateObjectNode(nullptr);
    n->SetName("n");
    ASSERT_TRUE(n->SetTMController(CreatePRSControl()));
    Control* position = n->GetTMController()->GetPositionController();
    // Outside animate mode a value holds for all time.
    n->SetNodeTM(0, Matrix3::Translation({0, 0, 0}));
    n->SetNodeTM(160, Matrix3::Translation({5, 0, 0}));
    EXPECT_EQ(position->NumKeys(), 0);
    expectNear(n->GetNodeTM(0).GetTrans(), {5, 0, 0});
    // In animate mode it is keyed, and stays keyed once animate mode is off.
    ip()->SetAnimateButtonState(TRUE);
    n->SetNodeTM(0, Matrix3::Translation({0, 0, 0}));
    n->SetNodeTM(160, Matrix3::Translation({10, 0, 0}));
    ip()->SetAnimateButtonState(FALSE);
    n->SetNodeTM(320, Matrix3::Translation({10, 20, 0}));
    EXPECT_EQ(position->NumKeys(), 3);
    auto expectAnimation = [](INode* node, const char* what) {
        SCOPED_TRACE(what);
        expectNear(node->GetNodeTM(-50).GetTrans(), {0, 0, 0});
        expectNear(node->GetNodeTM(80).GetTrans(), {5, 0, 0});
        expectNear(node->GetNodeTM(240).GetTrans(), {10, 10, 0});
        expectNear(node->GetNodeTM(999).GetTrans(), {10, 20, 0});
    };
    expectAnimation(n, "keyed");

    // A PRS that takes over from this one, from a node's own keys, or a clone: the same keys.
    INode* copied = ip()->CreateObjectNode(nullptr);
    Control* prs = CreatePRSControl();
    prs->Copy(n->GetTMController());
    copied->SetTMController(prs);
    expectAnimation(copied, "copied");
    INode* keyed = ip()->CreateObjectNode(nullptr);
    for (TimeValue t : {0, 160, 320})
        keyed->SetNodeTM(t, n->GetNodeTM(t));
    INode* fromKeys = ip()->CreateObjectNode(nullptr);
    Control* sampled = CreatePRSControl();
    sampled->Copy(keyed->GetTMController());
    fromKeys->SetTMController(sampled);
    expectAnimation(fromKeys, "from a node's keys");
    INodeTab nodes, originals, clones;
    nodes.Append(n);
    Point3 none;
    ASSERT_TRUE(ip()->CloneNodes(nodes, none, true, NODE_COPY, &originals, &clones));
    expectAnimation(clones[0], "cloned");

    const std::vector<std::uint8_t> bytes = host::SaveScene(ip());
    ip()->ResetScene();
    std::string error;
    ASSERT_TRUE(host::LoadScene(ip(), bytes.data(), bytes.size(), error)) << error;
    ASSERT_NE(ip()->GetINodeByName("n"), nullptr);
    expectAnimation(ip()->GetINodeByName("n"), "saved");
}

// A master that names a fixed list of nodes for every context.
class TestMaster : public ReferenceTarget {
  public:
    SClass_ID SuperClassID() override { return 0x60; }
    void GetSystemNodes(INodeTab& nodes, SysNodeContext) override {
        for (INode* n : members)
            nodes.AppendUnique(n);
    }
    std::vector<INode*> members;
};

// A matrix controller that answers a master and otherwise passes to a PRS.
class SystemControl : public Control {
  public:
    explicit SystemControl(TestMaster* m) : master(m) { ReplaceReference(0, CreatePRSControl()); }
    SClass_ID SuperClassID() override { return CTRL_MATRIX3_CLASS_ID; }
    void* GetInterface(ULONG id) override { return id == I_MASTER ? master : nullptr; }
    void GetValue(TimeValue t, void* v, Interval& valid, GetSetMethod m) override {
        inner->GetValue(t, v, valid, m);
    }
    void SetValue(TimeValue t, void* v, int c, GetSetMethod m) override {
        inner->SetValue(t, v, c, m);
    }
    // 0: the inner controller; 1: any other target, as a system keeps its holder.
    int NumRefs() override { return 2; }
    ReferenceTarget* GetReference(int i) override { return i == 0 ? inner : kept; }
    void SetReference(int i, ReferenceTarget* t) override {
        if (i == 0)
            inner = dynamic_cast<Control*>(t);
        else
            kept = t;
    }
    ReferenceTarget* Clone(RemapDir& remap) override {
        auto* c = new SystemControl(master);
        c->ReplaceReference(0, remap.CloneRef(inner));
        return c;
    }
    TestMaster* master;
    Control* inner = nullptr;
    ReferenceTarget* kept = nullptr;
};

TEST_F(Controls, ToolPacketsMoveRotateAndScaleKeysAndPRSAlike) {
    // The same packets must do the same to a node driven by its keys and by a PRS.
    INode* keyed = nodeAt({10, 0, 0});
    INode* prs = ip()->CreateObjectNode(nullptr);
    ASSERT_TRUE(prs->SetTMController(CreatePRSControl()));
    prs->SetNodeTM(0, Matrix3::Translation({10, 0, 0}));
    for (INode* n : {keyed, prs}) {
        SCOPED_TRACE(n == keyed ? "keys" : "PRS");
        SetXFormPacket move({0, 5, 0}, Matrix3(), Matrix3());
        n->GetTMController()->SetValue(0, &move);
        expectNear(n->GetNodeTM(0).GetTrans(), {10, 5, 0});
        // About the world origin the node swings round; about its own origin it only turns.
        SetXFormPacket swing(aboutZ(kPi / 2), FALSE, Matrix3(), Matrix3());
        n->GetTMController()->SetValue(0, &swing);
        expectNear(n->GetNodeTM(0).GetTrans(), {-5, 10, 0});
        SetXFormPacket turn(aboutZ(-kPi / 2), TRUE, Matrix3(), Matrix3());
        n->GetTMController()->SetValue(0, &turn);
        expectNear(n->GetNodeTM(0).GetTrans(), {-5, 10, 0});
        expectNear(n->GetNodeTM(0).GetRow(0), {1, 0, 0});
    }
    // The keys controller is the node's own: it is never a reference and never null.
    EXPECT_FALSE(keyed->HasAssignedTMController());
    EXPECT_EQ(keyed->GetTMController()->ClassID(), PRS_CONTROL_CLASS_ID);
}

TEST_F(Controls, ConstraintsFollowTheWeightedMeanOfTheirTargets) {
    INode* a = nodeAt({0, 0, 0});
    INode* b = nodeAt({30, 0, 6});
    b->SetNodeTM(0, Matrix3::RotateZ(kPi / 2) * Matrix3::Translation({30, 0, 6}));
    auto* pos = create<Control>(CTRL_POSITION_CLASS_ID, POSITION_CONSTRAINT_CLASS_ID);
    auto* rot = create<Control>(CTRL_ROTATION_CLASS_ID, ORIENTATION_CONSTRAINT_CLASS_ID);
    ASSERT_TRUE(pos && rot);
    auto* posTargets =
        static_cast<IConstraintTargets*>(pos->GetInterface(POS_CONSTRAINT_INTERFACE));
    auto* rotTargets =
        static_cast<IConstraintTargets*>(rot->GetInterface(ORIENT_CONSTRAINT_INTERFACE));
    ASSERT_TRUE(posTargets && rotTargets);
    EXPECT_TRUE(posTargets->AppendTarget(a, 50));
    EXPECT_TRUE(posTargets->AppendTarget(b, 50));
    EXPECT_FALSE(posTargets->AppendTarget(nullptr, 50));
    rotTargets->AppendTarget(a, 50);
    rotTargets->AppendTarget(b, 50);
    Control* prs = CreatePRSControl();
    prs->SetPositionController(pos);
    prs->SetRotationController(rot);
    INode* centre = ip()->CreateObjectNode(nullptr);
    ASSERT_TRUE(centre->SetTMController(prs));
    Matrix3 tm = centre->GetNodeTM(0);
    expectNear(tm.GetTrans(), {15, 0, 3});
    expectNear(tm.GetRow(0), {std::cos(kPi / 4), std::sin(kPi / 4), 0});
    // Moving a target moves the centre; the tools can't move a constrained centre.
    b->SetNodeTM(0, Matrix3::Translation({30, 10, 6}));
    expectNear(centre->GetNodeTM(0).GetTrans(), {15, 5, 3});
    SetXFormPacket move({100, 0, 0}, Matrix3(), Matrix3());
    centre->GetTMController()->SetValue(0, &move);
    expectNear(centre->GetNodeTM(0).GetTrans(), {15, 5, 3});
    // A deleted target drops out of the mean.
    ip()->DeleteNode(b);
    expectNear(centre->GetNodeTM(0).GetTrans(), {0, 0, 0});
    // A constraint on its own node would close a cycle: refused.
    EXPECT_FALSE(posTargets->AppendTarget(centre, 50));
}

TEST_F(Controls, NodeHolderKeepsANodeWithoutReferringToIt) {
    auto* holder = create<INodeHolder>(REF_TARGET_CLASS_ID, NODE_HOLDER_CLASS_ID);
    ASSERT_NE(holder, nullptr);
    INode* node = nodeAt({1, 2, 3});
    holder->SetNode(node);
    EXPECT_EQ(holder->GetNode(0), node);
    EXPECT_EQ(holder->GetNode(1), nullptr);
    // A deleted node reads as null.
    ip()->DeleteNode(node);
    EXPECT_EQ(holder->GetNode(0), nullptr);
    // The node's own controller may keep the holder of that node: no cycle.
    INode* centre = nodeAt({1, 2, 3});
    holder->SetNode(centre);
    TestMaster master;
    auto* control = new SystemControl(&master);
    EXPECT_EQ(control->ReplaceReference(1, holder), REF_SUCCEED);
    EXPECT_TRUE(centre->SetTMController(control));
    master.members = {centre};
    EXPECT_EQ(ip()->DeleteNode(centre), 1);  // the controller and the holder go with it
}

TEST_F(Controls, SystemNodesGoTogetherWhenDeletedOrCloned) {
    auto master = std::make_unique<TestMaster>();
    INode* centre = ip()->CreateObjectNode(nullptr);
    INode* left = nodeAt({-5, 0, 0});
    INode* right = nodeAt({5, 0, 0});
    INode* other = nodeAt({0, 9, 0});
    other->SetName("other");
    centre->SetName("centre");
    left->SetName("left");
    right->SetName("right");
    auto* pos = create<Control>(CTRL_POSITION_CLASS_ID, POSITION_CONSTRAINT_CLASS_ID);
    auto* targets = static_cast<IConstraintTargets*>(pos->GetInterface(POS_CONSTRAINT_INTERFACE));
    targets->AppendTarget(left, 50);
    targets->AppendTarget(right, 50);
    auto* control = new SystemControl(master.get());
    control->inner->SetPositionController(pos);
    ASSERT_TRUE(centre->SetTMController(control));
    master->members = {centre, left, right};

    // Cloning the centre clones the system; the clone's constraint names the clones.
    INodeTab picked, sources, clones;
    picked.Append(centre);
    Point3 offset(0, 0, 10);
    ASSERT_TRUE(ip()->CloneNodes(picked, offset, true, NODE_COPY, &sources, &clones));
    ASSERT_EQ(clones.Count(), 3);
    EXPECT_EQ(sources[0], centre);
    INode* centreCopy = ip()->GetINodeByName("centre001");
    ASSERT_NE(centreCopy, nullptr);
    expectNear(centreCopy->GetNodeTM(0).GetTrans(), {0, 0, 10});
    ip()->GetINodeByName("left001")->SetNodeTM(0, Matrix3::Translation({-25, 0, 10}));
    expectNear(centreCopy->GetNodeTM(0).GetTrans(), {-10, 0, 10});
    expectNear(centre->GetNodeTM(0).GetTrans(), {0, 0, 0});

    // Deleting the centre deletes the system, the unrelated node stays; overriding the
    // slaves deletes one node alone.
    master->members = {centre, left, right};
    EXPECT_EQ(ip()->DeleteNode(centre), 3);
    EXPECT_EQ(ip()->GetINodeByName("left"), nullptr);
    EXPECT_EQ(ip()->GetINodeByName("right"), nullptr);
    EXPECT_EQ(ip()->GetINodeByName("other"), other);
    static_cast<SystemControl*>(centreCopy->GetTMController())->master = master.get();
    master->members = {centreCopy, ip()->GetINodeByName("left001")};
    EXPECT_EQ(ip()->DeleteNode(centreCopy, TRUE, TRUE), 1);
    EXPECT_NE(ip()->GetINodeByName("left001"), nullptr);
}

}  // namespace
