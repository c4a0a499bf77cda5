/*
 * Checks the object-select element through a fake shading context, a fake pixel source, in-memory
 * scene streams and a generated rollout. The shading test follows one order: set the block,
 * register the channels, begin the frame, then shade. Reading back, saving and the dialog are
 * checked separately, without a render. Each test creates its own elements and releases them with
 * DeleteMe.
 */
#include "object_select.h"

#include <gtest/gtest.h>

#include <host/render_params.h>
#include <windows.h>

#include <string>

#include <host/ioapi.h>

#include <lumocore/context.h>

namespace LumoUtils {
namespace {

// One hit, ready to shade. The context holds pointers to info and writer in this same object, so a
// Sample has to stay where it was built: a copy's context would still refer to the first object.
struct Sample {
    RenderNodeInfo info;
    LumoContext ctx;
    ChannelWriter writer;
    Sample(int gbuf, int materialID, bool matte) {
        info.renderID = 5;
        info.gbufferID = gbuf;
        HitRecord h;
        h.nodeInfo = &info;
        h.materialID = materialID;
        ctx.takeHit(1, h);
        ctx.flags = matte ? kContextMatte : 0;
        ctx.resultColor = Color(0.2f, 0.4f, 0.6f);
        writer.resize(3);
        // Channel 2 is one float wide, as the alpha is in Raw mode, while the other two keep the
        // writer's default size.
        writer.setValueSize(2, 1);
        ctx.channelWriter = &writer;
    }
};

// Each row sets the parameters and the hit, and says whether the main channel gets written. The
// rows cover a match, a miss, id 0 with and without inversion, matte surfaces with the matte
// switch off and on, and material ids in place of object ids.
TEST(ObjectSelect, TruthTable) {
    struct Case {
        int objectID, useMtl, invert, affectMatte;
        int gbuf, mtl;
        bool matte, writes;
    } cases[] = {
        {1, 0, 0, 1, 1, 0, false, true},  {1, 0, 0, 1, 2, 0, false, false},
        {0, 0, 0, 1, 0, 0, false, false}, {0, 0, 1, 1, 0, 0, false, true},
        {1, 0, 1, 1, 1, 0, false, false}, {1, 0, 0, 0, 1, 0, true, false},
        {1, 0, 0, 1, 1, 0, true, true},   {3, 1, 0, 1, 1, 3, false, true},
        {3, 1, 0, 1, 3, 1, false, false},
    };
    for (const Case& c : cases) {
        auto* e = new LumoObjectSelectElement();
        e->pblock->SetValue(kObjectID, 0, c.objectID);
        e->pblock->SetValue(kUseMaterialID, 0, c.useMtl);
        e->pblock->SetValue(kInvertSelection, 0, c.invert);
        e->pblock->SetValue(kObjSelAffectMatte, 0, c.affectMatte);
        RenderElementSet set;
        // Registration gives mainIndex its value; without it the check below would ask the writer
        // about channel -1.
        e->registerChannel(set);
        e->frameBegin(nullptr);
        Sample s(c.gbuf, c.mtl, c.matte);
        e->shade(s.ctx);
        EXPECT_EQ(s.writer.written(e->mainIndex), c.writes)
            << "object " << c.objectID << " gbuf " << c.gbuf << " mtl " << c.mtl;
        e->DeleteMe();
    }
}

// A filtered pixel source over fixed values.
class Pixel : public PixelSource {
  public:
    float values[3][3] = {};
    // Channel 2 hands out one float only, since a caller reading the alpha needs room for just
    // one; the colour channels hand out three.
    void readValue(int c, void* out) override {
        std::copy_n(values[c], c == 2 ? 1 : 3, static_cast<float*>(out));
    }
};

TEST(ObjectSelect, RawModeRegistersThreeChannelsAndUnpremultiplies) {
    auto* e = new LumoObjectSelectElement();
    e->pblock->SetValue(kSelectMode, 0, 1);
    e->SetElementName("sel");
    RenderElementSet set;
    e->registerChannel(set);
    // An assertion, so the entries below are not read when the count is wrong.
    ASSERT_EQ(set.channels.count, 3);
    EXPECT_EQ(set.channels.entries[0], &e->mainCallback);
    EXPECT_EQ(set.channels.entries[1], &e->filterCallback);
    EXPECT_EQ(set.channels.entries[2], &e->alphaCallback);
    EXPECT_EQ(e->mainCallback.alphaIndex, 2);
    EXPECT_STREQ(e->filterCallback.getChannelName(), "sel_filter");
    EXPECT_STREQ(e->alphaCallback.getChannelName(), "sel_alpha");
    Pixel p;
    float c[3] = {0.3f, 0.1f, 0.2f};
    std::copy_n(c, 3, p.values[0]);
    p.values[2][0] = 0.5f;
    float out[3];
    // The callback finds the alpha through its alphaIndex in the same pixel source and divides by
    // it: 0.3 / 0.5 = 0.6 and 0.2 / 0.5 = 0.4.
    e->mainCallback.fetchValue(nullptr, nullptr, out, nullptr, &p, nullptr, 0);
    EXPECT_FLOAT_EQ(out[0], 0.6f);
    EXPECT_FLOAT_EQ(out[2], 0.4f);
    p.values[2][0] = 0;  // zero alpha: left undivided
    e->mainCallback.fetchValue(nullptr, nullptr, out, nullptr, &p, nullptr, 0);
    EXPECT_FLOAT_EQ(out[0], 0.3f);
    e->DeleteMe();
}

TEST(ObjectSelect, SaveLoadKeepsFormatAndOldScenesLoseColorMapping) {
    auto* e = new LumoObjectSelectElement();
    e->SetElementName("sel");
    ISave save;
    ASSERT_EQ(e->Save(&save), IO_OK);
    ILoad load(save.Bytes().data(), save.Bytes().size());
    auto* back = new LumoObjectSelectElement();
    ASSERT_EQ(back->Load(&load), IO_OK);
    // The load is complete only after the post-load callbacks, so the parameter block is checked
    // after this call and not straight after Load.
    host::RunPostLoadCallbacks(&load);
    EXPECT_EQ(back->newFormat, 1);
    EXPECT_EQ(back->name, "sel");
    EXPECT_EQ(back->pblock->GetInt(kColorMapping, 0), 1);

    // Before the chunked form: the effect's data alone, and colour mapping goes off.
    ISave old;
    struct OldFX : SpecialFX {
        SClass_ID SuperClassID() override { return RENDER_ELEMENT_CLASS_ID; }
    } fx;
    fx.name = "old";
    ASSERT_EQ(fx.Save(&old), IO_OK);
    ILoad oldLoad(old.Bytes().data(), old.Bytes().size());
    auto* fromOld = new LumoObjectSelectElement();
    ASSERT_EQ(fromOld->Load(&oldLoad), IO_OK);
    host::RunPostLoadCallbacks(&oldLoad);
    EXPECT_EQ(fromOld->name, "old");
    EXPECT_EQ(fromOld->pblock->GetInt(kColorMapping, 0), 0);
    // The flag reads 1 here as well, so after the callbacks the colour mapping value is what tells
    // an old scene from a new one.
    EXPECT_EQ(fromOld->newFormat, 1);
    for (auto* x : {e, back, fromOld})
        x->DeleteMe();
}

// Covers the shared base: default channel name, interface lookup, division by the accumulated
// weight, and the multiplier.
TEST(ElementBase, FetchWithZeroWeightIsBlackAndNamesDefault) {
    auto* e = new LumoObjectSelectElement();
    EXPECT_STREQ(e->getChannelName(), "<Unknown>");
    EXPECT_NE(e->GetInterface(kRenderElementInterfaceID), nullptr);
    EXPECT_EQ(e->getInterface(1234), nullptr);
    EXPECT_NE(e->getInterface(kRegionChannelCallbackID), nullptr);
    class Empty : public PixelAccumulator {
      public:
        void readValue(int, void* out) override { std::fill_n(static_cast<float*>(out), 3, 2.0f); }
    } acc;
    // Starts at 9 so that a zero afterwards proves the function wrote it.
    float out[3] = {9, 9, 9};
    fetchColor(false, out, &acc, nullptr, 0);
    EXPECT_EQ(out[0], 0.0f);
    // The accumulator hands out 2.0 for each component, so a weight of 4 gives 2.0 / 4 = 0.5.
    acc.weight = 4;
    fetchColor(false, out, &acc, nullptr, 0);
    EXPECT_EQ(out[1], 0.5f);
    e->pblock->SetValue(kMultiplier, 0, 2.5f);
    // The multiplier set in the block is picked up here, before addValue uses it.
    e->frameBegin(nullptr);
    float sum[3] = {0, 0, 0}, v[3] = {1, 2, 4};
    // The qualified call picks the base class's version. The third component becomes 0 + 4 * 2.5 =
    // 10.
    e->LumoRenderElement::addValue(sum, v);
    EXPECT_FLOAT_EQ(sum[2], 10.0f);
    e->DeleteMe();
}

TEST(ObjectSelect, RolloutIsGeneratedAndAChangeRedrawsOnlyItsControl) {
    auto* e = new LumoObjectSelectElement();
    IRendParams dialog;
    SFXParamDlg* dlg = e->CreateParamDialog(&dialog);
    ASSERT_NE(dlg, nullptr);
    ASSERT_EQ(dialog.RollupPages().size(), 1u);
    EXPECT_EQ(dialog.RollupPages()[0].title, "LumoObjectSelect parameters");
    HWND page = dialog.RollupPages()[0].window;
    ParamBlockDesc2* desc = e->pblock->GetDesc();
    const int idEdit = desc->FindParamDef("object_id")->ctrl_IDs[0];
    const int multiplierEdit = desc->FindParamDef("multiplier")->ctrl_IDs[0];
    EXPECT_STREQ(win::windowText(GetDlgItem(page, idEdit)), "1");

    // A text the user is typing stays while another parameter changes.
    SetDlgItemTextA(page, idEdit, "12");
    e->pblock->SetValue(kMultiplier, 0, 2.5f);
    EXPECT_STREQ(win::windowText(GetDlgItem(page, idEdit)), "12");
    EXPECT_NE(std::string(win::windowText(GetDlgItem(page, multiplierEdit))).find("2.5"),
              std::string::npos);
    // Changing the parameter itself does redraw its control, and the typed "12" gives way to 7.
    e->pblock->SetValue(kObjectID, 0, 7);
    EXPECT_STREQ(win::windowText(GetDlgItem(page, idEdit)), "7");
    // The dialog goes before the element it edits, and takes its rollout page with it.
    dlg->DeleteThis();
    EXPECT_TRUE(dialog.RollupPages().empty());
    e->DeleteMe();
}

}  // namespace
}  // namespace LumoUtils
