// The dirt texture's node lists: scripting in both modes, the id tables an Update builds,
// saving and loading (also the older name tables and damaged chunks), merging and the
// rollout's buttons that open the exclusion-list dialog.
#include <gtest/gtest.h>

#include <host/builtin_classes.h>
#include <host/imtl_params.h>
#include <host/interface.h>
#include <host/iparamm2.h>
#include <host/scene_file.h>
#include <host/stdmat.h>

#include "dirt_tex.h"

namespace LumoUtils {
namespace {

// Gives each test a reset scene with three nodes and one dirt texture outside the scene. The core
// interface is shared by the whole process, so the scene is reset both before and after a test.
class DirtLists : public ::testing::Test {
  protected:
    void SetUp() override {
        ip->ResetScene();
        for (int i = 0; i < 3; ++i) {
            nodes[i] = ip->CreateObjectNode(nullptr);
            nodes[i]->SetName(("n" + std::to_string(i)).c_str());
            // n0, n1 and n2 get 10, 9 and 8, so render ids run against the node order.
            nodes[i]->SetRenderID(10 - i);
        }
        dirt = new LumoDirt;
    }
    void TearDown() override {
        // Deletes whatever `dirt` points to by now, so a test that hands the texture to the scene
        // must put another one here first.
        dirt->DeleteMe();
        ip->ResetScene();
        // The answer a test sets captures that test's locals by reference and must not outlive it.
        host::SetExclusionListDialogAnswer(nullptr);
    }
    FPValue table(std::initializer_list<int> which) {
        auto t = std::make_shared<INodeTab>();
        for (int i : which)
            t->Append(nodes[i]);
        return FPValue::NodeTab(t);
    }
    std::vector<INode*> read(const char* property) {
        FPValue v;
        EXPECT_EQ(host::GetProperty(fp(), property, v), FPS_OK);
        std::vector<INode*> out;
        // An empty list gives an empty vector and undefined gives one null, so the two can't be
        // mistaken for each other.
        if (v.IsUndefined())
            out.push_back(nullptr);  // stands for undefined
        else
            for (int i = 0; i < v.n_tab->Count(); ++i)
                out.push_back((*v.n_tab)[i]);
        return out;
    }
    FPInterface* fp() { return host::FindPropertyInterface(dirt, "excludeList"); }

