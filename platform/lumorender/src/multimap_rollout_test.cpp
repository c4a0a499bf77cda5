// A block shown in several generated rollouts, with drop-down lists, node lists and file
// buttons, driven as a user drives them in the material editor.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <set>
#include <string>

#include "host/classdesc.h"
#include "host/interface.h"
#include "host/iparamm2.h"
#include "host/mparammap2.h"
#include "host/primitives.h"
#include "lumorender/pb2_template.h"

namespace LumoUtils {
namespace {

// These count from 0 and are used with 100 added, giving string ids 100 to 104. Control ids start
// at 100 as well; the two kinds are separate numbers.
enum { s_filter, s_box, s_gauss, s_caption, s_types };
const win::StringResource strings[] = {
    {s_filter + 100, "filter"},
    {s_box + 100, "Box"},
    {s_gauss + 100, "Gaussian"},
    {s_caption + 100, "Open a texture"},
    {s_types + 100, "Ptex textures (*.ptx)|*.ptx|All files|*.*|"}};
// The count has to follow the strings array above when entries are added.
const win::ResourceTable resources = {strings, 5, nullptr, 0};
LUMO_RESOURCE_TABLE(resources)

class TestDesc : public ClassDesc2 {
  public:
    int IsPublic() override { return 0; }
    Animatable* Create(BOOL) override { return nullptr; }
    const char* ClassName() override { return "MultiMapTest"; }
    SClass_ID SuperClassID() override { return TEXMAP_CLASS_ID; }
    Class_ID ClassID() override { return Class_ID(0x1234, 0x5678); }
    const char* Category() override { return ""; }
    HINSTANCE HInstance() override { return GetModuleHandleA(nullptr); }
};
// Defined ahead of the block descriptor, whose constructor receives its address; objects in one
// source file are constructed in order of definition.
TestDesc testDesc;

enum { p_width, p_filter, p_objects, p_file, p_color };
// Two rollouts with map ids 0 and 1 make this a multi-map block. A parameter without .map belongs
// to map 0, so width and file land in the first rollout, and filter, objects and color in the
// second.
ParamBlockDesc2 desc(
    0, "MultiMap", 0, &testDesc, P_AUTO_CONSTRUCT | P_AUTO_UI, 0,
    std::vector<Rollout>{{0, 1, 0, 0, nullptr, 0}, {0, 2, 0, 0, nullptr, 1}},
    {Param(p_width, "width", TYPE_FLOAT, 0, 0)
         .def(1)
         .range(0, 10)
         .spinner(EDITTYPE_FLOAT, 100, 101, 0.1f),
     Param(p_filter, "filter", TYPE_INT, 0, 0).comboBox(102, {s_box + 100, s_gauss + 100}).map(1),
     Param(p_objects, "objects", TYPE_INODE_TAB, P_VARIABLE_SIZE, 0)
         .table(0)
         .nodeListBox(103, 104, 0, 105)
         .map(1),
     Param(p_file, "file", TYPE_FILENAME, 0, 0)
         .fileOpenButton(106)
         .fileDialog(s_caption + 100, s_types + 100)
         .assetType(1),
     Param(p_color, "color", TYPE_RGBA, 0, 0).colorSwatch(107).map(1)});

// Collects the control ids of a template. Negative ids are skipped, and the set makes the
// comparison independent of the order of the controls.
std::set<int> ids(const win::DialogTemplate* t) {
    std::set<int> found;
    for (int i = 0; i < t->numControls; ++i)
        if (t->controls[i].id >= 0)
            found.insert(t->controls[i].id);
    return found;
}

TEST(MultiMapBlocks, EachMapIsGeneratedFromItsOwnParametersWithRectangles) {
    EXPECT_EQ(desc.NumMaps(), 2);
    EXPECT_TRUE(desc.flags & P_MULTIMAP);
    ASSERT_NE(desc.GetRollout(1), nullptr);
    EXPECT_EQ(desc.GetRollout(1)->titleId, 2);
    // An id without a rollout gives null rather than the nearest one.
    EXPECT_EQ(desc.GetRollout(5), nullptr);
    IParamBlock2* block = CreateParameterBlock2(&desc, nullptr);
    win::DialogTemplate* first = Pb2TemplateGenerator::GenerateTemplate(0, block, "First", 217);
    win::DialogTemplate* second = Pb2TemplateGenerator::GenerateTemplate(1, block, "Second", 217);
    // Width brings 100 and 101 and file brings 106; an id from the other map in either set would
    // mean that the split by map failed.
    EXPECT_EQ(ids(first), (std::set<int>{100, 101, 106}));
    EXPECT_EQ(ids(second), (std::set<int>{102, 103, 104, 105, 107}));
    // Rows go down the page and stay inside it; nothing overlaps the row above.
    int bottom = 0;
    for (int i = 0; i < second->numControls; ++i) {
        const win::Rect& r = second->controls[i].rect;
        EXPECT_GT(r.cx, 0);
        EXPECT_GT(r.cy, 0);
        // 217 is the page width passed to the generator, so each control has to end within it.
        EXPECT_LE(r.x + r.cx, 217);
        EXPECT_LE(r.y + r.cy, second->cy);
        // This keeps the top edge of the lowest control, not its lower edge.
        bottom = std::max(bottom, r.y);
    }
    EXPECT_EQ(second->cx, 217);
    EXPECT_GT(bottom, 75) << "the list box pushes the buttons below it";
    Pb2TemplateGenerator::ReleaseDlgTemplate(first);
    Pb2TemplateGenerator::ReleaseDlgTemplate(second);
    block->DeleteThis();
}

// Gives each test a fresh block with both of its rollouts open, built by the same steps as an
// editor: generate a template, create the map from it, release the template.
class MultiMapRollouts : public ::testing::Test {
  protected:
    void SetUp() override {
        block = CreateParameterBlock2(&desc, nullptr);
        for (MapID m : {0, 1}) {
            win::DialogTemplate* t = Pb2TemplateGenerator::GenerateTemplate(m, block, "", 217);
            maps[m] = CreateMParamMap2(m, block, &editor, GetModuleHandleA(nullptr), nullptr,
                                       nullptr, nullptr, t, "", 0);
            // The map lives on after this, so the tests also show that it works without the
            // template.
            Pb2TemplateGenerator::ReleaseDlgTemplate(t);
        }
    }
    void TearDown() override {
        // The maps go before the block they display, and the scene is reset last to drop nodes
        // that a test created.
        DestroyMParamMap2(maps[0]);
        DestroyMParamMap2(maps[1]);
        block->DeleteThis();
        GetCOREInterface()->ResetScene();
    }
    // Looks only in the window of map m, so an id from the other rollout gives null.
    HWND control(MapID m, int id) { return GetDlgItem(maps[m]->GetHWnd(), id); }

