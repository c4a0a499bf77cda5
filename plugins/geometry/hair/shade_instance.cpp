/*
 * Answers two facet ids with the instance itself and passes other ids to the list in PluginBase.
 */
#include "shade_instance.h"

namespace LumoUtils {

PluginInterface* ShadeInstance::getInterface(int id) {
    if (id == kDefaultLumoShadeInstanceID)
        return static_cast<DefaultLumoShadeInstance*>(this);
    if (id == kObjectShadeInstanceID)
        return static_cast<ObjectShadeInstance*>(this);
    return PluginBase::getInterface(id);
}

}  // namespace LumoUtils
