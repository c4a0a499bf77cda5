// The renderer's material interface. A material that shades for the renderer answers
// GetInterface(LUMO_RENDER_MTL_INTERFACE) with it; the renderer asks it for a BSDF per shading
// point (newBSDF) and hands the BSDF back on the same thread (deleteBSDF).
#pragma once

#include "host/shade_context.h"
#include "host/time.h"
#include "lumocore/bsdf.h"

class Mtl;

namespace LumoUtils {

class LumoCore;

constexpr unsigned long LUMO_RENDER_MTL_INTERFACE = 0x13072005;

class LumoRenderMtl {
  public:
    virtual ~LumoRenderMtl() = default;
    virtual void renderBegin(TimeValue t, LumoCore* core) = 0;
    virtual void renderEnd(LumoCore* core) = 0;
    virtual void frameBegin(TimeValue, LumoCore*) {}
    virtual void frameEnd(LumoCore*) {}
    // The BSDF of the context's shading point, or null when none can be handed out (no render
    // running). `anySide` asks for a BSDF that answers on both sides.
    virtual BSDFSampler* newBSDF(LumoContext& ctx, bool anySide) = 0;
    virtual void deleteBSDF(LumoContext& ctx, BSDFSampler* bsdf) = 0;
    virtual void addRenderChannel(int) {}
    virtual int reservedQuery() { return 0; }

    // Host-side shading through the renderer: with the renderer's own context, the light loop
    // over this material's BSDF and its forward trace into sc.out; black elsewhere.
    void shade(ShadeContext& sc);
};

// The renderer material of a host material: its own when it answers the interface, the
// renderer's built-in one for the host's standard material, else null.
LumoRenderMtl* getLumoRenderMtl(Mtl* mtl);

}  // namespace LumoUtils