    IMtlParams editor;
    IParamBlock2* block = nullptr;
    IParamMap2* maps[2] = {};
};

TEST_F(MultiMapRollouts, TheBlockKnowsEachMapAndEachMapOnlyItsParameters) {
    ASSERT_NE(maps[0], nullptr);
    ASSERT_NE(maps[1], nullptr);
    EXPECT_EQ(block->GetMap(0), maps[0]);
    EXPECT_EQ(block->GetMap(1), maps[1]);
    EXPECT_EQ(block->GetMap(2), nullptr);
    EXPECT_EQ(maps[1]->GetMapID(), 1);
    // The lookup goes from a control id to its parameter, within one map.
    EXPECT_EQ(maps[1]->ParamForControl(102)->ID, p_filter);
    EXPECT_EQ(maps[0]->ParamForControl(102), nullptr);
    maps[0]->Enable(p_filter, FALSE);  // not in map 0: nothing happens
    EXPECT_TRUE(IsWindowEnabled(control(1, 102)));
    // Disabling a node list has to reach the buttons around it too, here 104 for adding and 105
    // for removing.
    maps[1]->Enable(p_objects, FALSE);
    EXPECT_FALSE(IsWindowEnabled(control(1, 104)));
    EXPECT_FALSE(IsWindowEnabled(control(1, 105)));
}

TEST_F(MultiMapRollouts, DropDownListsShowTheirItemsAndSetTheIndex) {
    HWND list = control(1, 102);
    EXPECT_EQ(win::controlItems(list), (std::vector<std::string>{"Box", "Gaussian"}));
    // The parameter declares no default, and the list starts on entry 0.
    EXPECT_EQ(SendMessageA(list, CB_GETCURSEL, 0, 0), 0);
    // Acts as the user's choice, so the value must travel from the window to the block; the next
    // step checks the way back.
    win::select(list, 1);
    EXPECT_EQ(block->GetInt(p_filter), 1);
    block->SetValue(p_filter, 0, 0);
    EXPECT_EQ(SendMessageA(list, CB_GETCURSEL, 0, 0), 0) << "a set value shows";
    // Filling again on the change of value would leave four entries.
    EXPECT_EQ(win::controlItems(list).size(), 2u) << "items are filled once";
}

TEST_F(MultiMapRollouts, NodeListsAddTheSelectedNodesOnceAndRemoveTheChosenEntry) {
    Interface* ip = GetCOREInterface();
    INode* ball = ip->CreateObjectNode(static_cast<Object*>(GetSphereDesc()->Create()));
    INode* box = ip->CreateObjectNode(static_cast<Object*>(GetBoxDesc()->Create()));
    ball->SetName("ball");
    box->SetName("box");
    ip->SelectNode(ball);
    win::click(control(1, 104));
    // The 0 keeps the earlier selection, so both nodes are selected at the next click and the node
    // already listed must be skipped.
    ip->SelectNode(box, 0);
    win::click(control(1, 104));  // ball is listed already
    ASSERT_EQ(block->Count(p_objects), 2);
    EXPECT_EQ(block->GetINode(p_objects, 0, 0), ball);
    // The last argument is the table index: nodes are appended in the order they were added.
    EXPECT_EQ(block->GetINode(p_objects, 0, 1), box);
    EXPECT_EQ(win::controlItems(control(1, 103)), (std::vector<std::string>{"ball", "box"}));
    win::click(control(1, 105));  // nothing chosen in the list: nothing removed
    EXPECT_EQ(block->Count(p_objects), 2);
    // Choosing entry 0 removes ball, and box moves from index 1 to 0 in both the block and the
    // list.
    win::select(control(1, 103), 0);
    win::click(control(1, 105));
    ASSERT_EQ(block->Count(p_objects), 1);
    EXPECT_EQ(block->GetINode(p_objects, 0, 0), box);
    EXPECT_EQ(win::controlItems(control(1, 103)), (std::vector<std::string>{"box"}));
}

TEST_F(MultiMapRollouts, FileButtonsAskTheFileDialogAndShowTheName) {
    HWND button = control(0, 106);
    // The button's text while no file has been chosen.
    EXPECT_STREQ(win::windowText(button), "None");
    std::string title, initial;
    std::vector<std::pair<std::string, std::string>> filters;
    // Stands in for the system dialog: it records what it was asked and answers with a path. It
    // captures locals by reference, so it must be uninstalled before the test returns.
    auto previous = win::setFileDialogHandler([&](win::FileDialogKind, OPENFILENAMEA& ofn) {
        title = ofn.lpstrTitle ? ofn.lpstrTitle : "";
        initial = ofn.lpstrFile;
        filters = win::fileDialogFilters(ofn);
        return std::optional<std::string>("/maps/box.ptx");
    });
    win::click(button);
    EXPECT_EQ(title, "Open a texture");
    EXPECT_EQ(initial, "");
    // The type string is split at its bars into pairs of label and pattern; the closing bar adds
    // no third pair.
    EXPECT_EQ(filters, (std::vector<std::pair<std::string, std::string>>{
                           {"Ptex textures (*.ptx)", "*.ptx"}, {"All files", "*.*"}}));
    EXPECT_STREQ(block->GetStr(p_file), "/maps/box.ptx");
    // The block keeps the full path, while the button shows just the file name.
    EXPECT_STREQ(win::windowText(button), "box.ptx");
    win::setFileDialogHandler(nullptr);  // cancelled: the value stays
    win::click(button);
    EXPECT_STREQ(block->GetStr(p_file), "/maps/box.ptx");
    // Puts back the handler found at the start, so later tests don't inherit the null one.
    win::setFileDialogHandler(std::move(previous));
}

}  // namespace
}  // namespace LumoUtils
