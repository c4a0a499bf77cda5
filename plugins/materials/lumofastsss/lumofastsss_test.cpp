// The Fast SSS host object: the block's control ids and defaults, Update's cache (bias mapping,
// slots settled), the texture slots, viewport colour, requirements, the rollout and its
// procedure, cloning and saving.
#include <gtest/gtest.h>

#include <host/builtin_classes.h>
#include <host/imtl_params.h>
#include <host/inode.h>
#include <host/interface.h>
#include <host/scene_file.h>

#include <windows.h>

#include <string>
#include <vector>

#include "lumocore/core.h"
#include "lumofastsss_mtl.h"

namespace LumoUtils {
namespace {

// Owns one material for the length of a test, made through the class descriptor and ended with
// DeleteThis. The tests write to the block through pb(), call updated() to run Update at time 0,
// and compare the cache it returns. That cache is a reference into the material, so a later
// updated() changes what an earlier reference shows, and it must not outlive the fixture. Render
// tests go on from there to renderBegin and renderEnd, while the last test makes its material by
// hand because a scene node holds it.
struct Material {
    Material() : m(static_cast<LumoFastSSS*>(GetFastSSSDesc()->Create(FALSE))) {}
    ~Material() { m->DeleteThis(); }
    IParamBlock2* pb() { return m->GetParamBlock(0); }
    const FastSSSParams& updated() {
        Interval valid = FOREVER;
        m->Update(0, valid);
        return m->cached();
    }
    LumoFastSSS* m;
};

// Counts its updates and asks for texture coordinates.
class CountingMap : public Texmap {
  public:
    SClass_ID SuperClassID() override { return TEXMAP_CLASS_ID; }
    void Update(TimeValue, Interval&) override { ++updates; }
    ULONG Requirements(int) override { return requirements; }
    int updates = 0;
    // Public so that a test can make the map ask for something else, as the bump map does below.
    ULONG requirements = MTLREQ_UV;
};

TEST(FastSSSMaterial, ClassBlockAndControlIds) {
    ClassDesc2* cd = GetFastSSSDesc();
    EXPECT_STREQ(cd->ClassName(), "LumoFastSSS");
    EXPECT_STREQ(cd->InternalName(), "SkeletonTexmap");
    EXPECT_EQ(cd->SuperClassID(), MATERIAL_CLASS_ID);
    EXPECT_EQ(cd->ClassID(), kFastSSSClassID);
    ParamBlockDesc2* d = fastSSSBlockDesc();
    EXPECT_EQ(d->Count(), 28);
    // An empty list stands for a parameter without a control. Not every id is listed, but the back
    // multiplier at 127 can only come out right if the controls between it and the deep map at 121
    // took five ids after that one.
    struct Want {
        ParamID id;
        std::vector<int> ids;
    } wants[] = {{fsss_prepass_rate, {100, 101}},
                 {fsss_interpolation_samples, {102, 103}},
                 {fsss_diffuse_roughness, {104, 105}},
                 {fsss_shallow_radius, {106, 107}},
                 {fsss_shallow_color, {108}},
                 {fsss_deep_radius, {109, 110}},
                 {fsss_deep_color, {111}},
                 {fsss_backscatter_depth, {112, 113}},
                 {fsss_back_radius, {114, 115}},
                 {fsss_back_color, {116}},
                 {fsss_shallow_texmap, {117}},
                 {fsss_shallow_texmap_on, {118}},
                 {fsss_shallow_texmap_multiplier, {119, 120}},
                 {fsss_deep_texmap, {121}},
                 {fsss_back_texmap_multiplier, {127, 128}},
                 {fsss_algorithm, {}},
                 {fsss_bump, {}},
                 {fsss_subdivs, {}}};
    for (const Want& w : wants) {
        // A missing parameter ends the test here, before p is read.
        const ParamDef* p = d->FindParamDef(w.id);
        ASSERT_NE(p, nullptr) << w.id;
        EXPECT_EQ(p->ctrl_IDs, w.ids) << p->int_name;
    }
    Material mat;
    EXPECT_EQ(mat.pb()->GetInt(fsss_algorithm, 0), kFastSSSFast) << "\"Fast\" by default";
    EXPECT_NE(mat.m->GetInterface(LUMO_RENDER_MTL_INTERFACE), nullptr);
    EXPECT_NE(mat.m->GetInterface(I_SUBMAP), nullptr);
}

TEST(FastSSSMaterial, UpdateMapsTheBiasAndSettlesTheSlots) {
    // One point on each side of 0 and 0 itself. They fit 1 + b from 0 upwards, so 2 gives 3, and 1
    // / (1 - b) below, so -1 gives 1 / 2.
    const struct { float bias, exponent; } biases[] = {{-1, 0.5f}, {0, 1}, {2, 3}};
    for (const auto& b : biases) {
        Material mat;
        mat.pb()->SetValue(fsss_bias, 0, b.bias);
        EXPECT_FLOAT_EQ(mat.updated().biasExponent, b.exponent) << b.bias;
    }

    Material mat;
    auto* shallow = new CountingMap;
    auto* deep = new CountingMap;
    mat.m->SetSubTexmap(kFastSSSShallow, shallow);
    mat.m->SetSubTexmap(kFastSSSDeep, deep);
    // The limit applies to the percentage, before the division by 100. The shallow 5e-5 is above
    // 1e-6 and stays on, though its cached fraction, 5e-7, is below it; the deep 5e-7 is under the
    // limit and goes off.
    mat.pb()->SetValue(fsss_shallow_texmap_multiplier, 0, 5e-5f);  // on: only within 1e-6 is off
    mat.pb()->SetValue(fsss_deep_texmap_multiplier, 0, 5e-7f);
    const FastSSSParams& p = mat.updated();
    EXPECT_EQ(p.slots[kFastSSSShallow].map, shallow);
    EXPECT_EQ(p.slots[kFastSSSShallow].on, 1);
    EXPECT_FLOAT_EQ(p.slots[kFastSSSShallow].multiplier, 5e-7f);
    EXPECT_EQ(shallow->updates, 1);
    EXPECT_EQ(p.slots[kFastSSSDeep].map, nullptr) << "a multiplier of almost 0 turns it off";
    EXPECT_EQ(p.slots[kFastSSSDeep].on, 0);
    EXPECT_EQ(deep->updates, 0) << "and its map is not updated";
    // The multiplier still passes, so the switch alone turns the slot off. The update count
    // staying at 1 shows that the map is left alone.
    mat.pb()->SetValue(fsss_shallow_texmap_on, 0, 0);
    EXPECT_EQ(mat.updated().slots[kFastSSSShallow].map, nullptr);
    EXPECT_EQ(shallow->updates, 1);

    // The other cached values, at the defaults.
    EXPECT_EQ(p.subdivs, 8);
    EXPECT_FLOAT_EQ(p.shallowRadius, 5);
    EXPECT_FLOAT_EQ(p.deepRadius, 10);
    EXPECT_FLOAT_EQ(p.backRadius, 10);
    EXPECT_FLOAT_EQ(p.diffuseRoughness, 0.25f);
    // No map was put in the bump slot, yet its multiplier is cached: 30 / 100.
    EXPECT_FLOAT_EQ(p.slots[kFastSSSBump].multiplier, 0.3f);
    EXPECT_FLOAT_EQ(p.backscatterDepth, 0);
    EXPECT_FLOAT_EQ(p.deepColor.r, 0.8f);
}

TEST(FastSSSMaterial, SlotsSubAnimsViewportColourAndRequirements) {
    Material mat;
    const char* names[] = {"Bump", "Shallow color", "Deep color", "Back color"};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(mat.m->GetSubTexmapSlotName(i), names[i]);
        // Sub-animatable 0 is the parameter block, so slot i sits at i + 1.
        EXPECT_EQ(mat.m->SubAnimName(i + 1), names[i]);
    }
    // An index just outside either end gives an empty name.
    EXPECT_EQ(mat.m->GetSubTexmapSlotName(-1), "");
    EXPECT_EQ(mat.m->GetSubTexmapSlotName(4), "");
    EXPECT_EQ(mat.m->NumSubs(), 5);
    EXPECT_EQ(mat.m->SubAnimName(0), "Params");
    EXPECT_EQ(mat.m->SubAnim(0), mat.pb());

