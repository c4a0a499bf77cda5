/*
 * Checks that a fur keeps its state through the host's scene operations: saving, loading, deleting
 * nodes and cloning. Most tests start from buildScene, which makes a sphere with a fur as its
 * child and source, then work on the bytes of the saved scene or on the scene itself. After a load
 * the objects are looked up again by node name. The damaged-file test also depends on a refused
 * load leaving the node count unchanged.
 */
#include <vector>

#include "lumofur_test_support.h"

namespace {

class FurScene : public FurTest {
  protected:
    // A sphere node with fur grown on it, the fur's values all moved off their defaults.
    void buildScene() {
        INode* sphere = ip->CreateObjectNode(new TestSphere);
        sphere->SetName("Sphere01");
        sphere->SetNodeTM(0, Matrix3::Translation({1, 2, 3}));
        LumoFur* fur = newFur();
        INode* furNode = ip->CreateObjectNode(fur);
        // The sphere is linked to the fur twice, as parent node and as source parameter; the load
        // test checks both links separately.
        sphere->AttachChild(furNode);
        IParamBlock2* params = fur->GetParamBlock(0);
        params->SetValue(fur_sourceNode, 0, sphere);
        params->SetValue(fur_numKnots, 0, 17);
        params->SetValue(fur_distribution, 0, fur_distribution_perFace);
        params->SetValue(fur_perFace, 0, 42);
        params->SetValue(fur_placement, 0, fur_placement_materialID);
        params->SetValue(fur_referenceFrame, 0, 480);
        params->SetValue(fur_generateWcoord, 0, 0);
        params->SetValue(fur_lod_on, 0, 1);
        // With the animate button on, a value set at a later time becomes a key instead of
        // replacing the constant. It is switched off again so that the values after it are set
        // plainly.
        ip->SetAnimateButtonState(TRUE);
        params->SetValue(fur_length, 1600, 30.0f);  // keys at 0 (15) and 1600 (30)
        ip->SetAnimateButtonState(FALSE);
        fur->GetParamBlock(1)->SetValue(fur_map_base_chan, 0, 7);
        fur->GetParamBlock(1)->SetValue(fur_map_bend_on, 0, 0);
        fur->GetParamBlock(2)->SetValue(fur_viewport_maxHairs, 0, 250);
        ip->SelectNode(furNode);
    }

    // Null when no node has that name or when its object is not a fur. The name is the one the
    // node gets on creation, as buildScene sets none.
    LumoFur* loadedFur() {
        INode* node = ip->GetINodeByName("LumoFur");
        return node ? dynamic_cast<LumoFur*>(node->GetObjectRef()) : nullptr;
    }
};

TEST_F(FurScene, NonDefaultValuesSurviveSaveAndLoad) {
    buildScene();
    std::vector<std::uint8_t> file = host::SaveScene(ip);
    // Empties the scene first, so whatever is found afterwards comes from the file.
    ip->ResetScene();
    std::string error;
    ASSERT_TRUE(host::LoadScene(ip, file.data(), file.size(), error)) << error;

    LumoFur* fur = loadedFur();
    ASSERT_NE(fur, nullptr);
    INode* sphere = ip->GetINodeByName("Sphere01");
    ASSERT_NE(sphere, nullptr);
    EXPECT_EQ(sphere->GetNodeTM(0).GetTrans(), Point3(1, 2, 3));
    EXPECT_EQ(ip->GetINodeByName("LumoFur")->GetParentNode(), sphere);
    EXPECT_EQ(ip->GetSelNodeCount(), 1);

    IParamBlock2* params = fur->GetParamBlock(0);
    ASSERT_NE(params, nullptr);
    EXPECT_EQ(params->GetOwner(), fur);
    EXPECT_EQ(params->GetINode(fur_sourceNode), sphere);
    EXPECT_EQ(params->GetInt(fur_numKnots), 17);
    EXPECT_EQ(params->GetInt(fur_distribution), fur_distribution_perFace);
    EXPECT_EQ(params->GetInt(fur_perFace), 42);
    EXPECT_EQ(params->GetInt(fur_placement), fur_placement_materialID);
    EXPECT_EQ(params->GetTimeValue(fur_referenceFrame), 480);
    EXPECT_EQ(params->GetInt(fur_generateWcoord), 0);
    EXPECT_EQ(params->GetInt(fur_lod_on), 1);
    EXPECT_EQ(params->GetFloat(fur_length, 0), 15.0f);
    // Half-way between the keys: 15 + (30 - 15) * 800 / 1600 = 22.5, so the animation was loaded
    // and not just its end values.
    EXPECT_EQ(params->GetFloat(fur_length, 800), 22.5f);
    EXPECT_EQ(params->GetFloat(fur_length, 1600), 30.0f);
    EXPECT_EQ(fur->GetParamBlock(1)->GetInt(fur_map_base_chan), 7);
    EXPECT_EQ(fur->GetParamBlock(1)->GetInt(fur_map_bend_on), 0);
    EXPECT_EQ(fur->GetParamBlock(2)->GetInt(fur_viewport_maxHairs), 250);
    // Not touched by buildScene: a default has to come through the file too.
    EXPECT_EQ(fur->GetParamBlock(2)->GetInt(fur_viewport_preview), 1);

    // The loaded fur opens its rollouts with the enable state of its loaded values.
    fur->BeginEditParams(ip, 0, nullptr);
    // The first page is the main rollout. Per-face distribution and material placement enable
    // their fields, while the switched-off W-coordinate disables its channel label.
    HWND rollout = ip->RollupPages().at(0).window;
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(rollout, 1015)));   // per face
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(rollout, 1029)));   // material id
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(rollout, 1036)));  // "Channel"
    EXPECT_STREQ(win::windowText(GetDlgItem(rollout, 1018)), "Sphere01");
    fur->EndEditParams(ip, END_EDIT_REMOVEUI, nullptr);
}

