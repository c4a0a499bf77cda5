/*
 * Implements the material between the host and the renderer. Update copies the parameter block
 * into cached members and the shared FastSSS2Params; evaluate and its helpers then blend those
 * cached values with the textures at a shading point. renderBegin refreshes the cache, hands
 * settings to the shading object and decides which light map the material uses, its own or one
 * shared by prepass ID; renderEnd undoes this. A parameter or texture change resets the cached
 * validity interval, so the next Update reads everything again.
 */
#include "lumofastsss2_mtl.h"

#include <host/interface.h>
#include <host/iparamm2.h>
#include <host/units.h>

#include <algorithm>
#include <cmath>

#include "file_asset_accessor.h"
#include "lumocore/context.h"
#include "lumocore/core.h"
#include "lumofastsss2_dlg.h"

namespace LumoUtils {

// The row number is the slot index used by slots_, by the sub-texture methods and, shifted by one,
// by SubAnim, so rows cannot be reordered on their own.
const TextureSlotParams kTextureSlots[kNumSlots] = {
    {3, 4, 5, "bump_texture"},
    {8, 9, 10, "sss_color_texture"},
    {18, 19, 20, "scatter_color_texture"},
    {48, 49, 50, "scatter_radius_texture"},
    {27, 28, 29, "diffuse_color_texture"},
    {37, 38, 39, "diffuse_amount_texture"},
    {41, 42, 43, "specular_color_texture"},
    {45, 46, 47, "specular_amount_texture"},
    {52, 53, 54, "glossiness_texture"},
    {58, 59, 60, "overall_color_texture"},
    {69, 70, 71, "displacement_texture"},
};

// Rows are addressed by the preset parameter minus one: value 1 takes the first row, and value 0
// has no row.
const FastSSS2Preset kPresets[kNumPresets] = {
    {0, 1.3f, {0.44f, 0.23f, 0.13f}, {0.36732f, 0.13665f, 0.06827f}, 1, 1, 0.5f, 0.8f},
    {0, 1.3f, {0.63f, 0.44f, 0.34f}, {0.48214f, 0.16936f, 0.109f}, 1, 1, 0.5f, 0.8f},
    {0, 1.3f, {0.64f, 0.42f, 0.27f}, {0.48214f, 0.16936f, 0.109f}, 1, 1, 0.5f, 0.8f},
    {0, 1.3f, {0.81f, 0.81f, 0.68f}, {0.921215f, 0.522175f, 0.17509f}, 2, 1, 0.8f, 0.8f},
    {0, 1.3f, {0.9f, 0.88f, 0.76f}, {0.54494f, 0.32877f, 0.12542f}, 2, 1, 0.8f, 0.9f},
    {0, 1.5f, {0.87f, 0.83f, 0.8f}, {0.85094f, 0.55661f, 0.39513f}, 1, 1, 0.7f, -0.25f},
    {0, 1.3f, {0.16f, 0.01f, 0}, {0.47617f, 0.05748f, 0.03941f}, 1, 1, 0.7f, 0.9f},
    {0, 1.3f, {0.98f, 0.9f, 0.73f}, {0.75138f, 0.233195f, 0.127065f}, 2, 1, 0.6f, 0.8f},
    {0, 1.3f, {0.77f, 0.62f, 0.21f}, {0.71332f, 0.36138f, 0.10181f}, 2, 1, 0.5f, 0.8f},
    {1, 1.5f, {1, 1, 1}, {0, 0, 0}, 0, 0, 0, 0},
    {0, 1.3f, {0, 0, 0}, {1, 1, 1}, 300, 1, 1, 0.95f},
};

// The shading and volume objects point at members of this material and at each other, so they stay
// valid only as long as the material itself.
LumoFastSSS2::LumoFastSSS2()
    : SkeletonMaterial(static_cast<SkeletonClassDesc*>(GetFastSSS2Desc())),
      params_(std::make_unique<FastSSS2Params>()) {
    volume_.params = params_.get();
    volume_.material = this;
    shading_.params = params_.get();
    shading_.volume = &volume_;
    shading_.surface = this;
}

// Pools are normally freed in renderEnd; this covers a material destroyed without it.
LumoFastSSS2::~LumoFastSSS2() {
    shading_.freePools();
}

void* LumoFastSSS2::GetInterface(ULONG id) {
    if (id == kLumoRenderMtlInterfaceID)
        return static_cast<LumoRenderMtl*>(this);
    return SkeletonMaterial::GetInterface(id);
}

void LumoFastSSS2::Update(TimeValue t, Interval& valid) {
    if (!pblock)
        return;
    // Within the cached interval the block is not read again. Otherwise the interval restarts at
    // FOREVER, and each value or texture read narrows it to the time it holds for.
    if (!ivalid.InInterval(t)) {
        ivalid = FOREVER;
        pblock->GetValue(sss_single_scatter_subdivs, t, singleScatterSubdivs_, ivalid);
        for (int s = 0; s < kNumSlots; ++s) {
            Slot& slot = slots_[s];
            slot.map = nullptr;
            float m = 0;
            pblock->GetValue(kTextureSlots[s].on, t, slot.on, ivalid);
            pblock->GetValue(kTextureSlots[s].multiplier, t, m, ivalid);
            // A multiplier of practically zero switches the slot off, so its map stays null and is
            // neither updated nor evaluated. The blend helpers test only the map pointer.
            if (std::fabs(m) < 1e-6f)
                slot.on = 0;
            // The parameter is a percentage: 50 becomes 0.5.
            slot.multiplier = m * 0.01f;
            if (slot.on) {
                slot.map = pblock->GetTexmap(kTextureSlots[s].texmap, 0);
                if (slot.map)
                    slot.map->Update(t, ivalid);
            }
        }
        pblock->GetValue(sss_sub_surface_color, t, subSurface_, ivalid);
        pblock->GetValue(sss_scatter_color, t, scatter_, ivalid);
        pblock->GetValue(sss_phase_function, t, phase_, ivalid);
        pblock->GetValue(sss_scatter_radius, t, scatterRadius_, ivalid);
        pblock->GetValue(sss_overall_color, t, overall_, ivalid);
        pblock->GetValue(sss_diffuse_color, t, diffuse_, ivalid);
        pblock->GetValue(sss_diffuse_amount, t, diffuseAmount_, ivalid);
        pblock->GetValue(sss_specular_color, t, specular_, ivalid);
        pblock->GetValue(sss_specular_amount, t, specularAmount_, ivalid);
        pblock->GetValue(sss_specular_glossiness, t, glossiness_, ivalid);
        pblock->GetValue(sss_specular_subdivs, t, specularSubdivs_, ivalid);
        pblock->GetValue(sss_trace_reflections, t, traceReflections_, ivalid);
        pblock->GetValue(sss_scale, t, scale_, ivalid);
        pblock->GetValue(sss_single_scatter, t, singleScatter_, ivalid);
        pblock->GetValue(sss_front_lighting, t, front_, ivalid);
        pblock->GetValue(sss_back_lighting, t, back_, ivalid);
        pblock->GetValue(sss_scatter_gi, t, scatterGI_, ivalid);
        pblock->GetValue(sss_refraction_depth, t, refractionDepth_, ivalid);
        pblock->GetValue(sss_IOR, t, IOR_, ivalid);
        pblock->GetValue(sss_prepass_rate, t, prepassRate_, ivalid);
        pblock->GetValue(sss_prepass_id, t, prepassId_, ivalid);
        pblock->GetValue(sss_prepass_LOD_threshold, t, lodThreshold_, ivalid);
        pblock->GetValue(sss_prepass_blur, t, prepassBlur_, ivalid);
        pblock->GetValue(sss_reflection_depth, t, reflectionDepth_, ivalid);
        pblock->GetValue(sss_cutoff_threshold, t, cutoff_, ivalid);
        pblock->GetValue(sss_prepass_mode, t, prepassMode_, ivalid);
        const char* name = nullptr;
        pblock->GetValue(sss_prepass_fileName, t, name, ivalid);
        fileName_ = name ? name : "";
        // With a prepass file the cache holds for this one time only, so another frame reads the
        // block again.
        if (prepassMode_ == kPrepassFromFile)
            ivalid &= Interval(t, t);
    }
    valid &= ivalid;
    // The system unit is not a block parameter and its change would not reset ivalid, so the unit
    // factor and all that depends on it are computed on each call.
    masterScale_ = float(GetMasterScale(UNITS_METERS));
    // This is the number of centimetres per scene unit, divided by the scale. With metres as unit
    // and scale 1 it is 100, so a radius of 2 cm with scatter colour 0.5 gives a mean free path of
    // 2 * 0.5 / 100 = 0.01 units.
    unitFactor_ = float(1.0 / scale_ * 100 * double(masterScale_));
    FastSSS2Params& p = *params_;
    p.meanFreePath[0] = scatterRadius_ * scatter_.r / unitFactor_;
    p.meanFreePath[1] = scatterRadius_ * scatter_.g / unitFactor_;
    p.meanFreePath[2] = scatterRadius_ * scatter_.b / unitFactor_;
    p.IOR = IOR_;
    p.singleScatterSubdivs = singleScatterSubdivs_;
    p.phaseFunction = phase_;
    p.frontLighting = front_;
    p.backLighting = back_;
    p.scatterGI = scatterGI_;
    p.refractionDepth = refractionDepth_;
    p.lodThreshold = lodThreshold_;
    p.prepassBlur = prepassBlur_;
    // Choice 3 is folded into 2 for the shared parameters; renderBegin passes the unfolded value
    // on separately as singleScatterRaw.
    p.singleScatter = singleScatter_ == 3 ? 2 : singleScatter_;
    // This has to follow the assignments above, since it derives its values from them.
    p.updateDerived();
    volume_.params = params_.get();
    volume_.material = this;
}

ParamDlg* LumoFastSSS2::CreateParamDlg(HWND editor, IMtlParams* params) {
    return new FastSSS2ParamDlg(this, editor, params);
}

void LumoFastSSS2::Shade(ShadeContext& sc) {
    noteGBufferID(sc);
    LumoRenderMtl::shade(sc);
}

// A screen-like mix of both colours: sub-surface 0.5 and scatter 0.4 give 0.5 + 0.5 * 0.4 = 0.7.
// It reads the block directly, at time 0, so it does not depend on an earlier Update.
Color LumoFastSSS2::GetDiffuse(int, BOOL) {
    if (!pblock)
        return {0.5f, 0.5f, 0.5f};
    Color s = pblock->GetColor(sss_sub_surface_color, 0);
    Color c = pblock->GetColor(sss_scatter_color, 0);
    return {s.r + (1 - s.r) * c.r, s.g + (1 - s.g) * c.g, s.b + (1 - s.b) * c.b};
}

// The answer comes from the slots cached by the last Update, and EvalDisplacement relies on it to
// know that the map is not null.
bool LumoFastSSS2::displaces() const {
    const Slot& d = slots_[kSlotDisplacement];
    return d.map && d.on && d.multiplier != 0;
}

float LumoFastSSS2::EvalDisplacement(ShadeContext& sc) {
    const Slot& d = slots_[kSlotDisplacement];
    return displaces() ? d.map->EvalMono(sc) * d.multiplier : 0.0f;
}

// Reads the block rather than the cached slots, so it answers for any time t. With the switch off,
// only the switch's own validity counts, and an animated map or multiplier does not shorten the
// interval.
Interval LumoFastSSS2::DisplacementValidity(TimeValue t) {
    Interval valid = FOREVER;
    if (!pblock)
        return valid;
    const TextureSlotParams& d = kTextureSlots[kSlotDisplacement];
    int on = 0;
    pblock->GetValue(d.on, t, on, valid);
    if (!on)
        return valid;
    Texmap* map = nullptr;
    float multiplier = 0;
    pblock->GetValue(d.texmap, t, map, valid);
    pblock->GetValue(d.multiplier, t, multiplier, valid);
    if (map)
        valid &= map->Validity(t);
    return valid;
}

ULONG LumoFastSSS2::LocalRequirements(int) {
    return displaces() ? MTLREQ_DISPLACEMAP : 0;
}

ULONG LumoFastSSS2::Requirements(int subMtlNum) {
    ULONG needs = LocalRequirements(subMtlNum);
    if (!pblock)
        return needs;
    // Textures that are switched off add no requirements, even when a map is assigned.
    for (const TextureSlotParams& slot : kTextureSlots)
        if (pblock->GetInt(slot.on, 0))
            if (Texmap* map = pblock->GetTexmap(slot.texmap, 0))
                needs |= map->Requirements(subMtlNum);
    return needs;
}

// Index 0 is the parameter block and the textures follow from 1, so sub-animation i is texture
// slot i - 1. SubAnimName has to use the same shift.
Animatable* LumoFastSSS2::SubAnim(int i) {
    if (i == 0)
        return pblock;
    return i >= 1 && i <= kNumSlots ? GetSubTexmap(i - 1) : nullptr;
}

MSTR LumoFastSSS2::SubAnimName(int i) {
    if (i == 0)
        return "Params";
    return GetSubTexmapSlotName(i - 1);
}

Texmap* LumoFastSSS2::GetSubTexmap(int i) {
    if (i < 0 || i >= kNumSlots || !pblock)
        return nullptr;
    return pblock->GetTexmap(kTextureSlots[i].texmap, 0);
}

void LumoFastSSS2::SetSubTexmap(int i, Texmap* map) {
    if (i >= 0 && i < kNumSlots && pblock)
        pblock->SetValue(kTextureSlots[i].texmap, 0, map);
}

MSTR LumoFastSSS2::GetSubTexmapSlotName(int i) {
    return i >= 0 && i < kNumSlots ? kTextureSlots[i].name : "???";
}

// Overwrites the block's values with those of a table row; numbers outside 1 to kNumPresets change
// nothing.
void LumoFastSSS2::applyPreset(int preset) {
    if (preset < 1 || preset > kNumPresets || !pblock)
        return;
    const FastSSS2Preset& p = kPresets[preset - 1];
    TimeValue t = GetCOREInterface() ? GetCOREInterface()->GetTime() : 0;
    pblock->SetValue(sss_IOR, t, p.IOR);
    pblock->SetValue(sss_sub_surface_color, t, p.sssColor);
    pblock->SetValue(sss_scatter_color, t, p.scatterColor);
    pblock->SetValue(sss_scatter_radius, t, p.radius);
    pblock->SetValue(sss_specular_amount, t, p.specular);
    pblock->SetValue(sss_specular_glossiness, t, p.glossiness);
    // The preset's sub-surface colour also serves as the diffuse colour.
    pblock->SetValue(sss_diffuse_color, t, p.sssColor);
    pblock->SetValue(sss_diffuse_amount, t, p.diffuseAmount);
    pblock->SetValue(sss_phase_function, t, p.phase);
    // Overall colour multiplies the sub-surface colour in coefficientsAt, so white leaves the
    // preset's colour unchanged.
    pblock->SetValue(sss_overall_color, t, Color(1, 1, 1));
    pblock->SetValue(sss_specular_color, t, Color(1, 1, 1));
}

RefResult LumoFastSSS2::NotifyRefChanged(Interval, ReferenceTarget* target, PartID&,
                                         RefMessage message) {
    if (message != REFMSG_CHANGE)
        return REF_SUCCEED;
    // The cache is dropped before the sender is examined, because a change in a texture must also
    // make the next Update read again.
    ivalid = NEVER;
    if (target != pblock || !pblock)
        return REF_SUCCEED;
    ParamID id = pblock->LastNotifyParamID();
    if (id == sss_preset) {
        applyPreset(pblock->GetInt(sss_preset, 0));
    } else if (id == sss_prepass_mode) {
        // Map 3 is the options rollout, which holds the prepass file controls; they follow the
        // mode as soon as it changes.
        IParamMap2* map = pblock->GetMap(3);
        if (map && map->GetMapID() == 3)
            enablePrepassFileControls(map, pblock);
    } else if (IParamMap2* map = pblock->GetMap(4)) {
        // Map 4 is the rollout titled Maps; only a changed texture parameter needs its control
        // redrawn there.
        for (const TextureSlotParams& s : kTextureSlots)
            if (s.texmap == id)
                map->Invalidate(id);
    }
    skeleton::invalidateBlockUI(pblock);
    return REF_SUCCEED;
}

// Lays the texture over the value, with the multiplier as strength. Alpha reduces only the value's
// share and does not scale the texture's colour, so the colour is treated as already multiplied by
// it. Value 0.2 and an opaque 0.8 at multiplier 0.5 give 0.2 * 0.5 + 0.8 * 0.5 = 0.5. Negative
// texture colours count as 0.
Color LumoFastSSS2::blendColor(LumoContext& ctx, int s, const Color& value) const {
    const Slot& slot = slots_[s];
    if (!slot.map)
        return value;
    AColor c = slot.map->EvalColor(ctx);
    float a = std::clamp(c.a, 0.0f, 1.0f), m = slot.multiplier;
    return {value.r * (1 - a * m) + std::max(0.0f, c.r) * m,
            value.g * (1 - a * m) + std::max(0.0f, c.g) * m,
            value.b * (1 - a * m) + std::max(0.0f, c.b) * m};
}

// A linear mix without clamping: value 0.4 and texture 1 at multiplier 0.25 give 0.3 + 0.25 =
// 0.55.
float LumoFastSSS2::blendAmount(LumoContext& ctx, int s, float value) const {
    const Slot& slot = slots_[s];
    if (!slot.map)
        return value;
    return value * (1 - slot.multiplier) + slot.map->EvalMono(ctx) * slot.multiplier;
}

void LumoFastSSS2::evaluate(LumoContext& ctx, FastSSS2Inputs& in) {
    in.overall = blendColor(ctx, kSlotOverallColor, overall_);
    in.subSurface = blendColor(ctx, kSlotSSSColor, subSurface_);
    in.scatterColor = blendColor(ctx, kSlotScatterColor, scatter_);
    const Slot& r = slots_[kSlotScatterRadius];
    // Here the texture scales the radius instead of replacing it, as blendAmount would: radius 2
    // with texture 0.5 at full multiplier gives 1, not 0.5.
    in.scatterRadius =
        r.map ? scatterRadius_ * ((1 - r.multiplier) + r.map->EvalMono(ctx) * r.multiplier)
              : scatterRadius_;
    in.diffuseColor = blendColor(ctx, kSlotDiffuseColor, diffuse_);
    in.diffuseAmount = blendAmount(ctx, kSlotDiffuseAmount, diffuseAmount_);
    in.specularColor = blendColor(ctx, kSlotSpecularColor, specular_);
    in.glossiness = blendAmount(ctx, kSlotGlossiness, glossiness_);
    in.specularAmount = blendAmount(ctx, kSlotSpecularAmount, specularAmount_);
}

// Returns false without touching the outputs when no bump map is active, so callers must check the
// result first.
bool LumoFastSSS2::bumpPerturbation(LumoContext& ctx, Point3& world, float& multiplier) {
    const Slot& b = slots_[kSlotBump];
    if (!b.map)
        return false;
    world = ctx.VectorTo(b.map->EvalNormalPerturb(ctx), REF_WORLD);
    multiplier = b.multiplier;
    return true;
}

// The textured counterpart of the mean free path in Update, using the same unit factor, so the
// result is in scene units.
void LumoFastSSS2::coefficientsAt(LumoContext& ctx, Color& rd, Color& mfp) {
    FastSSS2Inputs in;
    evaluate(ctx, in);
    rd = in.overall * in.subSurface;
    mfp = in.scatterColor * (in.scatterRadius / unitFactor_);
}

namespace {

// The prepass light map as the host's asset tracking sees it.
class SkeletonTexmapAssetAccessor : public FileAssetAccessor {
  public:
    explicit SkeletonTexmapAssetAccessor(LumoFastSSS2* mtl)
        : FileAssetAccessor(mtl, sss_prepass_fileName, MaxSDK::AssetManagement::kRenderFileAsset) {}
    const char* GetAssetDesc() const override { return "LumoFastSSS2 irradiance map"; }
    // Only mode 2 reads the file; in mode 1 it is an output of the render.
    bool IsInputAsset() const override { return prepassMode() == 2; }
    int prepassMode() const {
        IParamBlock2* pb = owner()->GetParamBlock(0);
        return pb ? pb->GetInt(sss_prepass_mode, 0) : 0;
    }
};

}  // namespace

void LumoFastSSS2::EnumAuxFiles(AssetEnumCallback& callback, DWORD flags) {
    SkeletonTexmapAssetAccessor accessor(this);
    // Mode 0 renders without a file.
    if (int mode = accessor.prepassMode(); mode == 1 || mode == 2)
        enumFileAsset(accessor, callback, flags);
    // The base class reports its files in each mode, including mode 0.
    SkeletonMaterial::EnumAuxFiles(callback, flags);
}

int LumoFastSSS2::RenderBegin(TimeValue, ULONG flags) {
    // Bit 0: the render is the material editor's sample slot.
    editorFlag_ = int(flags & 1);
    return 1;
}

// Prepares the material for one render. Afterwards activeLightMap is null when no prepass is used,
// this material's map when it owns one, or another material's map when both share a prepass ID.
void LumoFastSSS2::renderBegin(TimeValue t, LumoCore* core) {
    core_ = core;
    Interval valid = FOREVER;
    // Update must run first, because the settings below are copied from the members it caches. The
    // interval it narrows is not needed here.
    Update(t, valid);
    shading_.makePools(core ? core->getNumThreads() : 1);
    shading_.settings.specularSubdivs = specularSubdivs_;
    shading_.settings.traceReflections = traceReflections_;
    shading_.settings.reflectionDepth = reflectionDepth_;
    shading_.settings.cutoffThreshold = cutoff_;
    shading_.settings.singleScatterRaw = singleScatter_;
    shading_.settings.prepassRate = prepassRate_;
    shading_.settings.lengthFactor = unitFactor_;
    FastSSS2Params& p = *params_;
    p.lightMap.setup(pblock->GetInt(sss_prepass_rate, 0), core ? core->getNumThreads() : 1,
                     pblock->GetFloat(sss_interpolation_accuracy, 0), core, editorFlag_,
                     pblock->GetInt(sss_prepass_mode, 0), fileName_.c_str());
    // Index -1 and a null active map mean that nothing is registered, and they remain so if
    // neither front nor back lighting is on.
    p.lightMap.ownerIndex = -1;
    p.activeLightMap = nullptr;
    if (!core || (!pblock->GetInt(sss_front_lighting, 0) && !pblock->GetInt(sss_back_lighting, 0)))
        return;
    int id = pblock->GetInt(sss_prepass_id, 0);
    // ID 0 means no sharing: the material registers its own map and does not look at the table.
    if (id == 0) {
        p.lightMap.ownerIndex = core->addIrradianceMapOwner(&p.lightMap);
        p.activeLightMap = &p.lightMap;
        return;
    }
    // The first material with a non-zero ID publishes its own table on the core, and later ones
    // find that table through the interface.
    auto* shared = static_cast<SSSPrepassID*>(core->getInterface(kSSSPrepassIDInterface));
    if (!shared) {
        core->addInterface(&prepassTable_, 0);
        shared = &prepassTable_;
    }
    // If materials A and B both have ID 7 and A begins first, A registers its map and B only
    // points at it. B's own index stays -1, so the map is registered once.
    for (const SSSPrepassID::Entry& e : shared->table)
        if (e.id == id) {
            p.activeLightMap = e.map;
            return;
        }
    p.lightMap.ownerIndex = core->addIrradianceMapOwner(&p.lightMap);
    p.activeLightMap = &p.lightMap;
    shared->table.push_back({id, &p.lightMap});
}

void LumoFastSSS2::renderEnd(LumoCore* core) {
    shading_.freePools();
    shading_.clearRenderChannels();
    params_->lightMap.freeTree();
    params_->lightMap.ownerIndex = -1;
    params_->activeLightMap = nullptr;
    // The entries point at light maps inside materials, so they must not outlive the render.
    prepassTable_.table.clear();
    // Only the material whose table was published removes it; for the others the core's pointer
    // does not match and stays untouched.
    if (core && core->getInterface(kSSSPrepassIDInterface) == &prepassTable_)
        core->removeInterface(&prepassTable_);
    core_ = nullptr;
}

BSDFSampler* LumoFastSSS2::newBSDF(LumoContext& ctx, bool anySide) {
    return shading_.newBSDF(ctx, anySide);
}

void LumoFastSSS2::deleteBSDF(LumoContext& ctx, BSDFSampler* bsdf) {
    shading_.deleteBSDF(ctx, bsdf);
}

}  // namespace LumoUtils
