// Picking nodes: which nodes the host asks, and a target brought along when the line to it is
// what was hit.
#include <gtest/gtest.h>

#include "host.h"
#include "host/hit_test.h"
#include "host/target.h"
#include "scene_test_support.h"

namespace {

// An object that is hit or not as told, and that can say the hit was the line to its target.
class Pickable : public Object {
  public:
    Pickable(bool hits, bool line) : hits_(hits), line_(line) {}
    SClass_ID SuperClassID() override { return HELPER_CLASS_ID; }
    ObjectState Eval(TimeValue) override { return ObjectState(this); }
    RefResult NotifyRefChanged(Interval, ReferenceTarget*, PartID&, RefMessage) override {
        return REF_SUCCEED;
    }
    int HitTest(TimeValue, INode* node, int, int, int flags, IPoint2*, ViewExp*) override {
        flagsSeen = flags;
        if (hits_ && line_)
            node->SetTargetNodePair(1);
        return hits_;
    }
    bool hits_, line_;
    int flagsSeen = -1;
};

class HitTestNodesTest : public SceneTest {
  protected:
    static INode* node(const char* name, Pickable* obj) {
        INode* n = ip()->CreateObjectNode(obj);
        n->SetName(name);
        return n;
    }
    std::vector<std::string> pick(const std::vector<INode*>& nodes, int flags) {
        IPoint2 at{10, 10};
        std::vector<std::string> names;
        for (INode* n : host::HitTestNodes(0, nodes, HITTYPE_POINT, 0, flags, &at, &view))
            names.push_back(n->GetName());
        return names;
    }
    ViewExp view;
};

TEST_F(HitTestNodesTest, SelectionFlagsChooseWhoIsAskedAndALineHitBringsTheTarget) {
    auto* lineObj = new Pickable(true, true);
    INode* aimer = node("aimer", lineObj);
    INode* target = host::CreateTargetFor(ip(), aimer, {0, 0, 10});
    ASSERT_NE(target, nullptr);
    INode* plain = node("plain", new Pickable(true, false));
    INode* missed = node("missed", new Pickable(false, false));
    ip()->SelectNode(aimer);

    // The target's own object (a host target) is never hit; it comes with the line, once
    // even when listed itself.
    const std::vector<INode*> all = {aimer, target, plain, missed};
    EXPECT_EQ(pick(all, 0), (std::vector<std::string>{"aimer", "aimer.Target", "plain"}));
    EXPECT_EQ(lineObj->flagsSeen, 0);
    EXPECT_EQ(pick(all, HIT_SELONLY), (std::vector<std::string>{"aimer", "aimer.Target"}));
    EXPECT_EQ(lineObj->flagsSeen, HIT_SELONLY);
    EXPECT_EQ(pick(all, HIT_UNSELONLY), (std::vector<std::string>{"plain"}));

    // A pair said in one pick does not carry over to the next, where the line is not hit.
    lineObj->line_ = false;
    EXPECT_EQ(pick(all, 0), (std::vector<std::string>{"aimer", "plain"}));
    EXPECT_EQ(aimer->GetTargetNodePair(), 0);

    // A node without a target gains nothing by saying its pair was hit.
    lineObj->line_ = true;
    ip()->DeleteNode(target);
    EXPECT_EQ(pick({aimer, plain}, 0), (std::vector<std::string>{"aimer", "plain"}));
}

}  // namespace
