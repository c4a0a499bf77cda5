// The multi-sub texture's evaluation: the slot an ID picks (face material ID or object ID),
// the default, the blend with a slot's texture, the caches Update builds, and the identity.
#include <gtest/gtest.h>

#include <host/interface.h>

#include "multimap.h"
#include "multimap_test_support.h"

namespace LumoMultiSub {
namespace {

using test::ConstantMap;
using test::Context;

// The fixture gives each test its own new texture and releases it through DeleteMe. pb is read
// from tex in its initialiser, so tex must stay declared before it.
class MultiEval : public ::testing::Test {
  protected:
    void TearDown() override { tex->DeleteMe(); }
    // Runs Update before EvalColor, so that a parameter set since the last call has reached the
    // caches by the time the colour is read.
    AColor at(Context& sc) {
        Interval valid = FOREVER;
        tex->Update(0, valid);
        return tex->EvalColor(sc);
    }
    // Material numbers count from 0 and IDs from 1: mtlNum 0 looks for ID 1, and -1 looks for ID
    // 0.
    AColor forMaterial(int mtlNum) {
        Context sc;
        sc.mtlNum = mtlNum;
        return at(sc);
    }
    LumoMultiMap* tex = new LumoMultiMap;
    IParamBlock2* pb = tex->pblock;
};

void expectColor(const AColor& c, const AColor& e, const std::string& what) {
    EXPECT_NEAR(c.r, e.r, 1e-5f) << what;
    EXPECT_NEAR(c.g, e.g, 1e-5f) << what;
    EXPECT_NEAR(c.b, e.b, 1e-5f) << what;
    EXPECT_NEAR(c.a, e.a, 1e-5f) << what;
}

TEST_F(MultiEval, ANewTexturesSlotsCarryIdsOneToTwentyWithFallingGreys) {
    ASSERT_NE(pb, nullptr);
    EXPECT_EQ(tex->slotCount(), 20);
    // Samples the first, second and last slot: the greys are 1.0, 0.95 and 1 - 0.05 * 19 = 0.05.
    for (int m : {0, 1, 19}) {
        const float grey = 1.0f - 0.05f * float(m);
        expectColor(forMaterial(m), AColor(grey, grey, grey, 1), "material " + std::to_string(m));
    }
    expectColor(forMaterial(20), AColor(0.5f, 0.5f, 0.5f, 1), "ID 21 takes the default");
    expectColor(forMaterial(-1), AColor(0.5f, 0.5f, 0.5f, 1), "ID 0 too");
    // The block is sub-anim 0, followed by the default texture and twenty slot textures: 1 + 1 +
    // 20 = 22.
    EXPECT_EQ(tex->NumSubs(), 22);
    EXPECT_EQ(tex->NumRefs(), 2);
    EXPECT_EQ(tex->GetReference(1), nullptr);
    EXPECT_EQ(tex->SubAnim(0), pb);
    EXPECT_EQ(tex->SubAnimName(0), "Parameters");
    EXPECT_EQ(tex->SubAnimName(2), "Tex1") << "sub-anim i is sub-texture i - 1";
    EXPECT_EQ(tex->GetSubTexmapSlotName(0), "Default");
    EXPECT_EQ(tex->GetSubTexmapSlotName(1), "Tex1");
    EXPECT_EQ(tex->GetSubTexmapSlotName(21), "???");
    EXPECT_EQ(tex->NumSubTexmaps(), 21);
    // The names in the aliases count from 1 but the table index from 0, so id_3 is entry 2.
    ASSERT_NE(pb->FindParamAlias("texmap_mult_20"), nullptr);
    EXPECT_EQ(pb->FindParamAlias("id_3")->tabIndex, 2);
    EXPECT_EQ(LumoMultiMap(TRUE).pblock, nullptr)
        << "a loading object gets its block from the file";
}

TEST_F(MultiEval, ObjectIdModeAsksTheNodeAndNoNodeIsIdZero) {
    pb->SetValue(mm_from_id, 0, 1);
    INode node;
    node.SetGBufID(7);
    Context sc;
    sc.node = &node;
    // Object ID 7 sits in slot index 6, hence the grey 1 - 0.3 = 0.7.
    const float grey7 = 1.0f - 0.05f * 6;
    expectColor(at(sc), AColor(grey7, grey7, grey7, 1), "object ID 7");
    sc.node = nullptr;
    expectColor(at(sc), AColor(0.5f, 0.5f, 0.5f, 1), "no node");
}

TEST_F(MultiEval, ASlotsTextureWeakensTheColourUnderItByItsAlpha) {
    auto* red = new ConstantMap(AColor(1, 0, 0, 0.5f), 0.8f);
    pb->SetValue(mm_texmap_color, 0, Color(0.2f, 0.2f, 0.2f), 0);
    pb->SetValue(mm_texmap, 0, red, 0);
    // The texture's colour is added whole and only the colour under it is scaled by 1 - alpha: red
    // is 1 + 0.2 * 0.5 = 1.1, the others 0 + 0.1. A result above 1 is not cut.
    expectColor(forMaterial(0), AColor(1.1f, 0.1f, 0.1f, 1), "multiplier 100");
    pb->SetValue(mm_texmap_mult, 0, 50.0f, 0);
    // The multiplier is a percentage that scales both colour and alpha: alpha becomes 0.25, so red
    // is 0.5 + 0.2 * 0.75 = 0.65 and the others 0.15.
    expectColor(forMaterial(0), AColor(0.65f, 0.15f, 0.15f, 1), "multiplier 50");
    Context sc;
    // The mono blend weighs by the multiplier alone and leaves alpha out. No Update is needed
    // here, as forMaterial has just run one.
    EXPECT_NEAR(tex->EvalMono(sc), 0.2f * 0.5f + 0.8f * 0.5f, 1e-6f);
    EXPECT_EQ(tex->EvalNormalPerturb(sc), Point3(0.5f, 1, 1.5f));
    EXPECT_GT(red->updates, 0);

    // Alpha beyond 1 counts as 1; negative channels as 0.
    pb->SetValue(mm_texmap, 0, new ConstantMap(AColor(-1, 0.5f, 0, 2)), 0);
    pb->SetValue(mm_texmap_mult, 0, 100.0f, 0);
    // Alpha 2 held at 1 leaves nothing of the 0.2 below, so the expected channels are those of the
    // texture, with its -1 raised to 0.
    expectColor(forMaterial(0), AColor(0, 0.5f, 0, 1), "clamped");

    // The texture switched off, or a multiplier of 0: the plain colour, the texture untouched.
    auto* unused = new ConstantMap(AColor(1, 1, 1, 1));
    pb->SetValue(mm_texmap, 0, unused, 0);
    pb->SetValue(mm_texmap_mapOn, 0, 0, 0);
    expectColor(forMaterial(0), AColor(0.2f, 0.2f, 0.2f, 1), "switched off");
    pb->SetValue(mm_texmap_mapOn, 0, 1, 0);
    pb->SetValue(mm_texmap_mult, 0, 0.0f, 0);
    expectColor(forMaterial(0), AColor(0.2f, 0.2f, 0.2f, 1), "multiplier 0");
    EXPECT_EQ(unused->updates, 0);
    EXPECT_EQ(tex->EvalNormalPerturb(sc), Point3()) << "a slot without texture asks no default";
}

TEST_F(MultiEval, MonoSwitchedOffSlotsAndReset) {
    pb->SetValue(mm_texmap_color, 0, Color(0.3f, 0.6f, 0.9f), 1);
    Context sc;
    sc.mtlNum = 1;
    Interval valid = FOREVER;
    tex->Update(0, valid);
    // Mono is the plain mean of the channels, (0.3 + 0.6 + 0.9) / 3; a luminance weighting would
    // give about 0.54.
    EXPECT_NEAR(tex->EvalMono(sc), 0.6f, 1e-6f);
    pb->SetValue(mm_texmap_on, 0, 0, 1);
    expectColor(forMaterial(1), AColor(0.5f, 0.5f, 0.5f, 1), "off: the default, no other slot");
    EXPECT_EQ(tex->GetSubTexmap(2), nullptr);
    pb->SetValue(mm_default_texmap, 0, new ConstantMap(AColor(0, 0, 1, 1)));
    expectColor(forMaterial(1), AColor(0, 0, 1, 1), "the default texture");

    tex->Reset();
    // Reset also drops the default texture set above, since the grey default answers again.
    expectColor(forMaterial(4), AColor(0.5f, 0.5f, 0.5f, 1), "after Reset every ID but 0");
    expectColor(forMaterial(-1), AColor(1, 1, 1, 1), "ID 0 finds a white slot");
}

TEST_F(MultiEval, TablesOfUnequalLengthGiveADefinedSlot) {
    pb->SetCount(mm_texmap_on, 3);
    pb->SetCount(mm_texmap_color, 5);
    pb->SetCount(mm_texmap, 0);
    // Slot 10 (ID 11) has an ID but no switch: off, so the default answers.
    expectColor(forMaterial(10), AColor(0.5f, 0.5f, 0.5f, 1), "no switch entry");
    const float grey = 1.0f - 0.05f * 2;
    expectColor(forMaterial(2), AColor(grey, grey, grey, 1), "entries all there but a texture");
}

TEST(MultiSwatch, ColoursPackIntoRGBValuesWithoutWrapping) {
    // Red goes in the low byte. 1.2 is held at 255, 0.5 rounds from 127.5 up to 0x80, and -0.3 is
    // held at 0.
    EXPECT_EQ(colorToRGB(Color(1.2f, 0.5f, -0.3f)), DWORD(0x000080ff));
    EXPECT_EQ(colorToRGB(Color(0, 1, 0)), DWORD(0x0000ff00));
    const Color back = rgbToColor(0x00ff0080);
    EXPECT_NEAR(back.r, 128 / 255.0f, 1e-6f);
    EXPECT_EQ(back.b, 1.0f);
}

}  // namespace
}  // namespace LumoMultiSub
