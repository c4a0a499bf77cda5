// What a material or map class tells the material browser about its renderer: whether it is
// shown for a renderer, and the browser icons it has.
#pragma once

#include "host/classdesc.h"

constexpr Interface_ID IMTLRENDER_COMPATIBILITY_MTLBASE_INTERFACEID(0x5537445b, 0x70a97e02);

class IMtlRender_Compatibility_MtlBase {
  public:
    virtual ~IMtlRender_Compatibility_MtlBase();
    // Whether the class is offered while the renderer of descriptor `rendererDesc` is current.
    virtual bool IsCompatibleWithRenderer(ClassDesc& rendererDesc) = 0;
};

// Registers `compat` as the compatibility interface of class `cd` under `name` (the host's
// interface-descriptor load); a later registration for the same class replaces it.
void LoadDescriptor(Interface_ID id, const char* name, int flags, ClassDesc* cd,
                    IMtlRender_Compatibility_MtlBase* compat);
// The compatibility interface registered for `cd`, or null.
IMtlRender_Compatibility_MtlBase* GetMtlRenderCompatibility(ClassDesc* cd);
// Drops what was registered for `cd` (its descriptor is going away).
void UnloadDescriptor(ClassDesc* cd);
