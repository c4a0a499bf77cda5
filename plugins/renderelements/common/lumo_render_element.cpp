/*
 * Gives render elements their shared behaviour: parameters kept in a block, a colour channel
 * registered with the renderer, and a place in the chain of shading hooks. renderBegin and
 * frameBegin copy block values into members, and the channel callbacks work from those copies
 * while pixels are added, weighted, colour mapped and fetched. The second callback class handles
 * colours with the same helpers but has its own flags and no multiplier.
 */
#include "lumo_render_element.h"

#include <host/ioapi.h>
#include <host/iparamm2.h>

#include <lumocore/context.h>

#include "element_param_dlg.h"
#include "facet_ids.h"
#include "matte_facet.h"

namespace LumoUtils {

namespace {

float* F(void* p) {
    return static_cast<float*>(p);
}
const float* F(const void* p) {
    return static_cast<const float*>(p);
}

// Channel values arrive as untyped pointers to three floats, and each component has its own
// weight.
void accumulateColor(void* dst, const void* src, const Color* w) {
    for (int i = 0; i < 3; ++i)
        F(dst)[i] += F(src)[i] * (*w)[i];
}

void scaleColor(void* dst, const Color* w) {
    for (int i = 0; i < 3; ++i)
        F(dst)[i] *= (*w)[i];
}

// With mapping off, or without a mapper or colour, the value stays as it was.
void mapColor(bool on, float* color, ColorMapper* mapper, double arg, void* extra) {
    if (!on || !mapper || !color)
        return;
    Color c = mapper->mapColor(Color(color[0], color[1], color[2]), arg, extra, 0);
    color[0] = c.r;
    color[1] = c.g;
    color[2] = c.b;
}

}  // namespace

// An unfiltered value is a weighted sum and is divided by its weight here: a sum of 3 at weight 4
// gives 0.75, and a weight of 0 gives black. The filtered value is taken as read. When the chosen
// source is null, out is left untouched.
void fetchColor(bool filtered, float* out, PixelAccumulator* unfiltered, PixelSource* source,
                int channel) {
    float v[3] = {0, 0, 0};
    if (filtered) {
        if (!source)
            return;
        source->readValue(channel, v);
    } else {
        if (!unfiltered)
            return;
        unfiltered->readValue(channel, v);
        float w = unfiltered->weight;
        for (float& c : v)
            c = w != 0 ? c / w : 0.0f;
    }
    if (out)
        std::copy(v, v + 3, out);
}

bool surfaceIsMatte(const LumoContext& ctx) {
    if (!ctx.surfaceProperties)
        return false;
    PluginInterface* facet = ctx.surfaceProperties->getInterface(kDefaultLumoSurfacePropertiesID);
    // The cast yields null for a missing facet as well as for one of another type, and both count
    // as not matte.
    auto* matte = dynamic_cast<MatteFacet*>(facet);
    return matte && matte->matteWord() != 0;
}

LumoRenderElement::LumoRenderElement(ClassDesc2* cd, const char* title_)
    : classDesc(cd), title(title_) {
    if (cd) {
        // The block has to exist before the name is set, because the name is stored in it.
        cd->MakeAutoParamBlocks(this);
        SetElementName(GetName());
    }
}

LumoRenderElement::~LumoRenderElement() = default;

// Slot 0 is the parameter block; other indices are ignored.
void LumoRenderElement::SetReference(int i, ReferenceTarget* t) {
    if (i == 0)
        pblock = static_cast<IParamBlock2*>(t);
}

// A nonzero value becomes exactly TRUE; the fallback is returned only when the parameter is
// absent.
BOOL LumoRenderElement::getBool(ParamID id, BOOL fallback) const {
    return hasParam(id) ? (pblock->GetInt(id, 0) ? TRUE : FALSE) : fallback;
}

void LumoRenderElement::setBool(ParamID id, BOOL on) {
    if (hasParam(id))
        pblock->SetValue(id, 0, on ? 1 : 0);
}

void LumoRenderElement::SetElementName(const char* name) {
    if (hasParam(kElementName))
        pblock->SetValue(kElementName, 0, name ? name : "");
}

const char* LumoRenderElement::ElementName() const {
    return hasParam(kElementName) ? pblock->GetStr(kElementName, 0) : nullptr;
}

// Puts the hook at the head and returns the previous head. The caller has to keep that pointer and
// pass it to shadeRestOfChain, or the hooks installed earlier are no longer reached.
LumoIntersectionShader* LumoRenderElement::chainHook(RenderElementSet& renderer,
                                                     LumoIntersectionShader* hook) {
    LumoIntersectionShader* old = renderer.hookChainHead;
    renderer.hookChainHead = hook;
    return old;
}

// Each hook passes on the one it displaced; when none is left, the context's chain end does the
// default shading, if there is one.
void LumoRenderElement::shadeRestOfChain(LumoIntersectionShader* next, LumoContext& ctx) {
    if (next)
        next->shade(ctx);
    else if (ctx.chainEnd)
        ctx.chainEnd->shadeDefault(ctx);
}

void LumoRenderElement::registerChannel(RenderElementSet& renderer) {
    rendererWord = renderer.rendererWord;
    // The cast selects the callback base of this object, whose address may differ from that of the
    // element. The index that append returns is kept in channelIndex.
    channelIndex = renderer.channels.append(static_cast<RegionChannelCallback*>(this));
    registered = 1;
}

// These settings are read once per render, at time 0. A block without the parameters means no
// colour mapping and filtering on. The name is copied, so getChannelName does not go back to the
// block.
void LumoRenderElement::renderBegin() {
    colorMapping = hasParam(kColorMapping) ? pblock->GetInt(kColorMapping, 0) : 0;
    filterOn = hasParam(kFilterOn) ? pblock->GetInt(kFilterOn, 0) : 1;
    passFlag = 0;
    const char* name = ElementName();
    channelName.assign(name ? name : "<Unknown>");
}

void LumoRenderElement::renderEnd() {
    registered = 0;
    passFlag = 0;
}

// The multiplier is read here and not in renderBegin, so an animated value follows the frame's
// time. A null frame counts as frame 0 at time 0, and a missing parameter gives 1.
void LumoRenderElement::frameBegin(const FrameData* frame) {
    frameWord = frame ? frame->frameNumber : 0;
    passFlag = 0;
    TimeValue t = frame ? TimeValue(frame->frameTime) : 0;
    multiplier = hasParam(kMultiplier) ? pblock->GetFloat(kMultiplier, t) : 1.0f;
}

PluginInterface* LumoRenderElement::getInterface(int id) {
    return id == kRegionChannelCallbackID ? static_cast<LumoRegionChannelCallback*>(this) : nullptr;
}

void LumoRenderElement::clearValue(void* value) {
    std::fill_n(F(value), 3, 0.0f);
}

// The multiplier is applied only at this step; accumulateValue leaves it out, so it is not counted
// twice. A value of 0.5 with multiplier 2 adds 1.
void LumoRenderElement::addValue(void* dst, const void* src) {
    for (int i = 0; i < 3; ++i)
        F(dst)[i] += F(src)[i] * multiplier;
}

void LumoRenderElement::accumulateValue(void* dst, const void* src, const Color* w, void*, int) {
    accumulateColor(dst, src, w);
}

void LumoRenderElement::scaleValue(void* dst, const Color* w, int) {
    scaleColor(dst, w);
}

void LumoRenderElement::colorMapValue(float* color, void*, ColorMapper* mapper, void*, double arg,
                                      void* extra) {
    mapColor(colorMapping != 0, color, mapper, arg, extra);
}

// The filterOn flag from renderBegin decides which of the two sources is read.
void LumoRenderElement::fetchValue(void*, void*, float* out, PixelAccumulator* unfiltered,
                                   PixelSource* filtered, void*, int channel) {
    fetchColor(filterOn != 0, out, unfiltered, filtered, channel);
}

const char* LumoRenderElement::getChannelName() {
    return channelName.ptr() ? channelName.ptr() : "<Unknown>";
}

// Each id gets a cast to its own base, because the bases of one object can lie at different
// addresses and the caller receives an untyped pointer.
void* LumoRenderElement::GetInterface(ULONG id) {
    if (id == kRenderElementInterfaceID)
        return static_cast<LumoRenderElementBase*>(this);
    if (id == kElementSelfID1 || id == kElementSelfID2)
        return static_cast<MaxRenderElement*>(this);
    return MaxRenderElement::GetInterface(id);
}

SFXParamDlg* LumoRenderElement::CreateParamDialog(IRendParams* rendParams) {
    auto* dlg = new LumoRenderElementParamDlg(this, rendParams, title);
    // Without a map there is no rollout to show, so the dialog is deleted and null is returned.
    // updateUI runs only once the map exists.
    if (!dlg->map()) {
        dlg->DeleteThis();
        return nullptr;
    }
    updateUI();
    return dlg;
}

// The last test on pblock matters when both pointers are null, since they would compare equal.
RefResult LumoRenderElement::NotifyRefChanged(Interval, ReferenceTarget* target, PartID&,
                                              RefMessage msg) {
    // Only the changed parameter's control is shown again.
    if (msg == REFMSG_CHANGE && target == pblock && pblock)
        if (IParamMap2* map = pblock->GetMap())
            map->Invalidate(pblock->LastNotifyParamID());
    return REF_SUCCEED;
}

// The class descriptor creates the new element, so without one there is no copy. Its reference 0
// is then replaced by a clone of this element's block, and BaseClone handles the base part.
ReferenceTarget* LumoRenderElement::Clone(RemapDir& remap) {
    if (!classDesc)
        return nullptr;
    auto* copy = dynamic_cast<LumoRenderElement*>(classDesc->Create(FALSE));
    if (!copy)
        return nullptr;
    copy->ReplaceReference(0, remap.CloneRef(pblock));
    BaseClone(this, copy, remap);
    return copy;
}

// The block holds the current name, so it is copied into the name member before the base class
// saves.
IOResult LumoRenderElement::Save(ISave* isave) {
    const char* n = ElementName();
    name = n ? n : "";
    return SpecialFX::Save(isave);
}

IOResult LumoRenderElement::Load(ILoad* iload) {
    return SpecialFX::Load(iload);
}

void ColorElementChannelCallback::clearValue(void* value) {
    std::fill_n(F(value), 3, 0.0f);
}

// Adds the source unscaled, unlike the element's own addValue.
void ColorElementChannelCallback::addValue(void* dst, const void* src) {
    for (int i = 0; i < 3; ++i)
        F(dst)[i] += F(src)[i];
}

void ColorElementChannelCallback::accumulateValue(void* dst, const void* src, const Color* w, void*,
                                                  int) {
    accumulateColor(dst, src, w);
}

void ColorElementChannelCallback::scaleValue(void* dst, const Color* w, int) {
    scaleColor(dst, w);
}

void ColorElementChannelCallback::colorMapValue(float* color, void*, ColorMapper* mapper, void*,
                                                double arg, void* extra) {
    mapColor(colorMapping != 0, color, mapper, arg, extra);
}

// Uses this callback's own filtered flag, not the element's filterOn.
void ColorElementChannelCallback::fetchValue(void*, void*, float* out, PixelAccumulator* unfiltered,
                                             PixelSource* source, void*, int channel) {
    fetchColor(filtered != 0, out, unfiltered, source, channel);
}

}  // namespace LumoUtils
