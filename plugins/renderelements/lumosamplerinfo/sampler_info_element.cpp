/*
 * Writes one geometric vector per shaded sample into the element's channel, weighted by how opaque
 * the hit is. Registration links the element into the renderer's hook chain, frameBegin copies the
 * block's settings into cached, and shade then lets the rest of the chain run before it computes
 * and stores its vector. addValue later sums stored values using the same cached type, so
 * frameBegin must have run before either of them. The alias and data type are read straight from
 * the block instead, and so are right before the first frame.
 */
#include "sampler_info_element.h"

#include <host/interface.h>
#include <host/iparamm2.h>

#include <lumocore/channels.h>
#include <lumocore/context.h>

#include <algorithm>

#include "plugin_entry.h"
#include "render_element_desc.h"
#include "sampler_info_params.h"

namespace LumoUtils {

namespace {

// Clamped below only: a transparency of 1.2 gives 0 rather than -0.2, so an overshoot can't flip
// the vector's sign.
float opacity(float transparency) {
    return std::max(0.0f, 1.0f - transparency);
}

}  // namespace

// The descriptor is built on the first call, so initializers of globals in other files can use it
// whatever order the files are initialized in.
ClassDesc2* GetSamplerInfoElementDesc() {
    static RenderElementClassDesc<LumoSamplerInfoElement> desc("LumoSamplerInfo", "LumoSamplerInfo",
                                                               kSamplerInfoElementClassID);
    return &desc;
}

LumoSamplerInfoElement::LumoSamplerInfoElement()
    : LumoRenderElement(GetSamplerInfoElementDesc(), "LumoSamplerInfo parameters") {}

void LumoSamplerInfoElement::registerChannel(RenderElementSet& renderer) {
    LumoRenderElement::registerChannel(renderer);
    // The old head becomes next, so hooks registered earlier finish before this one writes.
    next = chainHook(renderer, this);
}

void LumoSamplerInfoElement::frameBegin(const FrameData* frame) {
    LumoRenderElement::frameBegin(frame);
    // Edits to the block reach shade and addValue only at the next frameBegin.
    readSamplerInfoSettings(pblock, cached);
    // Reset each frame, so a matrix from an earlier frame can't linger; relative space with no
    // node picked keeps the identity.
    cached.relativeInverse.IdentityMatrix();
    if (cached.coord_system == kSpaceRelative)
        if (INode* node = pblock->GetINode(kSamplerRelativeNode, 0))
            cached.relativeInverse =
                Inverse(node->GetNodeTM(frame ? TimeValue(frame->frameTime) : 0));
}

void LumoSamplerInfoElement::shade(LumoContext& ctx) {
    // Runs before the writer check because the rest of the chain must shade even when nothing is
    // recorded, and because the transparency and stored normal read below are its results.
    shadeRestOfChain(next, ctx);
    if (!ctx.channelWriter)
        return;
    float* stored = nullptr;
    Point3 bump;
    if (cached.type == kSamplerBumpNormal) {
        stored = ctx.channelWriter->valuePointer(channelIndex);
        if (stored)
            bump = Point3(stored[0], stored[1], stored[2]);
    }
    Point3 v = samplerInfoVector(ctx, cached, &bump);
    const Color& t = ctx.resultTransparency;
    if (stored) {
        // Rewritten in place: the renderer commits it once every hook has run.
        float k = 1.0f - (t.r + t.g + t.b) / 3.0f;
        // One weight from the mean transparency scales all three components, which keeps the
        // vector's direction; unlike opacity(), it goes negative when the mean exceeds 1.
        stored[0] = v.x * k;
        stored[1] = v.y * k;
        stored[2] = v.z * k;
        return;
    }
    // A full value slot: the writer copies as many floats as the channel keeps per sample
    // (six for the bump-normal channel, whose committed half follows the working one).
    float value[kChannelValueFloats] = {v.x * opacity(t.r), v.y * opacity(t.g), v.z * opacity(t.b)};
    // Fills the second half too, because addValue reads from offset 3 for the bump-normal type;
    // kChannelValueFloats must therefore be at least 6.
    std::copy_n(value, 3, value + 3);
    ctx.channelWriter->setValue(channelIndex, value);
}

int LumoSamplerInfoElement::getAlias() {
    return pblock->GetInt(kSamplerType, 0) == kSamplerBumpNormal ? kBumpNormalAlias
                                                                 : kElementChannelAlias;
}

int LumoSamplerInfoElement::getDataType() {
    // The point and UVW types ignore the output setting; the others answer 2 for output 1 and 5
    // otherwise.
    int type = pblock->GetInt(kSamplerType, 0);
    if (type == kSamplerPoint || type == kSamplerUVW)
        return 2;
    return pblock->GetInt(kSamplerOutput, 0) == 1 ? 2 : 5;
}

void LumoSamplerInfoElement::addValue(void* dst, const void* src) {
    // The bump-normal channel keeps its working value first and the committed one after it.
    const float* s = static_cast<const float*>(src) + (cached.type == kSamplerBumpNormal ? 3 : 0);
    float* d = static_cast<float*>(dst);
    for (int i = 0; i < 3; ++i)
        d[i] += s[i] * multiplier;
}

void LumoSamplerInfoElement::updateUI() {
    if (pblock)
        applySamplerInfoEnabling(pblock->GetMap(), pblock, GetCOREInterface()->GetTime());
}

RefResult LumoSamplerInfoElement::NotifyRefChanged(Interval, ReferenceTarget* target, PartID&,
                                                   RefMessage msg) {
    // The separate null test matters: with no block, a null target would equal pblock and pass the
    // comparison.
    if (msg != REFMSG_CHANGE || target != pblock || !pblock)
        return REF_SUCCEED;
    if (IParamMap2* map = pblock->GetMap()) {
        ParamID changed = pblock->LastNotifyParamID();
        map->Invalidate(changed);
        // Only these two parameters decide which controls are enabled, so other changes just
        // redraw their own control.
        if (changed == kSamplerType || changed == kSamplerCoordSystem)
            applySamplerInfoEnabling(map, pblock, GetCOREInterface()->GetTime());
    }
    return REF_SUCCEED;
}

}  // namespace LumoUtils
