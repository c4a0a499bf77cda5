/*
 * Keeps a material's values in a parameter block and answers shading queries from cached copies of
 * them. cache() reads the colour and the numbers at one time, and the getters ignore time and
 * return what it read last, so a caller that wants another time must run Update first. The maps
 * are not cached but looked up in the block at each call.
 */
#include "host/stdmat.h"

#include "host/interface.h"

namespace {

// The subTex numbers, 0 for diffuse and 1 for bump, must agree with the indices tested in
// GetSubTexmap, SetSubTexmap and GetSubTexmapSlotName.
ParamBlockDesc2 stdMatParams(
    0, "StandardParams", 0, GetStdMatDesc(), P_AUTO_CONSTRUCT, 0,
    {
        Param(std_diffuse, "diffuse", TYPE_RGBA, P_ANIMATABLE, 0).defPoint({0.5f, 0.5f, 0.5f}),
        Param(std_diffuseMap, "diffuseMap", TYPE_TEXMAP, P_SUBTEX, 0).subTex(0),
        Param(std_specularLevel, "specularLevel", TYPE_FLOAT, P_ANIMATABLE, 0)
            .def(0.0)
            .range(0, 999),
        Param(std_glossiness, "glossiness", TYPE_FLOAT, P_ANIMATABLE, 0).def(10.0).range(0, 100),
        Param(std_bumpMap, "bumpMap", TYPE_TEXMAP, P_SUBTEX, 0).subTex(1),
        Param(std_bumpAmount, "bumpAmount", TYPE_FLOAT, P_ANIMATABLE, 0).def(1.0).range(-999, 999),
    });

}  // namespace

ClassDesc2* GetStdMatDesc() {
    static host::BuiltinClassDesc desc("Standard", MATERIAL_CLASS_ID, stdMatClassID, "Materials",
                                       []() -> Animatable* { return new StdMat; });
    return &desc;
}

StdMat::StdMat() : BlockOwner(GetStdMatDesc()) {
    Interval valid = FOREVER;
    cache(0, valid);
}

void StdMat::cache(TimeValue t, Interval& valid) {
    // Without a block the cached values and `valid` stay as they were.
    if (!pblock_)
        return;
    pblock_->GetValue(std_diffuse, t, diffuse_, valid);
    pblock_->GetValue(std_specularLevel, t, specularLevel_, valid);
    pblock_->GetValue(std_glossiness, t, glossiness_, valid);
    pblock_->GetValue(std_bumpAmount, t, bumpAmount_, valid);
}

void StdMat::Update(TimeValue t, Interval& valid) {
    cache(t, valid);
    // The maps get the same interval as the block's values, so the caller ends up with one that
    // covers both.
    for (Texmap* map : {GetDiffuseMap(), GetBumpMap()})
        if (map)
            map->Update(t, valid);
}

Interval StdMat::Validity(TimeValue t) {
    // Starts from the block's interval and cuts it down by each map's; with neither block nor maps
    // the answer is FOREVER.
    Interval valid = pblock_ ? pblock_->GetValidity(t) : FOREVER;
    for (Texmap* map : {GetDiffuseMap(), GetBumpMap()})
        if (map)
            valid &= map->Validity(t);
    return valid;
}

void StdMat::Reset() {
    cd_->Reset(this);
}

Color StdMat::GetDiffuse(int, BOOL) {
    return diffuse_;
}

Color StdMat::GetSpecular(int, BOOL) {
    // The level is a percentage and is not clamped: 100 gives 1.0, and the top of its range, 999,
    // gives 9.99.
    float s = specularLevel_ / 100.0f;
    return {s, s, s};
}

float StdMat::GetShininess(int, BOOL) {
    return glossiness_ / 100.0f;
}

Texmap* StdMat::GetDiffuseMap() {
    return pblock_ ? pblock_->GetTexmap(std_diffuseMap, 0) : nullptr;
}

void StdMat::SetDiffuse(const Color& c, TimeValue t) {
    if (pblock_)
        pblock_->SetValue(std_diffuse, t, c);
}

void StdMat::SetDiffuseMap(Texmap* map) {
    if (pblock_)
        pblock_->SetValue(std_diffuseMap, 0, map);
}

Texmap* StdMat::GetBumpMap() {
    return pblock_ ? pblock_->GetTexmap(std_bumpMap, 0) : nullptr;
}

void StdMat::SetBumpMap(Texmap* map) {
    if (pblock_)
        pblock_->SetValue(std_bumpMap, 0, map);
}

Texmap* StdMat::GetSubTexmap(int i) {
    return i == 0 ? GetDiffuseMap() : i == 1 ? GetBumpMap() : nullptr;
}

void StdMat::SetSubTexmap(int i, Texmap* map) {
    if (i == 0)
        SetDiffuseMap(map);
    else if (i == 1)
        SetBumpMap(map);
}

MSTR StdMat::GetSubTexmapSlotName(int i) {
    return i == 0 ? "Diffuse Color" : i == 1 ? "Bump" : "";
}

ULONG StdMat::Requirements(int subMtlNum) {
    ULONG req = 0;
    // One map of either kind is enough to ask for UVs; with no map the result is 0.
    for (Texmap* map : {GetDiffuseMap(), GetBumpMap()})
        if (map)
            req |= map->Requirements(subMtlNum) | MTLREQ_UV;
    return req;
}

void StdMat::SetReference(int i, ReferenceTarget* target) {
    // The base class must take the new block first, since cache reads through pblock_.
    BlockOwner::SetReference(i, target);
    // A block set by a scene load or a clone brings its own values.
    Interval valid = FOREVER;
    cache(GetCOREInterface()->GetTime(), valid);
}

RefResult StdMat::NotifyRefChanged(Interval, ReferenceTarget* target, PartID&, RefMessage message) {
    // Callers that read the colour without an Update see the edit at the current time.
    if (message == REFMSG_CHANGE && target == pblock_) {
        // The interval is needed only for the call and is then dropped. Changes in a map don't
        // come here, as no map value is cached.
        Interval valid = FOREVER;
        cache(GetCOREInterface()->GetTime(), valid);
    }
    return REF_SUCCEED;
}

ReferenceTarget* StdMat::Clone(RemapDir& remap) {
    auto* copy = cloneBlockInto(new StdMat, remap);
    copy->SetName(GetName());
    // The constructor cached the values of a fresh block, so the copy reads its block again.
    Interval valid = FOREVER;
    copy->cache(GetCOREInterface()->GetTime(), valid);
    return copy;
}
