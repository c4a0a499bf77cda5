/*
 * Registers each descriptor as its own renderer-compatibility interface for its whole lifetime,
 * and creates objects through the factory in its info.
 */
#include "skeleton_classdesc.h"

#include <plugin_entry.h>

namespace LumoUtils {

SkeletonClassDesc::SkeletonClassDesc(const SkeletonClassInfo& info) : info_(info) {
    LoadDescriptor(IMTLRENDER_COMPATIBILITY_MTLBASE_INTERFACEID, "IMtlRender_Compability_MtlBase",
                   0, this, this);
}

SkeletonClassDesc::~SkeletonClassDesc() {
    UnloadDescriptor(this);
}

Animatable* SkeletonClassDesc::Create(BOOL) {
    // Null when the info carries no factory.
    return info_.create ? info_.create() : nullptr;
}

HINSTANCE SkeletonClassDesc::HInstance() {
    return hInstance;
}

}  // namespace LumoUtils
