/*
 * Checks the matte element from selection to pixel value, along with its shader chain, script
 * interface, storage and dialog. The mask tests call renderBegin after each change of parameters
 * or lists and then ask maskValue directly, without a channel writer. The tests share one scene
 * behind GetCOREInterface, so those that create nodes finish with ResetScene, after deleting their
 * elements.
 */
#include "trimask.h"

#include <gtest/gtest.h>

#include <host/interface.h>
#include <host/ioapi.h>
#include <host/render_params.h>
#include <windows.h>

#include <lumocore/context.h>

#include "collect_render_ids.h"
#include "matte_facet.h"
#include "plugin_entry.h"
#include "resource.h"

namespace LumoUtils {
namespace {

// One hit on a node with the given ids. The context refers to the info member, so both live
// together in this object.
struct Hit {
    RenderNodeInfo info;
    LumoContext ctx;
    Hit(int renderID, int gbuf, Color transparency = Color()) {
        info.renderID = renderID;
        info.gbufferID = gbuf;
        HitRecord h;
        h.nodeInfo = &info;
        ctx.takeHit(1, h);
        ctx.resultTransparency = transparency;
    }
};

// The node belongs to the shared scene and not to the caller.
INode* node(int renderID) {
    auto* n = GetCOREInterface()->CreateObjectNode(nullptr);
    n->SetRenderID(renderID);
    return n;
}

TEST(TriMask, MaskTableWithIncludeExcludeListsAndTransparency) {
    auto* e = new TriMask();
    // With the three id tests off, the lists alone decide the mask.
    e->pblock->SetValue(kRGbufIDOn, 0, 0);
    e->pblock->SetValue(kGGbufIDOn, 0, 0);
    e->pblock->SetValue(kBGbufIDOn, 0, 0);
    INode* a = node(7);
    INode* b = node(0x10000 + 9);  // stored and compared in its low 16 bits
    // Red stays in its default include mode, so it selects just this node.
    e->sel[0].list.Append(a);
    e->sel[1].list.Append(b);
    e->sel[1].list.SetFlag(NT_INCLUDE, FALSE);  // green: exclude b
    e->sel[2].list.SetFlag(NT_INCLUDE, FALSE);  // blue: empty exclude list
    e->renderBegin();
    struct Case {
        int renderID;
        Color t, expected;
    } cases[] = {
        {7, Color(), Color(1, 1, 1)},
        {0x20000 + 9, Color(), Color(0, 0, 1)},
        {9, Color(0.25f, 0.5f, 1.2f), Color(0, 0, 0)},
        {7, Color(0.25f, 0.5f, 1.2f), Color(0.75f, 0.5f, 0)},
        {-1, Color(), Color(0, 1, 1)},  // no node: below every id
        {3, Color(), Color(0, 1, 1)},
    };
    for (const Case& c : cases) {
        Hit hit(c.renderID, 0, c.t);
        // Worked case: 0x20000 + 9 keeps 9 in its low 16 bits. Red's include list holds only 7,
        // giving 0; green excludes 9, giving 0; blue excludes nothing, giving 1.
        Color v = e->maskValue(hit.ctx);
        EXPECT_EQ(v, c.expected) << "render id " << c.renderID;
    }
    // The id test wins over the list; with MatID the material id is compared.
    e->pblock->SetValue(kGGbufIDOn, 0, 1);
    e->renderBegin();
    Hit hit(9, 2);
    // The node's gbuffer id 2 equals green's default id, so the result is 1 although render id 9
    // is on the exclude list.
    EXPECT_EQ(e->maskValue(hit.ctx).g, 1.0f);
    e->pblock->SetValue(kMatID, 0, 1);
    e->renderBegin();
    // The material id is now the one compared and does not match, so the exclude list decides and
    // gives 0.
    EXPECT_EQ(e->maskValue(hit.ctx).g, 0.0f);
    hit.ctx.materialID = 2;
    EXPECT_EQ(e->maskValue(hit.ctx).g, 1.0f);
    e->DeleteMe();
    GetCOREInterface()->ResetScene();
}

// A group head stands for its visible children: its own id 50 and the hidden child's 3 are left
// out.
TEST(TriMask, GroupHeadsContributeTheirChildren) {
    INode* head = node(50);
    head->SetGroupHead(TRUE);
    INode* c1 = node(4);
    INode* c2 = node(2);
    INode* hidden = node(3);
    hidden->Hide(TRUE);
    head->AttachChild(c1);
    head->AttachChild(c2);
    head->AttachChild(hidden);
    Table<int> ids(100);
    collectRenderIDs(ids, head);
    // A null node adds nothing and leaves the collected ids alone.
    collectRenderIDs(ids, nullptr);
    ASSERT_EQ(ids.count(), 2);
    // The ids come in the order the children were attached, not sorted; renderBegin does the
    // sorting.
    EXPECT_EQ(ids[0], 4);
    EXPECT_EQ(ids[1], 2);
    GetCOREInterface()->ResetScene();
}

// Counts its calls in a variable of the test, standing in for the renderer's own shader at the end
// of the chain.
class Recorder : public LumoIntersectionShader {
  public:
    explicit Recorder(int& calls) : calls_(calls) {}
    void shade(LumoContext&) override { ++calls_; }

