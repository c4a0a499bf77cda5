// Rollouts generated from the fur's main parameter block, as the deliverable is loaded.
#include <gtest/gtest.h>

#include <windows.h>

#include <map>
#include <string>

#include "host/classdesc.h"
#include "host/iparamb2.h"
#include "lumorender/pb2_template.h"

namespace LumoUtils {
namespace {

// Null when the library, its export, its first class or that class's block 0 is missing. The
// module handle is static, so the library is loaded once and not unloaded here, which keeps the
// descriptor usable across tests.
ParamBlockDesc2* furBlockZero() {
    static HMODULE module = LoadLibraryA(LUMO_PLUGIN_DIR "/lumofur.dlo");
    if (!module)
        return nullptr;
    using LibClassDescFn = ClassDesc* (*)(int);
    // The export comes back untyped, so this cast alone fixes its signature; it has to match the
    // plug-in's.
    auto classDesc = reinterpret_cast<LibClassDescFn>(GetProcAddress(module, "LibClassDesc"));
    ClassDesc* cd = classDesc ? classDesc(0) : nullptr;
    return cd ? cd->GetParamBlockDescByID(0) : nullptr;
}

class TestButton : public Pb2ButtonControl {
  public:
    // The caption is kept as a pointer, so the text must outlive the button; the tests pass
    // literals.
    TestButton(const char* caption, int id) : caption_(caption), id_(id) {}
    const char* getCaption() override { return caption_; }
    int getID() override { return id_; }