// The fur is a child of the deleted sphere, so this also shows that deleting a parent spares its
// children.
TEST_F(FurScene, DeletingTheSourceNodeClearsTheParameter) {
    buildScene();
    LumoFur* fur = loadedFur();
    ASSERT_NE(fur, nullptr);
    ip->DeleteNode(ip->GetINodeByName("Sphere01"));
    EXPECT_EQ(fur->GetParamBlock(0)->GetINode(fur_sourceNode), nullptr);
    EXPECT_NE(ip->GetINodeByName("LumoFur"), nullptr) << "children stay in the scene";
}

TEST_F(FurScene, CutOrDamagedFilesAreRefusedAndLeaveTheSceneAlone) {
    buildScene();
    const std::vector<std::uint8_t> file = host::SaveScene(ip);
    const int nodes = static_cast<int>(ip->SceneNodes().size());
    std::string error;
    // Every cut of the file, and a flipped byte at a spread of places: a refusal or a scene,
    // never a crash, and on refusal the scene as it was.
    for (std::size_t n = 0; n < file.size(); n += 7) {
        EXPECT_FALSE(host::LoadScene(ip, file.data(), n, error)) << "cut at " << n;
        EXPECT_FALSE(error.empty());
        EXPECT_EQ(static_cast<int>(ip->SceneNodes().size()), nodes);
    }
    for (std::size_t at = 0; at < file.size(); at += 5) {
        std::vector<std::uint8_t> bad = file;
        // The mask is not zero, so the byte is sure to change.
        bad[at] ^= 0xa5;
        // A changed byte may still give a loadable file, for example inside a stored value. The
        // scene has then been replaced, and the good file is loaded again so that the node count
        // holds for the next round.
        if (!host::LoadScene(ip, bad.data(), bad.size(), error))
            EXPECT_EQ(static_cast<int>(ip->SceneNodes().size()), nodes);
        else
            ASSERT_TRUE(host::LoadScene(ip, file.data(), file.size(), error)) << error;
    }
}

TEST_F(FurScene, UnknownClassesAreNamedInTheError) {
    buildScene();
    std::vector<std::uint8_t> file = host::SaveScene(ip);
    // The directory is shared by the whole process, so the description is put back at the end for
    // the tests that follow.
    host::ClassDirectory::instance().remove(GetLumoFurDesc());
    std::string error;
    EXPECT_FALSE(host::LoadScene(ip, file.data(), file.size(), error));
    EXPECT_NE(error.find("0x527763c6"), std::string::npos) << error;
    host::ClassDirectory::instance().add(GetLumoFurDesc());
}

// Compares the block pointers first, then writes to the copy and reads the original: 30 in one
// must leave 20 in the other.
TEST_F(FurScene, CloneGivesIndependentBlocks) {
    LumoFur* fur = newFur();
    fur->GetParamBlock(0)->SetValue(fur_numKnots, 0, 20);
    RemapDir remap;
    auto* copy = static_cast<LumoFur*>(fur->Clone(remap));
    ASSERT_NE(copy, nullptr);
    for (int i = 0; i < 3; ++i)
        EXPECT_NE(copy->GetParamBlock(i), fur->GetParamBlock(i));
    EXPECT_EQ(copy->GetParamBlock(0)->GetInt(fur_numKnots), 20);
    copy->GetParamBlock(0)->SetValue(fur_numKnots, 0, 30);
    EXPECT_EQ(fur->GetParamBlock(0)->GetInt(fur_numKnots), 20);
    // Neither fur was put in a node, so the test disposes of both itself.
    copy->DeleteMe();
    fur->DeleteMe();
}

}  // namespace