    Interface* ip = GetCOREInterface();
    INode* nodes[3] = {};
    LumoDirt* dirt = nullptr;
};

TEST_F(DirtLists, ScriptingReadsEachListInItsModeAndSettingSwitchesIt) {
    ASSERT_NE(fp(), nullptr);
    EXPECT_EQ(fp()->GetDesc()->internal_name, std::string("LumoDirt"));
    EXPECT_EQ(GetLumoDirtDesc()->GetInterfaceAt(0), fp()->GetDesc()) << "added with the object";
    const std::vector<INode*> undefined{nullptr};
    EXPECT_EQ(read("excludeList"), std::vector<INode*>{});
    EXPECT_EQ(read("includeList"), undefined);

    // Writing includeList turns the exclude list into an include list, and the table's order, n2
    // then n0, is kept.
    ASSERT_EQ(host::SetProperty(fp(), "includeList", table({2, 0})), FPS_OK);
    EXPECT_EQ(read("includeList"), (std::vector<INode*>{nodes[2], nodes[0]}));
    EXPECT_EQ(read("excludeList"), undefined);
    EXPECT_TRUE(dirt->exclusionList.TestFlag(NT_INCLUDE));

    ASSERT_EQ(host::SetProperty(fp(), "resultAffectExcludeList", table({1})), FPS_OK);
    EXPECT_EQ(read("resultAffectExcludeList"), std::vector<INode*>{nodes[1]});
    EXPECT_EQ(read("resultAffectIncludeList"), undefined);
    // The refusal comes from the host's property setter: _dispatch_fn itself answers only FPS_OK
    // or FPS_NO_SUCH_FUNCTION.
    EXPECT_EQ(host::SetProperty(fp(), "excludeList", FPValue::Int(3)), FPS_FAIL);
    EXPECT_EQ(dirt->exclusionList.Count(), 2) << "a refused value changes nothing";

    // Update turns the lists into sorted, masked render ids.
    Interval valid = FOREVER;
    dirt->Update(0, valid);
    ASSERT_EQ(dirt->excludeIDs().ids.count(), 2);
    EXPECT_EQ(dirt->excludeIDs().ids[0], 8);
    EXPECT_EQ(dirt->excludeIDs().ids[1], 10);
    EXPECT_EQ(dirt->excludeIDs().include, 1);
    EXPECT_EQ(dirt->affectIDs().ids.count(), 1);
    EXPECT_EQ(dirt->affectIDs().include, 0);
}

TEST_F(DirtLists, ListsTravelWithTheSceneAndOlderNameTablesLoad) {
    host::registerBuiltinClasses();
    // The loader has to find the texture's class by its descriptor, so it is registered for the
    // length of the round trip.
    host::ClassDirectory::instance().add(GetLumoDirtDesc());
    auto* mtl = new StdMat;
    mtl->SetDiffuseMap(dirt);
    nodes[0]->SetMtl(mtl);
    dirt->exclusionList.Append(nodes[1]);
    dirt->exclusionList.SetFlag(NT_INCLUDE);
    dirt->resultAffectList.Append(nodes[2]);
    // The bytes are taken while the texture still hangs on n0's material. ResetScene then empties
    // the scene, so the lists can only come back from the bytes.
    std::vector<std::uint8_t> bytes = host::SaveScene(ip);
    dirt = new LumoDirt;  // the scene's is gone with it
    ip->ResetScene();
    std::string error;
    ASSERT_TRUE(host::LoadScene(ip, bytes.data(), bytes.size(), error)) << error;
    auto* back = dynamic_cast<LumoDirt*>(
        dynamic_cast<StdMat*>(ip->GetINodeByName("n0")->GetMtl())->GetDiffuseMap());
    ASSERT_NE(back, nullptr);
    ASSERT_EQ(back->exclusionList.Count(), 1);
    // The entry must be the newly loaded n1, since the node it pointed to at saving time is gone.
    EXPECT_EQ(back->exclusionList[0], ip->GetINodeByName("n1"));
    EXPECT_TRUE(back->exclusionList.TestFlag(NT_INCLUDE));
    ASSERT_EQ(back->resultAffectList.Count(), 1);
    EXPECT_EQ(back->resultAffectList[0], ip->GetINodeByName("n2"));
    host::ClassDirectory::instance().remove(GetLumoDirtDesc());

    // An older object: the base chunk, then both lists as name tables.
    ISave old;
    old.BeginChunk(0x0100);
    NameTab excluded(NT_INCLUDE);
    excluded.AddName("n2");
    // No node has this name, so the entry is dropped and one node is left in the list.
    excluded.AddName("missing");
    excluded.Save(&old);
    old.EndChunk();
    old.BeginChunk(0x0300);
    NameTab affect;
    affect.AddName("n1");
    affect.Save(&old);
    old.EndChunk();
    auto* loaded = new LumoDirt;
    ILoad in(old.Bytes().data(), old.Bytes().size());
    ASSERT_EQ(loaded->Load(&in), IO_OK);
    in.RunPostLoadCallbacks();
    ASSERT_EQ(loaded->exclusionList.Count(), 1);
    EXPECT_EQ(loaded->exclusionList[0], ip->GetINodeByName("n2"));
    EXPECT_TRUE(loaded->exclusionList.TestFlag(NT_INCLUDE));
    ASSERT_EQ(loaded->resultAffectList.Count(), 1);
    EXPECT_EQ(loaded->resultAffectList[0], ip->GetINodeByName("n1"));
    // This object is neither the fixture's nor the scene's, so the test deletes it.
    loaded->DeleteMe();
}

TEST_F(DirtLists, ADamagedListChunkFailsTheLoadAndLeavesTheListAlone) {
    dirt->exclusionList.Append(nodes[0]);
    // A negative count, a huge one of 1073741824 and a believable 3 with no node data behind it:
    // each must fail the load and leave n0 in place.
    for (int claimed : {-1, 1 << 30, 3}) {
        ISave bad;
        bad.BeginChunk(0x0200);
        WriteValue(&bad, DWORD(0));
        WriteValue(&bad, claimed);  // nodes that are not there
        bad.EndChunk();
        ILoad in(bad.Bytes().data(), bad.Bytes().size());
        EXPECT_NE(dirt->Load(&in), IO_OK) << claimed;
        ASSERT_EQ(dirt->exclusionList.Count(), 1);
        EXPECT_EQ(dirt->exclusionList[0], nodes[0]);
    }
}

TEST_F(DirtLists, SavesTheBaseChunkThenBothLists) {
    ISave save;
    EXPECT_EQ(dirt->Save(&save), IO_OK);
    ILoad in(save.Bytes().data(), save.Bytes().size());
    std::vector<int> chunks;
    while (in.OpenChunk() == IO_OK) {
        chunks.push_back(in.CurChunkID());
        in.CloseChunk();
    }
    EXPECT_EQ(chunks, (std::vector<int>{0x4000, 0x0200, 0x0400}));
}

TEST_F(DirtLists, AMergeRenamesTheListsNodes) {
    struct Merge : IMergeManager {
        // Only n0 has a merged counterpart, n2; null for another node means it did not come with
        // the merge.
        INode* GetMergedNode(INode* n) override { return n == from ? to : nullptr; }
        INode* from = nullptr;
        INode* to = nullptr;
    } merge;
    merge.from = nodes[0];
    merge.to = nodes[2];
    dirt->exclusionList.Append(nodes[0]);
    dirt->exclusionList.Append(nodes[1]);  // not brought by the merge: dropped
    dirt->resultAffectList.Append(nodes[0]);
    // The cast to IMergeManager* comes first so that the integer holds the address of that base,
    // the type the receiver has to cast back to.
    PartID part = reinterpret_cast<PartID>(static_cast<IMergeManager*>(&merge));
    EXPECT_EQ(dirt->NotifyRefChanged(FOREVER, nullptr, part, REFMSG_MERGED), REF_STOP);
    ASSERT_EQ(dirt->exclusionList.Count(), 1);
    EXPECT_EQ(dirt->exclusionList[0], nodes[2]);
    EXPECT_EQ(dirt->resultAffectList[0], nodes[2]);
    // Without a merge manager the message must still be stopped, and nothing may be read through
    // the zero.
    PartID none = 0;
    EXPECT_EQ(dirt->NotifyRefChanged(FOREVER, nullptr, none, REFMSG_MERGED), REF_STOP);
}

TEST_F(DirtLists, TheRolloutsButtonsOpenTheDialogOnTheirListAndModeEnablesControls) {
    IMtlParams editor;
    ParamDlg* dlg = dirt->CreateParamDlg(nullptr, &editor);
    ASSERT_EQ(editor.RollupPages().size(), 1u);
    EXPECT_EQ(editor.RollupPages()[0].title, "LumoDirt Parameters");
    HWND page = editor.RollupPages()[0].window;
    // The set is ordered, so its ends are the lowest and highest ids. From 100 to 143 there are 44
    // numbers, and a size of 44 proves there is no gap. Controls with a negative id are left out.
    std::set<int> ids;
    for (HWND c : win::children(page))
        if (GetDlgCtrlID(c) >= 0)
            ids.insert(GetDlgCtrlID(c));
    EXPECT_EQ(*ids.begin(), 100);
    EXPECT_EQ(*ids.rbegin(), 143);
    EXPECT_EQ(ids.size(), 44u) << "42 of the block and the two buttons";
    EXPECT_EQ(dirtExcludeButtonID(), 142);
    EXPECT_EQ(dirtResultAffectButtonID(), 143);
    EXPECT_EQ(std::string(win::windowText(GetDlgItem(page, 142))), "Exclude...");
    EXPECT_EQ(std::string(win::windowText(GetDlgItem(page, 143))), "Result affect...");

    std::vector<ExclList*> opened;
    // Stands in for the user: it notes which list was opened, adds a node and accepts.
    host::SetExclusionListDialogAnswer([&](ExclList& list, BOOL shadows) {
        EXPECT_FALSE(shadows);
        opened.push_back(&list);
        list.Append(nodes[1]);
        return TRUE;
    });
    // 141 is a control of the block, and clicking it must open no dialog, so three clicks record
    // two lists.
    for (int id : {142, 143, 141})
        SendMessageA(page, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0);
    EXPECT_EQ(opened, (std::vector<ExclList*>{&dirt->exclusionList, &dirt->resultAffectList}));
    EXPECT_EQ(dirt->exclusionList.Count(), 1);

    IParamBlock2* pb = dirt->GetParamBlock(0);
    auto enabled = [&](ParamID id) {
        return IsWindowEnabled(GetDlgItem(page, pb->GetParamDef(id).ctrl_IDs[0])) != FALSE;
    };
    EXPECT_FALSE(enabled(dirt_reflection_glossiness));
    EXPECT_TRUE(enabled(dirt_distribution));
    // Mode 2 swaps the enabled set: glossiness becomes available and distribution is greyed out.
    pb->SetValue(dirt_mode, 0, 2);
    EXPECT_TRUE(enabled(dirt_reflection_glossiness));
    EXPECT_TRUE(enabled(dirt_affect_reflection_elements));
    EXPECT_FALSE(enabled(dirt_distribution));
    // The dialog goes before TearDown deletes the texture it edits.
    dlg->DeleteThis();
}

}  // namespace
}  // namespace LumoUtils