  private:
    const char* caption_;
    int id_;
};

// A global, because the dialog procedure is a plain function with no test object to write to.
std::vector<int> commands;
INT_PTR recordCommands(HWND, UINT msg, WPARAM wParam, LPARAM) {
    // A click arrives as WM_COMMAND with the notification code in the high word of wParam and the
    // control id in the low word.
    if (msg == WM_COMMAND && HIWORD(wParam) == BN_CLICKED)
        commands.push_back(LOWORD(wParam));
    return FALSE;
}

// Checks both directions: each visible parameter finds its controls by id, and the totals agree,
// so no control with an id is left over.
TEST(Pb2TemplateGenerator, LaysOutOneControlPerParameterOfTheFurBlock) {
    ParamBlockDesc2* desc = furBlockZero();
    ASSERT_NE(desc, nullptr) << "lumofur.dlo not loadable from " LUMO_PLUGIN_DIR;
    IParamBlock2* block = CreateParameterBlock2(desc, nullptr);
    win::DialogTemplate* t = Pb2TemplateGenerator::GenerateTemplate(block, "Parameters", 217);
    ASSERT_NE(t, nullptr);
    EXPECT_STREQ(t->caption, "Parameters");
    EXPECT_EQ(Pb2TemplateGenerator::TemplateWidth(t), 217);

    std::map<int, win::ControlKind> byId;
    for (int i = 0; i < t->numControls; ++i) {
        // Labels share the id -1 and would collide in the map, so they are left out before the
        // check for duplicates.
        if (t->controls[i].id < 0)
            continue;
        // A second control with the same id makes emplace() report false.
        EXPECT_TRUE(byId.emplace(t->controls[i].id, t->controls[i].kind).second)
            << "control id " << t->controls[i].id << " twice";
    }
    std::size_t expected = 0;
    for (const ParamDef& d : desc->paramdefs) {
        if (d.ctrl_type == TYPE_NONE_UI)
            continue;
        // Counts the ids the descriptor names. A spinner with fixed ids or a file name would add a
        // control outside this list, a label or a browse button, and break the equality below.
        expected += d.ctrl_IDs.size();
        // Must stop the test here, since the next line reads the first id.
        ASSERT_FALSE(d.ctrl_IDs.empty()) << d.int_name;
        auto it = byId.find(d.ctrl_IDs[0]);
        ASSERT_NE(it, byId.end()) << d.int_name;
        switch (d.ctrl_type) {
            case TYPE_SPINNER:
                EXPECT_EQ(it->second, win::ControlKind::Edit) << d.int_name;
                // The second id of a spinner parameter is the spinner beside its edit box.
                EXPECT_EQ(byId[d.ctrl_IDs[1]], win::ControlKind::Spinner) << d.int_name;
                break;
            case TYPE_SINGLECHEKBOX:
                EXPECT_EQ(it->second, win::ControlKind::CheckBox) << d.int_name;
                break;
            case TYPE_RADIO:
                for (int id : d.ctrl_IDs)
                    EXPECT_EQ(byId[id], win::ControlKind::RadioButton) << d.int_name;
                break;
            case TYPE_PICKNODEBUTTON:
                EXPECT_EQ(it->second, win::ControlKind::CustomButton) << d.int_name;
                break;
            default:
                break;
        }
    }
    EXPECT_GT(expected, 0u);
    // Indexing byId above inserts an entry for an id it lacks, but the kind checks would then be
    // comparing a default value.
    EXPECT_EQ(byId.size(), expected);
    Pb2TemplateGenerator::ReleaseDlgTemplate(t);
    EXPECT_EQ(Pb2TemplateGenerator::TemplateWidth(t), 0);  // no longer one of ours
    block->DeleteThis();
}

TEST(Pb2TemplateGenerator, ExtraButtonsSendCommandsWithTheirIds) {
    ParamBlockDesc2* desc = furBlockZero();
    ASSERT_NE(desc, nullptr);
    TestButton exclude("Exclude...", 9001), affect("Result affect...", 9002);
    Pb2ExtraControl* extra[] = {&exclude, &affect};
    // The descriptor overload needs no parameter block, so there is none to delete at the end.
    win::DialogTemplate* t = Pb2TemplateGenerator::GenerateTemplateEx(desc, "Fur", 217, extra, 2);
    ASSERT_NE(t, nullptr);
    HWND dialog = CreateDialogIndirectParamA(nullptr, t, nullptr, recordCommands, 0);
    Pb2TemplateGenerator::ReleaseDlgTemplate(t);  // the dialog keeps what it needs
    ASSERT_NE(dialog, nullptr);
    HWND a = GetDlgItem(dialog, 9001), b = GetDlgItem(dialog, 9002);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(win::controlKind(a), win::ControlKind::Button);
    EXPECT_STREQ(win::windowText(b), "Result affect...");
    // Drops whatever earlier messages have left in the global list.
    commands.clear();
    // Clicked in the reverse of their creation order, so the expected 9002, 9001 shows that each
    // button sends its own id.
    win::click(b);
    win::click(a);
    EXPECT_EQ(commands, (std::vector<int>{9002, 9001}));
    DestroyWindow(dialog);
}

TEST(Pb2TemplateGenerator, MapsOtherThanTheFirstAreEmptyAndNullBlocksGiveNothing) {
    // A null block has no descriptor to lay out, so no template comes back.
    EXPECT_EQ(Pb2TemplateGenerator::GenerateTemplate(nullptr, "x", 100), nullptr);
    ParamBlockDesc2* desc = furBlockZero();
    ASSERT_NE(desc, nullptr);
    IParamBlock2* block = CreateParameterBlock2(desc, nullptr);
    win::DialogTemplate* t = Pb2TemplateGenerator::GenerateTemplate(1, block, "Second", 217);
    ASSERT_NE(t, nullptr);
    // Asking for map 1 matches none of the block's parameters, yet the template itself exists and
    // has to be released.
    EXPECT_EQ(t->numControls, 0);
    Pb2TemplateGenerator::ReleaseDlgTemplate(t);
    block->DeleteThis();
}

TEST(InitPBlockDesc, TakesEachDescriptorOnce) {
    // A descriptor of the test's own, so the first answer doesn't depend on what loading the
    // plug-in has marked.
    ParamBlockDesc2 desc(7, "once", 0, nullptr, 0, 0, {});
    EXPECT_FALSE(isPBlockDescInitialised(desc));
    EXPECT_TRUE(initPBlockDesc(desc));
    EXPECT_FALSE(initPBlockDesc(desc));
    EXPECT_TRUE(isPBlockDescInitialised(desc));
}

}  // namespace
}  // namespace LumoUtils