  private:
    int& calls_;
};

TEST(TriMask, HooksChainAndNoWriterWritesNothing) {
    RenderElementSet set(10);
    int base = 0;
    Recorder renderer(base);
    // Set before the elements register, so that it ends up last in the chain.
    set.hookChainHead = &renderer;
    auto* first = new TriMask();
    auto* second = new TriMask();
    first->registerChannel(set);
    second->registerChannel(set);
    EXPECT_EQ(first->channelIndex, 0);
    EXPECT_EQ(second->channelIndex, 1);
    EXPECT_EQ(set.channels.capacity, 10);
    EXPECT_EQ(set.hookChainHead, static_cast<LumoIntersectionShader*>(second));
    EXPECT_EQ(second->next, static_cast<LumoIntersectionShader*>(first));
    LumoContext ctx;
    // The call passes from second to first to the recorder, so a count of 1 shows that neither
    // element broke the chain or ran it twice.
    set.hookChainHead->shade(ctx);  // no channel writer: the chain runs, nothing is written
    EXPECT_EQ(base, 1);
    first->DeleteMe();
    second->DeleteMe();
}

FPValue nodes(std::initializer_list<INode*> list) {
    auto t = std::make_shared<INodeTab>();
    for (INode* n : list)
        t->Append(n);
    return FPValue::NodeTab(t);
}

TEST(TriMask, ScriptInterfaceRefusesBadArguments) {
    auto* e = new TriMask();
    FPMixinInterface* fp = e->GetInterface(kTriMaskInterfaceID);
    ASSERT_NE(fp, nullptr);
    INode* a = node(1);
    INode* b = node(2);
    // Given as b, a so that the check below also proves the order is kept.
    EXPECT_EQ(host::SetProperty(fp, "redList", nodes({b, a})), FPS_OK);
    FPValue v;
    ASSERT_EQ(host::GetProperty(fp, "redList", v), FPS_OK);
    ASSERT_EQ(v.type, TYPE_INODE_TAB);
    ASSERT_EQ(v.n_tab->Count(), 2);
    EXPECT_EQ((*v.n_tab)[0], b);
    EXPECT_EQ(host::SetProperty(fp, "redListType", FPValue::Int(0)), FPS_OK);
    EXPECT_FALSE(e->sel[0].list.TestFlag(NT_INCLUDE));
    // Missing or wrong-typed arguments are refused and change nothing.
    FPValue r;
    // Function 1 sets the red list; a null argument list is refused.
    EXPECT_EQ(fp->Invoke(1, 0, r, nullptr), FPS_FAIL);
    FPParams empty;
    // Function 5 sets the green list; an argument list with no entries is refused too.
    EXPECT_EQ(fp->Invoke(5, 0, r, &empty), FPS_FAIL);
    EXPECT_EQ(host::SetProperty(fp, "greenList", FPValue::Int(3)), FPS_FAIL);
    EXPECT_EQ(host::SetProperty(fp, "blueListType", nodes({a})), FPS_FAIL);
    // The last valid function is 11, so 12 is the first one outside the range.
    EXPECT_EQ(fp->Invoke(12, 0, r, nullptr), FPS_NO_SUCH_FUNCTION);
    // The refusals happen before a list is touched: red still has its two nodes and green is still
    // empty.
    EXPECT_EQ(e->sel[0].list.Count(), 2);
    EXPECT_EQ(e->sel[1].list.Count(), 0);
    e->DeleteMe();
    GetCOREInterface()->ResetScene();
}

TEST(TriMask, SaveLoadAndCloneKeepTheLists) {
    INode* a = node(1);
    INode* b = node(2);
    b->SetName("beta");
    auto* e = new TriMask();
    e->sel[0].list.Append(a);
    e->sel[2].list.Append(b);
    e->sel[2].list.SetFlag(NT_INCLUDE, FALSE);
    e->SetElementName("matte");
    ISave save;
    // Gives the nodes the reference numbers under which the lists are saved.
    save.SetRefIDs({a, b});
    ASSERT_EQ(e->Save(&save), IO_OK);
    ILoad load(save.Bytes().data(), save.Bytes().size());
    auto* back = new TriMask();
    ASSERT_EQ(back->Load(&load), IO_OK);
    // The nodes must come in the same order as in SetRefIDs; the loaded lists are compared only
    // after this call.
    load.ResolveBackpatches({a, b});
    EXPECT_EQ(back->name, "matte");
    ASSERT_EQ(back->sel[2].list.Count(), 1);
    EXPECT_EQ(back->sel[2].list[0], b);
    EXPECT_FALSE(back->sel[2].list.TestFlag(NT_INCLUDE));
    EXPECT_EQ(back->sel[0].list[0], a);

    RemapDir remap;
    auto* copy = static_cast<TriMask*>(e->Clone(remap));
    ASSERT_NE(copy, nullptr);
    // The nodes are shared with the original; only the list is duplicated.
    EXPECT_EQ(copy->sel[0].list.Count(), 1);
    EXPECT_EQ(copy->sel[2].list[0], b);

    // The older name-table form of a list loads as nodes found by name.
    ISave old;
    old.BeginChunk(kBlueListChunk);
    old.BeginChunk(kNameTabChunk);
    NameTab names(NT_INCLUDE);
    names.AddName("beta");
    // No node has this name, so it is dropped and the list ends up with one entry.
    names.AddName("missing");
    ASSERT_EQ(names.Save(&old), IO_OK);
    old.EndChunk();
    old.EndChunk();
    ILoad oldLoad(old.Bytes().data(), old.Bytes().size());
    auto* fromOld = new TriMask();
    ASSERT_EQ(fromOld->Load(&oldLoad), IO_OK);
    ASSERT_EQ(fromOld->sel[2].list.Count(), 1);
    EXPECT_EQ(fromOld->sel[2].list[0], b);

    // A truncated list chunk is an error, not a crash.
    std::vector<std::uint8_t> cut(save.Bytes().begin(), save.Bytes().end() - 3);
    // Three bytes are missing from the end, where Save put the blue list.
    ILoad cutLoad(cut.data(), cut.size());
    auto* broken = new TriMask();
    EXPECT_NE(broken->Load(&cutLoad), IO_OK);
    for (TriMask* t : {e, back, copy, fromOld, broken})
        t->DeleteMe();
    GetCOREInterface()->ResetScene();
}

TEST(TriMask, DialogHasTheListButtonsAndAnAboutRolloutAndEditsTheLists) {
    // The About panel is a dialog resource of the deliverable, which this program holds: the
    // class answers the program's module, as a loaded module answers its own.
    HINSTANCE saved = hInstance;
    // Replaced for this test only, and put back at the end because it is global.
    hInstance = GetModuleHandleA(nullptr);
    ASSERT_NE(win::findDialog(hInstance, IDD_TRIMASK_ABOUT), nullptr);
    auto* e = new TriMask();
    INode* ball = node(4);
    IRendParams dialog;
    SFXParamDlg* dlg = e->CreateParamDialog(&dialog);
    ASSERT_NE(dlg, nullptr);
    EXPECT_EQ(dlg->ClassID(), Class_ID(0x2fbc1433, 0x275c59e3));
    EXPECT_EQ(dlg->GetThing(), e);
    // The parameters and "About" are two separate pages.
    ASSERT_EQ(dialog.RollupPages().size(), 2u);
    EXPECT_EQ(dialog.RollupPages()[0].title, "LumoMtlID parameters");
    EXPECT_EQ(dialog.RollupPages()[1].title, "About");
    HWND page = dialog.RollupPages()[0].window;
    const char* captions[] = {"Red include/exclude...", "Green include/exclude...",
                              "Blue include/exclude..."};
    for (int c = 0; c < 3; ++c)
        EXPECT_STREQ(win::windowText(GetDlgItem(page, 100 + c)), captions[c]);
    // The block's controls are bound: the red id's spinner shows its value.
    EXPECT_NE(GetDlgItem(page, e->pblock->GetDesc()->FindParamDef("R_gbufID")->ctrl_IDs[0]),
              nullptr);

    // The green button opens the host's list dialog on the green list, without shadows.
    bool shadows = true;
    // Plays the user: adds a node and accepts. It captures local variables by reference, so it is
    // removed before the test ends.
    host::setExclusionListDialogHandler([&](ExclList& list, bool shadowOptions) {
        shadows = shadowOptions;
        list.Append(ball);
        return true;
    });
    // SendMessage returns only after the message is handled, so the result can be checked at once.
    // Id 101 is the green button.
    SendMessageA(page, WM_COMMAND, MAKEWPARAM(101, BN_CLICKED), 0);
    host::setExclusionListDialogHandler(nullptr);
    EXPECT_FALSE(shadows);
    // Red is unchanged, which shows that the button's id led to the right list.
    EXPECT_EQ(e->sel[0].list.Count(), 0);
    ASSERT_EQ(e->sel[1].list.Count(), 1);
    EXPECT_EQ(e->sel[1].list[0], ball);
    // Without a handler the dialog is cancelled and the list kept.
    SendMessageA(page, WM_COMMAND, MAKEWPARAM(101, BN_CLICKED), 0);
    EXPECT_EQ(e->sel[1].list.Count(), 1);

    dlg->DeleteThis();
    EXPECT_TRUE(dialog.RollupPages().empty());
    // Closing the dialog also detaches the parameter map from the block.
    EXPECT_EQ(e->pblock->GetMap(), nullptr);
    e->DeleteMe();
    GetCOREInterface()->ResetScene();
    hInstance = saved;
}

}  // namespace
}  // namespace LumoUtils
