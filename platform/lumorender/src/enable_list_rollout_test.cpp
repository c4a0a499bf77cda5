// A switch that enables other parameters' controls, and controls that open disabled, in a
// generated rollout driven as a user drives it.
#include <gtest/gtest.h>

#include <windows.h>

#include "host/classdesc.h"
#include "host/interface.h"
#include "host/iparamm2.h"
#include "host/mparammap2.h"
#include "lumorender/pb2_template.h"

namespace LumoUtils {
namespace {

// Gives the parameter block a class to belong to. Create answers null because the fixture builds
// its block straight from the descriptor and needs no instance.
class SwitchDesc : public ClassDesc2 {
  public:
    int IsPublic() override { return 0; }
    Animatable* Create(BOOL) override { return nullptr; }
    const char* ClassName() override { return "EnableListTest"; }
    SClass_ID SuperClassID() override { return TEXMAP_CLASS_ID; }
    Class_ID ClassID() override { return Class_ID(0x1234, 0x5679); }
    const char* Category() override { return ""; }
    HINSTANCE HInstance() override { return GetModuleHandleA(nullptr); }
};
// Stands before desc, whose constructor is handed its address: objects in one source file are
// constructed in order of definition.
SwitchDesc switchDesc;

enum { p_manual, p_node, p_amount, p_free, p_listed };
// The parameters separate two effects: p_free is marked initially disabled but is in no list,
// while p_listed is in the switch's list but unmarked.
ParamBlockDesc2 desc(
    0, "Switches", 0, &switchDesc, P_AUTO_CONSTRUCT | P_AUTO_UI, 0,
    {Param(p_manual, "manual", TYPE_BOOL, 0, 0)
         .def(0)
         .checkBox(200)
         .enableCtrls({p_node, p_amount, p_listed}),
     Param(p_node, "node", TYPE_INODE, 0, 0).pickNodeButton(201).initiallyDisabled(),
     Param(p_amount, "amount", TYPE_FLOAT, 0, 0)
         .def(1)
         .range(0, 10)
         .spinner(EDITTYPE_FLOAT, 202, 203, 0.1f)
         .initiallyDisabled(),
     Param(p_free, "free", TYPE_FLOAT, 0, 0)
         .def(1)
         .range(0, 10)
         .spinner(EDITTYPE_FLOAT, 204, 205, 0.1f)
         .initiallyDisabled(),
     Param(p_listed, "listed", TYPE_BOOL, 0, 0).checkBox(206)});

class EnableLists : public ::testing::Test {
  protected:
    void open() {
        win::DialogTemplate* t = Pb2TemplateGenerator::GenerateTemplate(0, block, "", 217);
        // The map is created from the template, so the template is released only afterwards, and
        // before the assertion so that a failure does not skip it.
        map = CreateMParamMap2(0, block, &editor, GetModuleHandleA(nullptr), nullptr, nullptr,
                               nullptr, t, "", 0);
        Pb2TemplateGenerator::ReleaseDlgTemplate(t);
        ASSERT_NE(map, nullptr);
    }
    void TearDown() override {
        // The map goes first because it was created over the block.
        DestroyMParamMap2(map);
        block->DeleteThis();
    }
    bool enabled(int id) { return IsWindowEnabled(GetDlgItem(map->GetHWnd(), id)) != FALSE; }

    IMtlParams editor;
    // Created with the fixture rather than in open(), so a test can set values before the rollout
    // exists.
    IParamBlock2* block = CreateParameterBlock2(&desc, nullptr);
    IParamMap2* map = nullptr;
};

TEST_F(EnableLists, TheSwitchEnablesItsListWhileOnAndMarkedControlsOpenDisabled) {
    open();
    EXPECT_TRUE(enabled(200));
    // 206 carries no mark of its own, so only the switch being off can disable it.
    for (int id : {201, 202, 203, 206})
        EXPECT_FALSE(enabled(id)) << id << ": the switch is off";
    EXPECT_FALSE(enabled(204)) << "marked, and in no list";

    // The click must change both the stored value and the state of the listed windows.
    win::click(GetDlgItem(map->GetHWnd(), 200));
    EXPECT_EQ(block->GetInt(p_manual), 1);
    for (int id : {201, 202, 203, 206})
        EXPECT_TRUE(enabled(id)) << id;
    EXPECT_FALSE(enabled(204)) << "only the listed parameters follow the switch";

    // A second click shows that switching off disables the list again, not just that it opened
    // that way.
    win::click(GetDlgItem(map->GetHWnd(), 200));
    EXPECT_EQ(block->GetInt(p_manual), 0);
    for (int id : {201, 202, 203, 206})
        EXPECT_FALSE(enabled(id)) << id;
}

TEST_F(EnableLists, ARolloutOpenedWithTheSwitchOnShowsTheListEnabled) {
    // Set before open(), so the enabled state must come from the stored value, without a click,
    // and must override the marks on 201 and 202.
    block->SetValue(p_manual, 0, 1);
    open();
    for (int id : {201, 202, 206})
        EXPECT_TRUE(enabled(id)) << id;
    EXPECT_FALSE(enabled(204));
}

}  // namespace
}  // namespace LumoUtils
