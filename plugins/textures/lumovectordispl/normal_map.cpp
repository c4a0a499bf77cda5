/*
 * Turns a normal map's colour into a bump perturbation. Update copies the slot's texture and the
 * channel number from the parameter block into members, which the evaluation methods then use, so
 * it has to run before them. EvalNormalPerturb decodes the colour, carries it into the channel's
 * tangent frame and returns its difference from the shading normal.
 */
#include "normal_map.h"

#include <lumocore/context.h>
#include <lumocore/shade_interfaces.h>

#include <cmath>

#include "tangent_frame.h"

namespace {

Animatable* createNormalMap() {
    return new LumoNormalMap;
}

}  // namespace

LumoNormalMapClassDesc::LumoNormalMapClassDesc()
    : SkeletonClassDesc({"LumoNormalMap", "LumoNormalMap", "", TEXMAP_CLASS_ID,
                         LUMONORMALMAP_CLASS_ID, 107, 108, &createNormalMap}) {}

LumoNormalMapClassDesc* GetLumoNormalMapDesc() {
    // Built on first call, so globals in other source files can ask for it during their own
    // initialisation.
    static LumoNormalMapClassDesc desc;
    return &desc;
}

LumoNormalMap::LumoNormalMap() : SkeletonTexture(GetLumoNormalMapDesc()) {}

ParamMap2UserDlgProc* LumoNormalMap::userDlgProc() {
    static LumoNormalMapDlgProc proc;
    return &proc;
}

void LumoNormalMap::Update(TimeValue t, Interval& valid) {
    if (!ivalid.InInterval(t)) {
        // Starts at its widest because each read below can only narrow it.
        ivalid = FOREVER;
        pblock->GetValue(normalmap_map, t, normalMap, ivalid);
        pblock->GetValue(normalmap_channel, t, mapChannel, ivalid);
        if (normalMap)
            normalMap->Update(t, ivalid);
    }
    valid &= ivalid;
}

AColor LumoNormalMap::EvalColor(ShadeContext& sc) {
    return normalMap ? normalMap->EvalColor(sc) : AColor(0.5f, 0.5f, 1.0f, 1.0f);
}

Texmap* LumoNormalMap::GetSubTexmap(int) {
    // Reads the block, not the cached member, so a newly set map shows before the next Update.
    return pblock->GetTexmap(normalmap_map, 0, 0);
}

void LumoNormalMap::SetSubTexmap(int, Texmap* map) {
    pblock->SetValue(normalmap_map, 0, map, 0);
}

namespace LumoUtils {

Point3 normalFromColor(const AColor& c) {
    Point3 n(2 * c.r - 1, 2 * c.g - 1, c.b);
    float l = n.Length();
    // The colour (0.5, 0.5, 0) decodes to zero and must not be divided by its length.
    return l > 1e-12f ? n / l : n;
}

}  // namespace LumoUtils

Point3 LumoNormalMap::EvalNormalPerturb(ShadeContext& sc) {
    noteGBufferID(sc);
    // This check is what makes the cast below valid.
    if (sc.ClassID() != LumoUtils::LUMO_CONTEXT_CLASS_ID)
        return {};
    auto& ctx = static_cast<LumoUtils::LumoContext&>(sc);
    // A hit without shade data has no texture channels to take a frame from.
    if (!ctx.shadeData)
        return {};
    Point3 n = normalMap ? LumoUtils::normalFromColor(normalMap->EvalColor(sc)) : Point3();

    Point3 bases[4];
    ctx.shadeData->getUVWbasesAndNormal(ctx, mapChannel, bases);
    // The shading normal as the surface faces, not as the ray sees it.
    Point3 normal = ctx.backSide ? -bases[3] : bases[3];
    LumoUtils::TangentBasis b =
        LumoUtils::tangentBasis(bases[0], bases[1], bases[2], normal, 1e-6f);
    Point3 p = b.u * n.x - b.v * n.y + b.w * n.z - normal;
    return sc.VectorFromNoScale(p, REF_WORLD);
}
