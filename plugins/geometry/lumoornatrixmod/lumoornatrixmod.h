// The Ornatrix bridge: the modifier that goes on an Ornatrix hair object, and the geometry
// object its pre-render handler puts on a helper node above the hair node.
#pragma once

#include "hair_bridge_geom.h"
#include "hair_bridge_mod.h"

namespace LumoUtils {

constexpr Class_ID LUMOORNATRIXMOD_CLASS_ID(0x5a683bac, 0x69585e1e);
constexpr Class_ID LUMOORNATRIXGEOM_CLASS_ID(0x1ad95d8a, 0x39b46c74);

ClassDesc2* GetLumoOrnatrixModDesc();
ClassDesc2* GetLumoOrnatrixGeomDesc();

class LumoOrnatrixMod : public HairBridgeModifier {
  public:
    LumoOrnatrixMod() : HairBridgeModifier(GetLumoOrnatrixModDesc()) {}
    Class_ID InputType() override;

  protected:
    void beforeRender() override;
    void afterRender() override;
    void insertHelpers(INode* carrier, Interface* ip) override;
    void removeHelpers(Interface* ip) override;
};

class LumoOrnatrixGeom : public HairBridgeGeom {
  public:
    LumoOrnatrixGeom() : HairBridgeGeom(GetLumoOrnatrixGeomDesc()) {}
    void GetClassName(MSTR& name) override { name = "LumoOrnatrixGeometry"; }
    void InitNodeName(MSTR& name) override { name = "LumoOrnatrix"; }
    bool readHair(LumoRenderInstance& instance, Object* evaluated, HairBuffer& out, TimeValue t,
                  const Matrix3& tm) override;
};

}  // namespace LumoUtils
