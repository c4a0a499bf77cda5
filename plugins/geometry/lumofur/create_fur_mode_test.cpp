/*
 * Runs fur creation through the class descriptor, as the create panel would: select a node,
 * BeginCreate, look at the mode and the scene, EndCreate. The mode is a single object shared by
 * all the tests, so each one that begins a creation also ends it, or the next would start with old
 * nodes in it. Deleting the source or the fur halfway, saving and loading, and an empty selection
 * are covered too.
 */
#include "create_fur_mode.h"

#include "lumofur_test_support.h"

namespace {

class FurCreation : public FurTest {
  protected:
    INode* sphereAt(const Point3& p) {
        INode* node = ip->CreateObjectNode(new TestSphere);
        // The name is how the sphere is found again after a load.
        node->SetName("Sphere01");
        node->SetNodeTM(0, Matrix3::Translation(p));
        return node;
    }
    ClassDesc2* cd = GetLumoFurDesc();
};

TEST_F(FurCreation, GrowsFurAsASelectedChildOfTheSelectedNode) {
    INode* sphere = sphereAt({5, 6, 7});
    ip->SelectNode(sphere);
    ASSERT_TRUE(cd->OkToCreate(ip));

    EXPECT_EQ(cd->BeginCreate(ip), 1);
    CreateFurMode& mode = TheCreateFurMode();
    EXPECT_EQ(ip->GetCommandMode(), &mode);
    EXPECT_EQ(mode.Class(), CREATE_COMMAND);
    EXPECT_EQ(static_cast<unsigned>(mode.ID()), 0xc78a3abdu);
    // Starts at -1 so that the 0 below must have been written by MouseProc.
    int points = -1;
    EXPECT_NE(mode.MouseProc(&points), nullptr);
    EXPECT_EQ(points, 0);
    EXPECT_TRUE(mode.ChangeFG(nullptr));
    EXPECT_EQ(mode.sourceNode(), sphere);

    INode* furNode = mode.createdNode();
    ASSERT_NE(furNode, nullptr);
    auto* fur = dynamic_cast<LumoFur*>(furNode->GetObjectRef());
    ASSERT_NE(fur, nullptr);
    EXPECT_EQ(furNode->GetParentNode(), sphere);
    EXPECT_STREQ(furNode->GetName(), "LumoFur");
    EXPECT_EQ(furNode->GetNodeTM(0).GetTrans(), Point3(5, 6, 7));
    EXPECT_EQ(ip->GetSelNodeCount(), 1);
    EXPECT_EQ(ip->GetSelNode(0), furNode);
    EXPECT_EQ(fur->GetParamBlock(0)->GetINode(fur_sourceNode), sphere);
    EXPECT_EQ(ip->RollupPages().size(), 3u) << "the fur's three rollouts are open";
    // BeginCreate moved the selection to the new fur node, which is no valid source.
    EXPECT_FALSE(cd->OkToCreate(ip)) << "no fur on fur";

    EXPECT_EQ(cd->EndCreate(ip), 1);
    EXPECT_EQ(ip->GetCommandMode(), nullptr);
    EXPECT_TRUE(ip->RollupPages().empty());
    EXPECT_EQ(mode.sourceNode(), nullptr);
    EXPECT_EQ(mode.createdNode(), nullptr);
    EXPECT_EQ(sphere->NumberOfChildren(), 1) << "the fur stays in the scene";
}

TEST_F(FurCreation, TakesTheSourceTransformAtTheCurrentTime) {
    INode* sphere = sphereAt({1, 0, 0});
    sphere->SetNodeTM(320, Matrix3::Translation({3, 0, 0}));
    ip->SetTime(320);
    ip->SelectNode(sphere);
    cd->BeginCreate(ip);
    INode* furNode = TheCreateFurMode().createdNode();
    ASSERT_NE(furNode, nullptr);
    // The fur's transform is set at time 0 but taken from the source at the current time: x is 3
    // as at 320, not 1 as at 0.
    EXPECT_EQ(furNode->GetNodeTM(0).GetTrans(), sphere->GetObjectTM(320).GetTrans());
    cd->EndCreate(ip);
}

TEST_F(FurCreation, DeletingTheSourceDuringCreationStopsIt) {
    INode* sphere = sphereAt({0, 0, 0});
    ip->SelectNode(sphere);
    cd->BeginCreate(ip);
    // Compared as a difference, so requests made earlier don't matter.
    const int stops = ip->StopCreatingRequests();
    ip->DeleteNode(sphere);
    EXPECT_EQ(ip->StopCreatingRequests(), stops + 1);
    EXPECT_EQ(TheCreateFurMode().sourceNode(), nullptr);
    // Deleting the source merely asks the host to stop; the mode still has to be ended here.
    cd->EndCreate(ip);
    EXPECT_EQ(ip->GetCommandMode(), nullptr);
}

TEST_F(FurCreation, EndingAfterTheFurWasDeletedIsSafe) {
    INode* sphere = sphereAt({0, 0, 0});
    ip->SelectNode(sphere);
    cd->BeginCreate(ip);
    INode* furNode = TheCreateFurMode().createdNode();
    ASSERT_NE(furNode, nullptr);
    // Leaves the mode with pointers to a deleted node and fur. End looks for them among the
    // scene's nodes before using them, and closes the rollouts through the class when they are
    // gone.
    ip->DeleteNode(furNode);
    EXPECT_EQ(cd->EndCreate(ip), 1);
    EXPECT_EQ(ip->GetCommandMode(), nullptr);
    EXPECT_TRUE(ip->RollupPages().empty());
}

TEST_F(FurCreation, CreatedFurSurvivesSaveAndLoad) {
    INode* sphere = sphereAt({5, 6, 7});
    ip->SelectNode(sphere);
    cd->BeginCreate(ip);
    cd->EndCreate(ip);
    const std::vector<std::uint8_t> file = host::SaveScene(ip);
    ip->ResetScene();
    std::string error;
    ASSERT_TRUE(host::LoadScene(ip, file.data(), file.size(), error)) << error;
    // The reset ended the old nodes, so `sphere` can't be used any more and both nodes are looked
    // up by name.
    INode* loadedSphere = ip->GetINodeByName("Sphere01");
    INode* furNode = ip->GetINodeByName("LumoFur");
    ASSERT_NE(loadedSphere, nullptr);
    ASSERT_NE(furNode, nullptr);
    EXPECT_EQ(furNode->GetParentNode(), loadedSphere);
    EXPECT_EQ(furNode->GetNodeTM(0).GetTrans(), Point3(5, 6, 7));
    auto* fur = dynamic_cast<LumoFur*>(furNode->GetObjectRef());
    ASSERT_NE(fur, nullptr);
    // The saved source must lead to the loaded sphere, not just to some node.
    EXPECT_EQ(fur->GetParamBlock(0)->GetINode(fur_sourceNode), loadedSphere);
}

TEST_F(FurCreation, NothingSelectedCreatesNothing) {
    const auto nodes = ip->SceneNodes().size();
    // Returns 1 even with no source; the mode then holds no fur, and ending it has no rollouts to
    // close.
    EXPECT_EQ(cd->BeginCreate(ip), 1);
    EXPECT_EQ(TheCreateFurMode().createdNode(), nullptr);
    EXPECT_EQ(ip->SceneNodes().size(), nodes);
    EXPECT_EQ(cd->EndCreate(ip), 1);
}

}  // namespace
