/*
 * Exercises the sampler-info element without a full render, by driving its callbacks by hand in
 * the order a frame would: set parameters, register, begin the frame, shade a prepared sample,
 * then read the channel writer. ElementPtr owns the element and Sample supplies the hit,
 * transparency and writer. The remaining cases cover accumulation, hook order, the relative node's
 * time, persistence and the rollout's enabling.
 */
#include "sampler_info_element.h"

#include <gtest/gtest.h>

#include <array>

#include <host/inode.h>
#include <host/interface.h>
#include <host/ioapi.h>
#include <host/render_params.h>
#include <windows.h>

#include <lumocore/context.h>
#include <lumocore/frame_data.h>

#include "sampler_info_params.h"

namespace LumoUtils {
namespace {

// Sole owner of a heap element, released through the host's DeleteMe; a copy would release it
// twice.
struct ElementPtr {
    LumoSamplerInfoElement* e = new LumoSamplerInfoElement();
    ~ElementPtr() { e->DeleteMe(); }
    LumoSamplerInfoElement* operator->() const { return e; }
    void set(ParamID id, int v) { e->pblock->SetValue(id, 0, v); }
    // With int and float overloads a double argument is ambiguous, hence the f suffix on values
    // passed here.
    void set(ParamID id, float v) { e->pblock->SetValue(id, 0, v); }
};

// A renderer sample at a world point, with room for one channel of the bump normal's size.
struct Sample {
    LumoContext ctx;
    ChannelWriter writer;
    explicit Sample(Point3 p, Color transparency = Color()) {
        HitRecord h;
        h.point[0] = p.x, h.point[1] = p.y, h.point[2] = p.z;
        h.smoothNormal = Point3(0, 0, 1);
        h.geomNormal = Point3(0, 0, 1);
        // The ray looks down -z at a surface whose normals point along +z, so the hit is seen face
        // on.
        ctx.setRay(h.point, std::array<float, 3>{0, 0, -1}.data(), 0, 1e9);
        ctx.takeHit(1, h);
        ctx.resultTransparency = transparency;
        // Only slot 0 exists, so a sample suits an element that was registered first in its set.
        writer.resize(1);
        writer.setValueSize(0, 6);
        writer.beginSample();
        // The context points at this object's own writer, so a Sample must not be copied or moved
        // after construction.
        ctx.channelWriter = &writer;
    }
};

// Types 0 and 4 keep data type 2 for either output, while types 2 and 5 switch from 5 to 2 with
// it. Only type 5 changes the alias. No frameBegin is called, which shows that both answers come
// from the block.
TEST(SamplerInfoElement, AliasAndDataTypeFollowTypeAndOutput) {
    struct Case {
        int type, output, alias, dataType;
    } cases[] = {
        {0, 0, 1000, 2}, {0, 1, 1000, 2}, {1, 0, 1000, 5}, {2, 0, 1000, 5}, {2, 1, 1000, 2},
        {3, 0, 1000, 5}, {4, 0, 1000, 2}, {4, 1, 1000, 2}, {5, 0, 131, 5},  {5, 1, 131, 2},
    };
    for (const Case& c : cases) {
        ElementPtr e;
        e.set(kSamplerType, c.type);
        e.set(kSamplerOutput, c.output);
        EXPECT_EQ(e->getAlias(), c.alias) << "type " << c.type;
        EXPECT_EQ(e->getDataType(), c.dataType) << "type " << c.type << " output " << c.output;
    }
}

TEST(SamplerInfoElement, WritesTheValueWeightedByOpacityNeverNegative) {
    ElementPtr e;
    e.set(kSamplerPointMultiplier, 0.01f);
    RenderElementSet set;
    e->registerChannel(set);
    EXPECT_EQ(set.hookChainHead, static_cast<LumoIntersectionShader*>(e.e));
    e->frameBegin(nullptr);
    // The point is scaled by 0.01 to (1, 2, -3), then halved by opacity 0.5. The negative z
    // survives, since only the weight is clamped, not the value.
    Sample half(Point3(100, 200, -300), Color(0.5f, 0.5f, 0.5f));
    e->shade(half.ctx);
    ASSERT_TRUE(half.writer.written(e->channelIndex));
    const float* v = half.writer.value(e->channelIndex);
    EXPECT_FLOAT_EQ(v[0], 0.5f);
    EXPECT_FLOAT_EQ(v[1], 1.0f);
    EXPECT_FLOAT_EQ(v[2], -1.5f);

    // The scaled point is (1, 2, 3) and the per-channel opacities are 1, 0 and 0.75: green's 1.2
    // is clamped to zero opacity, and z becomes 3 * 0.75 = 2.25.
    Sample over(Point3(100, 200, 300), Color(0, 1.2f, 0.25f));
    e->shade(over.ctx);
    v = over.writer.value(e->channelIndex);
    EXPECT_FLOAT_EQ(v[0], 1.0f);
    EXPECT_FLOAT_EQ(v[1], 0.0f);
    EXPECT_FLOAT_EQ(v[2], 2.25f);

    // No writer: the chain runs, nothing is written.
    Sample none(Point3(1, 1, 1));
    none.ctx.channelWriter = nullptr;
    e->shade(none.ctx);
    EXPECT_FALSE(none.writer.written(e->channelIndex));
}

// Output 1 maps each component c to c / 2 + 0.5, so the stored normal (0, 0, 1) becomes (0.5, 0.5,
// 1) at zero transparency.
TEST(SamplerInfoElement, BumpNormalIsConvertedInPlace) {
    ElementPtr e;
    e.set(kSamplerType, kSamplerBumpNormal);
    e.set(kSamplerOutput, 1);
    RenderElementSet set;
    e->registerChannel(set);
    e->frameBegin(nullptr);
    Sample s(Point3(1, 2, 3));
    const float stored[6] = {0, 0, 1, 0, 0, 1};
    s.writer.setValue(e->channelIndex, stored);
    e->shade(s.ctx);
    const float* v = s.writer.value(e->channelIndex);
    EXPECT_FLOAT_EQ(v[0], 0.5f);
    EXPECT_FLOAT_EQ(v[1], 0.5f);
    EXPECT_FLOAT_EQ(v[2], 1.0f);

    // The mean transparency weights it, unclamped.
    Sample t{Point3(), Color(0.5f, 0.5f, 2.0f)};
    t.writer.setValue(e->channelIndex, stored);
    e->shade(t.ctx);
    EXPECT_FLOAT_EQ(t.writer.value(e->channelIndex)[2], 0.0f);

    // Nothing stored: the converted zero vector goes through setValue.
    Sample empty{Point3()};
    e->shade(empty.ctx);
    ASSERT_TRUE(empty.writer.written(e->channelIndex));
    EXPECT_FLOAT_EQ(empty.writer.value(e->channelIndex)[0], 0.5f);

    // Accumulation reads the committed half of the bump value.
    float sum[3] = {0, 0, 0};
    // The nines fill the working half, so any of them reaching the sum would show that the wrong
    // half was read.
    const float src[6] = {9, 9, 9, 0.25f, 0.5f, 1.0f};
    e->addValue(sum, src);
    EXPECT_FLOAT_EQ(sum[0], 0.25f);
    EXPECT_FLOAT_EQ(sum[2], 1.0f);
    e.set(kSamplerType, kSamplerPoint);
    // addValue looks at the cached type, so the switch to point takes effect only after this call;
    // the sum then reads offset 0 and grows from 0.25 to 9.25.
    e->frameBegin(nullptr);
    e->addValue(sum, src);
    EXPECT_FLOAT_EQ(sum[0], 9.25f);
}

// Each hook shades its next before itself, so b, the later one and head of the chain, lets a
// finish first.
TEST(SamplerInfoElement, HooksOfTwoElementsRunOldestFirst) {
    ElementPtr a, b;
    RenderElementSet set;
    a->registerChannel(set);
    b->registerChannel(set);
    EXPECT_EQ(a->channelIndex, 0);
    EXPECT_EQ(b->channelIndex, 1);
    EXPECT_EQ(b->next, static_cast<LumoIntersectionShader*>(a.e));
    EXPECT_EQ(a->next, nullptr);
}

TEST(SamplerInfoElement, RelativeNodeTakenAtTheFrameTime) {
    Interface* ip = GetCOREInterface();
    INode* node = ip->CreateObjectNode(nullptr);
    node->SetNodeTM(0, Matrix3(Point3(1, 0, 0), Point3(0, 1, 0), Point3(0, 0, 1), Point3()));
    node->SetNodeTM(160,
                    Matrix3(Point3(1, 0, 0), Point3(0, 1, 0), Point3(0, 0, 1), Point3(4, 0, 0)));
    ElementPtr e;
    e.set(kSamplerCoordSystem, kSpaceRelative);
    e->pblock->SetValue(kSamplerRelativeNode, 0, node);
    FrameData frame;
    // The time is truncated to 80, halfway between the keys at 0 and 160, where the node sits at x
    // = 2 and its inverse takes 2 to 0. Using 80.7 would put the node at 2.0175, well outside the
    // tolerance.
    frame.frameTime = 80.7;
    e->frameBegin(&frame);
    EXPECT_NEAR((Point3(2, 0, 0) * e->cached.relativeInverse).x, 0.0f, 1e-5f);
    // The scene belongs to the shared core interface, so it is emptied here to keep the node out
    // of other tests.
    ip->ResetScene();
}

TEST(SamplerInfoElement, SaveLoadAndCloneKeepSettings) {
    ElementPtr e;
    e->SetElementName("info");
    e.set(kSamplerType, kSamplerReflection);
    e.set(kSamplerRefractIOR, 2.5f);
    // The host saves the element and its block, a reference, each in its own chunk.
    ISave save, blockSave;
    ASSERT_EQ(e->Save(&save), IO_OK);
    ASSERT_EQ(e->pblock->Save(&blockSave), IO_OK);
    ILoad load(save.Bytes().data(), save.Bytes().size());
    ILoad blockLoad(blockSave.Bytes().data(), blockSave.Bytes().size());
    ElementPtr back;
    // The name comes back from the element's own chunk, while the type and index of refraction
    // need the block's chunk loaded as well.
    ASSERT_EQ(back->Load(&load), IO_OK);
    ASSERT_EQ(back->pblock->Load(&blockLoad), IO_OK);
    EXPECT_EQ(back->name, "info");
    EXPECT_STREQ(back->ElementName(), "info");
    EXPECT_EQ(back->pblock->GetInt(kSamplerType, 0), kSamplerReflection);
    EXPECT_FLOAT_EQ(back->pblock->GetFloat(kSamplerRefractIOR, 0), 2.5f);

    RemapDir remap;
    auto* copy = dynamic_cast<LumoSamplerInfoElement*>(e->Clone(remap));
    ASSERT_NE(copy, nullptr);
    // A clone sharing the block would pass the value check below, yet edits to one element would
    // change the other.
    EXPECT_NE(copy->pblock, e->pblock);
    EXPECT_EQ(copy->pblock->GetInt(kSamplerType, 0), kSamplerReflection);
    // The clone has no ElementPtr around it, so it is released by hand.
    copy->DeleteMe();
}

TEST(SamplerInfoElement, RolloutOpensWithTheTypesEnabling) {
    ElementPtr e;
    e.set(kSamplerType, 3);  // refraction: its index of refraction applies
    IRendParams dialog;
    SFXParamDlg* dlg = e->CreateParamDialog(&dialog);
    ASSERT_NE(dlg, nullptr);
    ASSERT_EQ(dialog.RollupPages().size(), 1u);
    HWND page = dialog.RollupPages()[0].window;
    ParamBlockDesc2* desc = e->pblock->GetDesc();
    // Looks the control up by parameter name and tests the first of its ids, so the test doesn't
    // depend on the numbers handed out by the counter.
    auto enabled = [&](const char* param) {
        return IsWindowEnabled(GetDlgItem(page, desc->FindParamDef(param)->ctrl_IDs[0])) != 0;
    };
    EXPECT_TRUE(enabled("refract_ior"));
    EXPECT_FALSE(enabled("uvw_channel"));
    // Changing the type from the block re-applies it.
    e.set(kSamplerType, 4);
    EXPECT_FALSE(enabled("refract_ior"));
    EXPECT_TRUE(enabled("uvw_channel"));
    // Deleting the dialog object is what takes its page out of the host dialog, as the next check
    // confirms.
    dlg->DeleteThis();
    EXPECT_TRUE(dialog.RollupPages().empty());
}

}  // namespace
}  // namespace LumoUtils
