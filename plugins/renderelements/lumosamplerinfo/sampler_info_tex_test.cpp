/*
 * Exercises the texture through the library's entry points, its parameter blocks, the material
 * editor and a saved scene. The evaluating tests call Update before EvalColor, because colours
 * come from the cached settings and not from the block. The scene and the class directory are
 * shared by the whole process, so the tests that create nodes reset the scene at their end, and
 * the round trip also removes the class it added.
 */
#include "sampler_info_tex.h"

#include <gtest/gtest.h>

#include <host/builtin_classes.h>
#include <host/imtl_params.h>
#include <host/inode.h>
#include <host/interface.h>
#include <host/scene_file.h>
#include <host/stdmat.h>
#include <lumorender/pb2_template.h>
#include <plugin_entry.h>

#include "sampler_info_element.h"
#include "sampler_info_params.h"
#include "sampler_info_test_context.h"

namespace LumoUtils {
namespace {

using samplerinfo_test::FixedContext;

TEST(SamplerInfoEntry, ClassesInOrder) {
    DllMain(GetModuleHandleA(nullptr), DLL_PROCESS_ATTACH, nullptr);
    EXPECT_STREQ(LibDescription(), "LumoSamplerInfoTex plugin");
    EXPECT_EQ(LibVersion(), 779886080ul);
    ASSERT_EQ(LibNumberClasses(), 2);
    ClassDesc* tex = LibClassDesc(0);
    ClassDesc* element = LibClassDesc(1);
    ASSERT_NE(tex, nullptr);
    ASSERT_NE(element, nullptr);
    EXPECT_STREQ(tex->ClassName(), "LumoSamplerInfoTex");
    EXPECT_EQ(tex->SuperClassID(), TEXMAP_CLASS_ID);
    EXPECT_EQ(tex->ClassID(), Class_ID(0x61881068, 0x398f5bf8));
    EXPECT_STREQ(element->ClassName(), "LumoSamplerInfo");
    EXPECT_STREQ(element->InternalName(), "LumoSamplerInfo");
    EXPECT_EQ(element->SuperClassID(), RENDER_ELEMENT_CLASS_ID);
    EXPECT_EQ(element->ClassID(), Class_ID(0x5762738, 0x23b06ec0));
    // One past the last class gives null, so a host may probe beyond the count.
    EXPECT_EQ(LibClassDesc(2), nullptr);
    EXPECT_STREQ(GetString(112), "Normal vector with bump mapping");
}

TEST(SamplerInfoParams, ControlIdsRunOnFromTheTextureToTheElement) {
    ParamBlockDesc2& tex = samplerInfoTexBlock();
    ParamBlockDesc2& el = samplerInfoElementBlock();
    // Control IDs are counted through both blocks. The texture's output has 110 and the element's
    // lumoVFB takes 111, so shared controls lie 12 apart: type is 100 and 112, output 110 and 122.
    // A control added to the texture shifts the element's numbers.
    EXPECT_EQ(tex.FindParamDef("type")->ctrl_IDs[0], 100);
    EXPECT_EQ(tex.FindParamDef("output")->ctrl_IDs[0], 110);
    EXPECT_EQ(tex.FindParamDef("uvw_channel")->ctrl_IDs[1], 106);
    EXPECT_EQ(el.FindParamDef("lumoVFB")->ctrl_IDs[0], 111);
    EXPECT_EQ(el.FindParamDef("type")->ctrl_IDs[0], 112);
    EXPECT_EQ(el.FindParamDef("output")->ctrl_IDs[0], 122);
    // The element has one type more, the bump normal with value 5.
    EXPECT_EQ(tex.FindParamDef("type")->range_high, 4);
    EXPECT_EQ(el.FindParamDef("type")->range_high, 5);
    // The renderer plug-in has seen the descriptor by the time a texture exists.
    auto* t = new LumoSamplerInfoTex;
    EXPECT_TRUE(isPBlockDescInitialised(tex));
    // False means that an earlier call, made by the texture's constructor, already did the work.
    EXPECT_FALSE(initPBlockDesc(tex));
    t->DeleteMe();
}

TEST(SamplerInfoTex, EvaluatesTheCachedSettingsWithAlphaOne) {
    auto* tex = new LumoSamplerInfoTex;
    IParamBlock2* pb = tex->GetParamBlock(0);
    pb->SetValue(kSamplerPointMultiplier, 0, 2.0f);
    Interval valid = FOREVER;
    tex->Update(0, valid);
    FixedContext sc;
    AColor c = tex->EvalColor(sc);
    // The context's point (1, 2, 3) times the multiplier 2.
    EXPECT_EQ(c, AColor(2, 4, 6, 1));
    // The mono value agrees with the mean of the three colours, (2 + 4 + 6) / 3 = 4.
    EXPECT_FLOAT_EQ(tex->EvalMono(sc), 4.0f);

    // A change drops the cache; the next update reads the block again.
    pb->SetValue(kSamplerType, 0, kSamplerNormal);
    pb->SetValue(kSamplerOutput, 0, 1);
    // SetValue alone empties the interval, through NotifyRefChanged, before any Update has run.
    EXPECT_TRUE(tex->validity().Empty());
    tex->Update(0, valid);
    // The normal (0, 0, 1) is halved and shifted by 0.5. The multiplier is still 2 but applies to
    // points only.
    EXPECT_EQ(tex->EvalColor(sc), AColor(0.5f, 0.5f, 1.0f, 1.0f));
    tex->SetGBufID(7);
    tex->EvalColor(sc);
    EXPECT_EQ(sc.gbuffer, 7);
    tex->DeleteMe();
}

TEST(SamplerInfoTex, RelativeNodeNarrowsValidityWhenAnimated) {
    Interface* ip = GetCOREInterface();
    INode* node = ip->CreateObjectNode(nullptr);
    // Three unturned axes followed by the translation, so the node's space is world space moved by
    // 10 along x.
    Matrix3 at(Point3(1, 0, 0), Point3(0, 1, 0), Point3(0, 0, 1), Point3(10, 0, 0));
    node->SetNodeTM(0, at);
    auto* tex = new LumoSamplerInfoTex;
    IParamBlock2* pb = tex->GetParamBlock(0);
    pb->SetValue(kSamplerCoordSystem, 0, kSpaceRelative);
    pb->SetValue(kSamplerRelativeNode, 0, node);
    FixedContext sc;
    sc.point = Point3(10, 0, 0);
    Interval valid = FOREVER;
    tex->Update(0, valid);
    // The shaded point sits on the node, so its relative position is zero.
    EXPECT_EQ(tex->EvalColor(sc), AColor(0, 0, 0, 1));
    // The validity ends at the time of the update, even though this node does not move.
    EXPECT_EQ(tex->Validity(0).End(), 0);

    // Without a node the relative space is world space.
    pb->SetValue(kSamplerRelativeNode, 0, static_cast<INode*>(nullptr));
    tex->Update(0, valid);
    // Clearing the node emptied the cache, so this Update starts from the identity matrix again
    // and x stays 10.
    EXPECT_EQ(tex->EvalColor(sc), AColor(10, 0, 0, 1));
    tex->DeleteMe();
    ip->ResetScene();
}

TEST(SamplerInfoTex, RolloutEnablesOnlyTheControlsOfTheType) {
    auto* tex = new LumoSamplerInfoTex;
    IMtlParams editor;
    ParamDlg* dlg = tex->CreateParamDlg(nullptr, &editor);
    ASSERT_NE(dlg, nullptr);
    ASSERT_EQ(editor.RollupPages().size(), 1u);
    EXPECT_EQ(editor.RollupPages()[0].title, "LumoSamplerInfoTex Parameters");
    HWND page = editor.RollupPages()[0].window;
    auto enabled = [&](int id) { return IsWindowEnabled(GetDlgItem(page, id)) != FALSE; };
    // Point: the multiplier and the space, not the index, the output or the UVW controls.
    EXPECT_TRUE(enabled(101));
    EXPECT_TRUE(enabled(108));
    EXPECT_FALSE(enabled(103));
    EXPECT_FALSE(enabled(110));
    EXPECT_FALSE(enabled(105));
    EXPECT_FALSE(enabled(109));

    // The dialog is open, so the change reaches its controls through NotifyRefChanged without
    // rebuilding the page.
    tex->GetParamBlock(0)->SetValue(kSamplerType, 0, kSamplerUVW);
    for (int id : {108, 109, 110, 103, 101})
        EXPECT_FALSE(enabled(id)) << id;
    for (int id : {105, 106, 107})
        EXPECT_TRUE(enabled(id)) << id;

    tex->GetParamBlock(0)->SetValue(kSamplerType, 0, kSamplerRefraction);
    tex->GetParamBlock(0)->SetValue(kSamplerCoordSystem, 0, kSpaceRelative);
    // Refraction brings in the index (103) and the output (110), and the relative space adds the
    // node's control (109).
    for (int id : {103, 109, 110, 108})
        EXPECT_TRUE(enabled(id)) << id;
    // The dialog goes before the texture, since its map works on the texture's parameter block.
    dlg->DeleteThis();
    tex->DeleteMe();
}

TEST(SamplerInfoTex, SceneRoundTripKeepsParametersAndNode) {
    host::registerBuiltinClasses();
    // The descriptor has to be in the directory before loading, so that the loader can create the
    // texture from its class ID.
    host::ClassDirectory::instance().add(GetSamplerInfoTexDesc());
    Interface* ip = GetCOREInterface();
    ip->ResetScene();
    INode* holder = ip->CreateObjectNode(nullptr);
    holder->SetName("holder");
    INode* target = ip->CreateObjectNode(nullptr);
    target->SetName("target");
    auto* mtl = new StdMat;
    auto* tex = new LumoSamplerInfoTex;
    IParamBlock2* pb = tex->GetParamBlock(0);
    // The type, index and UVW mode set here differ from the defaults in SamplerInfoSettings, so a
    // value lost on the way would show.
    pb->SetValue(kSamplerType, 0, kSamplerRefraction);
    pb->SetValue(kSamplerRefractIOR, 0, 1.33f);
    pb->SetValue(kSamplerCoordSystem, 0, kSpaceRelative);
    pb->SetValue(kSamplerRelativeNode, 0, target);
    pb->SetValue(kSamplerUVWMode, 0, kUVWTile);
    mtl->SetDiffuseMap(tex);
    holder->SetMtl(mtl);
    std::vector<std::uint8_t> bytes = host::SaveScene(ip);
    // The scene is emptied before loading, so the nodes found by name below can only come from the
    // saved bytes.
    ip->ResetScene();

    std::string error;
    ASSERT_TRUE(host::LoadScene(ip, bytes.data(), bytes.size(), error)) << error;
    auto* back = dynamic_cast<StdMat*>(ip->GetINodeByName("holder")->GetMtl());
    ASSERT_NE(back, nullptr);
    auto* loaded = dynamic_cast<LumoSamplerInfoTex*>(back->GetDiffuseMap());
    ASSERT_NE(loaded, nullptr);
    IParamBlock2* lb = loaded->GetParamBlock(0);
    EXPECT_EQ(lb->GetInt(kSamplerType, 0), kSamplerRefraction);
    EXPECT_FLOAT_EQ(lb->GetFloat(kSamplerRefractIOR, 0), 1.33f);
    EXPECT_EQ(lb->GetInt(kSamplerUVWMode, 0), kUVWTile);
    // The reference must lead to the newly loaded node, which is why it is compared with a lookup
    // by name and not with the old pointer.
    EXPECT_EQ(lb->GetINode(kSamplerRelativeNode, 0), ip->GetINodeByName("target"));
    ip->ResetScene();
    host::ClassDirectory::instance().remove(GetSamplerInfoTexDesc());
}

}  // namespace
}  // namespace LumoUtils