    // s + (1 - s) x d at the defaults.
    Color c = mat.m->GetDiffuse();
    EXPECT_NEAR(c.r, 0.9232f, 1e-5f);
    EXPECT_NEAR(c.g, 0.584f, 1e-5f);
    EXPECT_NEAR(c.b, 0.357f, 1e-5f);

    auto* bump = new CountingMap;
    // A flag other than the default MTLREQ_UV, so an answer from this map could not be mistaken
    // for one from the back map.
    bump->requirements = MTLREQ_BUMPUV;
    auto* back = new CountingMap;
    mat.m->SetSubTexmap(kFastSSSBump, bump);
    EXPECT_EQ(mat.m->Requirements(0), 0u) << "the bump slot is not asked";
    mat.m->SetSubTexmap(kFastSSSBack, back);
    EXPECT_EQ(mat.m->GetSubTexmap(kFastSSSBack), back);
    EXPECT_EQ(mat.m->Requirements(0), MTLREQ_UV);
    mat.pb()->SetValue(fsss_back_texmap_on, 0, 0);
    EXPECT_EQ(mat.m->Requirements(0), 0u) << "a slot that is off is not asked";
}

TEST(FastSSSMaterial, RolloutWithoutTheAlgorithmComboIsFilledWithoutFailing) {
    Material mat;
    IMtlParams editor;
    ParamDlg* dlg = mat.m->CreateParamDlg(nullptr, &editor);
    // Stops the test if there is no page, since the lines below index the first one.
    ASSERT_EQ(editor.RollupPages().size(), 1u);
    EXPECT_EQ(editor.RollupPages()[0].title, "LumoFastSSS Parameters");
    HWND page = editor.RollupPages()[0].window;
    // The combo's id, 1000, is not among the ids of the generated rollout, so the procedure finds
    // nothing to fill.
    EXPECT_EQ(GetDlgItem(page, kFastSSSAlgorithmComboId), nullptr);
    EXPECT_NE(GetDlgItem(page, 106), nullptr) << "the shallow radius";
    // The map already sent it once; again, by hand, it still changes nothing.
    EXPECT_EQ(mat.m->userDlgProc()->DlgProc(0, nullptr, page, WM_INITDIALOG, 0, 0), 0);
    EXPECT_EQ(mat.pb()->GetInt(fsss_algorithm, 0), kFastSSSFast);
    dlg->SetThing(mat.m);
    EXPECT_EQ(dlg->GetThing(), mat.m);
    // Deleting the dialog takes its page out of the editor. It is done while both the editor and
    // the material still exist.
    dlg->DeleteThis();
    EXPECT_TRUE(editor.RollupPages().empty());
}

TEST(FastSSSMaterial, RendersRegisterBothMapsOnlyInFastMode) {
    for (int algorithm : {kFastSSSNaive, kFastSSSFast}) {
        LumoCore core;
        // Set before renderBegin, which sizes the pools and both maps' thread counts from it.
        core.frameData().renderThreads = 3;
        Material mat;
        mat.pb()->SetValue(fsss_algorithm, 0, algorithm);
        // Update has to run between setting the algorithm and renderBegin, so that the cache holds
        // the new choice.
        mat.updated();
        mat.m->renderBegin(0, &core);
        const FastSSSShading& s = mat.m->shading();
        ASSERT_NE(s.pools(), nullptr);
        EXPECT_EQ(s.pools()->threadCount(), 3);
        EXPECT_EQ(s.front.threadCount, 3);
        if (algorithm == kFastSSSFast) {
            // The core is new in each round, so the owner indices start at 0: front first, then
            // back. In naive mode nothing registers, and the index stays at -1.
            EXPECT_EQ(core.getNumIrradianceMapOwners(), 2);
            EXPECT_EQ(s.front.ownerIndex, 0);
            EXPECT_EQ(s.back.ownerIndex, 1);
            EXPECT_EQ(core.settings().irradianceShading, 1);
        } else {
            EXPECT_EQ(core.getNumIrradianceMapOwners(), 0);
            EXPECT_EQ(s.front.ownerIndex, -1);
            EXPECT_EQ(core.settings().irradianceShading, 0);
        }
        // Gives renderEnd a channel to drop; otherwise the empty list checked below would prove
        // nothing.
        mat.m->addRenderChannel(4);
        mat.m->renderEnd(&core);
        EXPECT_EQ(s.pools(), nullptr);
        EXPECT_TRUE(s.renderChannels().empty());
    }
}

TEST(FastSSSMaterial, CloneAndSavedSceneKeepEveryValue) {
    host::registerBuiltinClasses();
    // The class must be in the directory for the loader to recreate the material. It is removed at
    // the end, so it does not stay registered for other tests.
    host::ClassDirectory::instance().add(GetFastSSSDesc());
    Interface* ip = GetCOREInterface();
    ip->ResetScene();
    INode* node = ip->CreateObjectNode(nullptr);
    node->SetName("wax");
    auto* mtl = static_cast<LumoFastSSS*>(GetFastSSSDesc()->Create(FALSE));
    IParamBlock2* pb = mtl->GetParamBlock(0);
    // The values set here all differ from their defaults, so one lost on the way cannot pass as
    // kept. The interpolation samples are left alone, to check that a default comes through as
    // 128.
    pb->SetValue(fsss_algorithm, 0, 0);
    pb->SetValue(fsss_subdivs, 0, 4);
    pb->SetValue(fsss_shallow_radius, 0, 2.5f);
    pb->SetValue(fsss_backscatter_depth, 0, 5.0f);
    pb->SetValue(fsss_deep_color, 0, Color(0.1f, 0.2f, 0.3f));
    // The block keeps the raw bias; the exponent made from it exists only in the cache, so -3 is
    // what must come back.
    pb->SetValue(fsss_bias, 0, -3.0f);
    node->SetMtl(mtl);
    auto check = [](Mtl* m) {
        // The pointer may come from the loader, so its class is checked before the block is read.
        // A failed assertion leaves only this lambda.
        auto* f = dynamic_cast<LumoFastSSS*>(m);
        ASSERT_NE(f, nullptr);
        IParamBlock2* b = f->GetParamBlock(0);
        EXPECT_EQ(b->GetInt(fsss_algorithm, 0), 0);
        EXPECT_EQ(b->GetInt(fsss_subdivs, 0), 4);
        EXPECT_FLOAT_EQ(b->GetFloat(fsss_shallow_radius, 0), 2.5f);
        EXPECT_FLOAT_EQ(b->GetFloat(fsss_backscatter_depth, 0), 5);
        EXPECT_FLOAT_EQ(b->GetColor(fsss_deep_color, 0).b, 0.3f);
        EXPECT_FLOAT_EQ(b->GetFloat(fsss_bias, 0), -3);
        EXPECT_EQ(b->GetInt(fsss_interpolation_samples, 0), 128);
    };
    RemapDir remap;
    auto* copy = static_cast<Mtl*>(mtl->Clone(remap));
    check(copy);
    // The copy was never given to a node, so the test deletes it itself.
    copy->DeleteThis();
    std::vector<std::uint8_t> bytes = host::SaveScene(ip);
    // The scene is emptied before loading, so the node found by name below can only come from the
    // saved bytes. The old node and material pointers are not used after this.
    ip->ResetScene();
    std::string error;
    ASSERT_TRUE(host::LoadScene(ip, bytes.data(), bytes.size(), error)) << error;
    check(ip->GetINodeByName("wax")->GetMtl());
    ip->ResetScene();
    host::ClassDirectory::instance().remove(GetFastSSSDesc());
}

}  // namespace
}  // namespace LumoUtils
