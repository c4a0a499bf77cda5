#include "host_material.h"

#include <cmath>
#include <map>
#include <memory>
#include <mutex>

#include "host/stdmat.h"
#include "lumocore/context.h"
#include "lumocore/core.h"
#include "lumocore/shade_interfaces.h"

namespace LumoUtils {

namespace {

constexpr int kStackDepth = 16;

std::mutex registryMutex;
std::map<Mtl*, std::unique_ptr<HostMaterial>>& registry() {
    static std::map<Mtl*, std::unique_ptr<HostMaterial>> materials;
    return materials;
}

}  // namespace

void HostMaterial::renderBegin(TimeValue t, LumoCore* core) {
    Interval valid = FOREVER;
    mtl_->Update(t, valid);
    diffuse_ = mtl_->GetDiffuse();
    map_ = bump_ = nullptr;
    bumpAmount_ = 1;
    auto* std = dynamic_cast<StdMat*>(mtl_);
    standard_ = std != nullptr;
    if (std) {
        map_ = std->GetDiffuseMap();
        bump_ = std->GetBumpMap();
        bumpAmount_ = std->GetBumpAmount();
    }
    int threads = core ? std::max(1, core->getNumThreads()) : 1;
    stacks_.assign(std::size_t(threads), ThreadStack());
    for (ThreadStack& s : stacks_)
        s.items.resize(kStackDepth);
}

void HostMaterial::renderEnd(LumoCore*) {
    stacks_.clear();
}

void HostMaterial::shadeSelf(LumoContext& ctx) {
    ctx.out.Reset();
    // The face's sub-material index; the context's material id is the material's effects id.
    ctx.mtlNum = ctx.shadeData ? ctx.shadeData->getMtlID(ctx) : 0;
    mtl_->Shade(ctx);
    ctx.resultColor = ctx.out.c;
    ctx.resultTransparency = ctx.out.t;
}

namespace {

// The shading normal moved by a bump map's perturbation; unchanged when the sum vanishes or is
// not finite (a map answering -N, a degenerate frame).
Point3 bumped(const Point3& normal, const Point3& perturbation, float amount) {
    Point3 n = normal.Normalize() + perturbation * amount;
    float l = n.Length();
    return std::isfinite(l) && l > 1e-6f ? n / l : normal;
}

}  // namespace

BSDFSampler* HostMaterial::newBSDF(LumoContext& ctx, bool) {
    if (!standard_)
        return nullptr;
    if (ctx.threadIndex < 0 || ctx.threadIndex >= int(stacks_.size()))
        return nullptr;
    ThreadStack& s = stacks_[std::size_t(ctx.threadIndex)];
    if (s.used >= int(s.items.size()))
        return nullptr;
    LambertBSDF& b = s.items[std::size_t(s.used++)];
    b.color = diffuse_;
    // Maps that choose by the face's sub-material read it from the context.
    ctx.mtlNum = ctx.shadeData ? ctx.shadeData->getMtlID(ctx) : 0;
    if (map_) {
        AColor c = map_->EvalColor(ctx);
        b.color = Color(c.r, c.g, c.b);
    }
    // Lights read the context's normal too, so the bumped one replaces it for this hit.
    if (bump_ && bumpAmount_ != 0)
        ctx.SetNormal(bumped(ctx.shadingNormal, bump_->EvalNormalPerturb(ctx), bumpAmount_));
    b.normal = ctx.shadingNormal;
    b.transparency = Color();
    return &b;
}

void HostMaterial::deleteBSDF(LumoContext& ctx, BSDFSampler* bsdf) {
    if (!bsdf || ctx.threadIndex < 0 || ctx.threadIndex >= int(stacks_.size()))
        return;
    ThreadStack& s = stacks_[std::size_t(ctx.threadIndex)];
    if (s.used > 0 && bsdf == &s.items[std::size_t(s.used - 1)])
        --s.used;
}

LumoRenderMtl* hostMaterialFor(Mtl* mtl) {
    if (!mtl)
        return nullptr;
    std::lock_guard<std::mutex> lock(registryMutex);
    auto& slot = registry()[mtl];
    if (!slot)
        slot = std::make_unique<HostMaterial>(mtl);
    return slot.get();
}

void forgetHostMaterials() {
    std::lock_guard<std::mutex> lock(registryMutex);
    registry().clear();
}

LumoRenderMtl* getLumoRenderMtl(Mtl* mtl) {
    if (!mtl)
        return nullptr;
    if (void* own = mtl->GetInterface(LUMO_RENDER_MTL_INTERFACE))
        return static_cast<LumoRenderMtl*>(own);
    return hostMaterialFor(mtl);
}

}  // namespace LumoUtils
