/*
 * Connects the material's parameter block to its renderer part. Update copies the block's values
 * into params_, which shading_ reads through a pointer, and keeps in ivalid the time span for
 * which those copies hold; NotifyRefChanged empties it to force a new read. A render starts with
 * such a refresh, and the BSDF calls then go straight to shading_. The sub-texture, requirement
 * and viewport colour queries read the block directly, so they don't depend on an earlier Update.
 */
#include "lumofastsss_mtl.h"

#include <host/iparamm2.h>
#include <win/sync.h>
#include <windows.h>

#include <cmath>

#include "lumocore/core.h"
#include "lumorender/pb2_template.h"
#include "skel_tex_param_dlg.h"

namespace LumoUtils {

namespace {

struct SlotParams {
    ParamID texmap, on, multiplier;
    const char* name;
};
// Rows must keep the order of the slot constants: Requirements walks them from kFastSSSShallow to
// kFastSSSBack, and the sub-texture methods index them by the host's number.
const SlotParams kSlots[kFastSSSSlots] = {
    {fsss_bump, fsss_bump_on, fsss_bump_multiplier, "Bump"},
    {fsss_shallow_texmap, fsss_shallow_texmap_on, fsss_shallow_texmap_multiplier, "Shallow color"},
    {fsss_deep_texmap, fsss_deep_texmap_on, fsss_deep_texmap_multiplier, "Deep color"},
    {fsss_back_texmap, fsss_back_texmap_on, fsss_back_texmap_multiplier, "Back color"},
};

}  // namespace

INT_PTR fastsss::SkelTexDlgProc::DlgProc(TimeValue, IParamMap2*, HWND hWnd, UINT msg, WPARAM,
                                         LPARAM) {
    if (msg == WM_INITDIALOG) {
        // The generated rollout has no such control; the items then go nowhere.
        if (HWND combo = GetDlgItem(hWnd, kFastSSSAlgorithmComboId)) {
            SendMessageA(combo, CB_ADDSTRING, 0, LPARAM("Naive"));
            SendMessageA(combo, CB_ADDSTRING, 0, LPARAM("Fast"));
        }
    }
    return 0;
}

LumoFastSSS::LumoFastSSS() : SkeletonMaterial(static_cast<SkeletonClassDesc*>(GetFastSSSDesc())) {
    static const bool described = initPBlockDesc(*fastSSSBlockDesc());
    (void)described;
    shading_.params = &params_;
    // Runs when a map is made and reads the block at that moment, not params_. Without a block
    // both arguments keep the caller's values.
    shading_.mapSettings = [this](int& rate, int& interpolation) {
        if (!pblock)
            return;
        rate = pblock->GetInt(fsss_prepass_rate, 0);
        interpolation = pblock->GetInt(fsss_interpolation_samples, 0);
    };
    InitializeCriticalSection(&lock_);
}

LumoFastSSS::~LumoFastSSS() {
    DeleteCriticalSection(&lock_);
    // Also covers a material destroyed with no renderEnd after its last renderBegin, so this call
    // may find nothing left to end.
    shading_.renderEnd();
}

// The pointer leaves as void*, so the cast must already have moved it to the LumoRenderMtl part of
// the object.
void* LumoFastSSS::GetInterface(ULONG id) {
    if (id == LUMO_RENDER_MTL_INTERFACE)
        return static_cast<LumoRenderMtl*>(this);
    return SkeletonMaterial::GetInterface(id);
}

// The block holds the multiplier as a percentage, so 50 becomes 0.5. A value within 1e-6 of zero,
// of either sign, also switches the slot off. The map is cleared before the early returns, so a
// slot that is off never keeps a texture from an earlier read.
void LumoFastSSS::settleSlot(int s, TimeValue t, ParamID on, ParamID multiplier, ParamID texmap) {
    FastSSSTextureSlot& slot = params_.slots[s];
    float raw = 0;
    pblock->GetValue(on, t, slot.on, ivalid);
    pblock->GetValue(multiplier, t, raw, ivalid);
    slot.multiplier = raw * 0.01f;
    slot.map = nullptr;
    if (std::fabs(raw) < 1e-6f) {
        slot.on = 0;
        return;
    }
    if (!slot.on)
        return;
    pblock->GetValue(texmap, t, slot.map, ivalid);
    // Adds the texture's own validity, so an animated map shortens the span in which Update may
    // skip its reads.
    if (slot.map)
        slot.map->Update(t, ivalid);
}

void LumoFastSSS::Update(TimeValue t, Interval& valid) {
    if (!pblock)
        return;
    if (!ivalid.InInterval(t)) {
        // Starts at the widest span because each read below can only narrow it.
        ivalid = FOREVER;
        FastSSSParams& p = params_;
        pblock->GetValue(fsss_trace_depth, t, p.traceDepth, ivalid);
        pblock->GetValue(fsss_subdivs, t, p.subdivs, ivalid);
        settleSlot(kFastSSSBump, t, fsss_bump_on, fsss_bump_multiplier, fsss_bump);
        pblock->GetValue(fsss_shallow_radius, t, p.shallowRadius, ivalid);
        pblock->GetValue(fsss_shallow_color, t, p.shallowColor, ivalid);
        pblock->GetValue(fsss_color_multiplier, t, p.colorMultiplier, ivalid);
        pblock->GetValue(fsss_diffuse_roughness, t, p.diffuseRoughness, ivalid);
        settleSlot(kFastSSSShallow, t, fsss_shallow_texmap_on, fsss_shallow_texmap_multiplier,
                   fsss_shallow_texmap);
        pblock->GetValue(fsss_deep_radius, t, p.deepRadius, ivalid);
        pblock->GetValue(fsss_deep_color, t, p.deepColor, ivalid);
        settleSlot(kFastSSSDeep, t, fsss_deep_texmap_on, fsss_deep_texmap_multiplier,
                   fsss_deep_texmap);
        pblock->GetValue(fsss_back_radius, t, p.backRadius, ivalid);
        pblock->GetValue(fsss_back_color, t, p.backColor, ivalid);
        settleSlot(kFastSSSBack, t, fsss_back_texmap_on, fsss_back_texmap_multiplier,
                   fsss_back_texmap);
        float bias = 0;
        pblock->GetValue(fsss_bias, t, bias, ivalid);
        p.biasExponent = biasExponent(bias);
        pblock->GetValue(fsss_algorithm, t, p.algorithm, ivalid);
        pblock->GetValue(fsss_backscatter_depth, t, p.backscatterDepth, ivalid);
    }
    // Done on cached calls too, since the caller needs the limits of the reused values.
    valid &= ivalid;
}

void LumoFastSSS::Shade(ShadeContext& sc) {
    noteGBufferID(sc);
    LumoRenderMtl::shade(sc);
}

ParamMap2UserDlgProc* LumoFastSSS::userDlgProc() {
    static fastsss::SkelTexDlgProc proc;
    return &proc;
}

ParamDlg* LumoFastSSS::CreateParamDlg(HWND editor, IMtlParams* params) {
    return new SkelTexParamDlg(this, editor, params, userDlgProc(), "LumoFastSSS Parameters");
}

Color LumoFastSSS::GetDiffuse(int, BOOL) {
    if (!pblock)
        return {0.5f, 0.5f, 0.5f};
    Color s = pblock->GetColor(fsss_shallow_color, 0);
    Color d = pblock->GetColor(fsss_deep_color, 0);
    return {s.r + (1 - s.r) * d.r, s.g + (1 - s.g) * d.g, s.b + (1 - s.b) * d.b};
}

// Goes by the block's switches rather than params_, so a colour texture with a zero multiplier
// still counts while its switch is on.
ULONG LumoFastSSS::Requirements(int n) {
    ULONG r = LocalRequirements(n);
    if (!pblock)
        return r;
    for (int s = kFastSSSShallow; s <= kFastSSSBack; ++s)
        if (pblock->GetInt(kSlots[s].on, 0))
            if (Texmap* map = pblock->GetTexmap(kSlots[s].texmap, 0))
                r |= map->Requirements(n);
    return r;
}

RefResult LumoFastSSS::NotifyRefChanged(Interval, ReferenceTarget* target, PartID&,
                                        RefMessage message) {
    if (message != REFMSG_CHANGE)
        return REF_SUCCEED;
    // Happens for a change in any target, textures included; only the block's own changes refresh
    // its controls.
    ivalid = NEVER;
    if (target && target == pblock)
        skeleton::invalidateBlockUI(pblock);
    return REF_SUCCEED;
}

Animatable* LumoFastSSS::SubAnim(int i) {
    if (i == 0)
        return pblock;
    // Textures sit one above their slot number because 0 is the block: 2 gives slot 1, the shallow
    // texture.
    return i >= 1 && i <= kFastSSSSlots ? GetSubTexmap(i - 1) : nullptr;
}

MSTR LumoFastSSS::SubAnimName(int i) {
    if (i == 0)
        return "Params";
    return GetSubTexmapSlotName(i - 1);
}

Texmap* LumoFastSSS::GetSubTexmap(int i) {
    if (i < 0 || i >= kFastSSSSlots || !pblock)
        return nullptr;
    return pblock->GetTexmap(kSlots[i].texmap, 0);
}

void LumoFastSSS::SetSubTexmap(int i, Texmap* map) {
    if (i >= 0 && i < kFastSSSSlots && pblock)
        pblock->SetValue(kSlots[i].texmap, 0, map);
}

// SubAnimName passes its index on unchecked, so this range test is what turns one past the last
// slot into an empty name.
MSTR LumoFastSSS::GetSubTexmapSlotName(int i) {
    return i >= 0 && i < kFastSSSSlots ? kSlots[i].name : "";
}

void LumoFastSSS::renderBegin(TimeValue t, LumoCore* core) {
    Interval valid = FOREVER;
    // Must come before the shading side starts, so that it begins with the values of time t.
    Update(t, valid);
    shading_.renderBegin(core);
}

void LumoFastSSS::renderEnd(LumoCore*) {
    shading_.renderEnd();
}

BSDFSampler* LumoFastSSS::newBSDF(LumoContext& ctx, bool) {
    return shading_.newBSDF(ctx);
}

void LumoFastSSS::deleteBSDF(LumoContext& ctx, BSDFSampler* bsdf) {
    shading_.deleteBSDF(ctx, bsdf);
}

}  // namespace LumoUtils
