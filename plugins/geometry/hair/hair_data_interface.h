// The hair extension "EXT_MAYA_HAIR_DATA" that hair shade data answers: hair values and the
// strand direction at a hit.
#pragma once

#include "facet_ids.h"
#include "plugin_base.h"

namespace LumoUtils {

// The caller's hair record; getHairTangent writes only the tangent.
struct HairDataRecord {
    Point3 tangent;
    Point3 valueA, valueB, valueC;
};

class LumoMayaHairDataInterface : public PluginInterface {
  public:
    int getInterfaceID() override { return kLumoMayaHairDataID; }
    const char* getInterfaceName() override { return kLumoMayaHairDataName; }
    virtual Point3 getHairValueA(LumoContext& ctx) = 0;
    virtual Point3 getHairValueB(LumoContext& ctx) = 0;
    virtual Point3 getHairValueC(LumoContext& ctx) = 0;
    // The hair direction at the hit into record.tangent; the other members stay as they are.
    virtual void getHairTangent(LumoContext& ctx, HairDataRecord& record) = 0;
};

}  // namespace LumoUtils
