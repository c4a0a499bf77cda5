// The Hair Farm bridge: the modifier that goes on a Hair Farm object, and the geometry objects
// its pre-render handler puts on helper nodes under the hair node, one per hair object.
#pragma once

#include <vector>

#include "hair_bridge_geom.h"
#include "hair_bridge_mod.h"

namespace LumoUtils {

constexpr Class_ID LUMOHAIRFARMMOD_CLASS_ID(0x4c0905af, 0x688b5af8);
constexpr Class_ID LUMOHAIRFARMGEOM_CLASS_ID(0x0aa12182, 0x108e2990);

ClassDesc2* GetLumoHairFarmModDesc();
ClassDesc2* GetLumoHairFarmGeomDesc();

class LumoHairFarmMod : public HairBridgeModifier {
  public:
    LumoHairFarmMod() : HairBridgeModifier(GetLumoHairFarmModDesc()) {}
    Class_ID InputType() override { return defObjectClassID; }

    std::vector<INode*> helperNodes;  // one per hair object, made by the last pre-render
    int helperCount = 0;

  protected:
    void insertHelpers(INode* carrier, Interface* ip) override;
    void removeHelpers(Interface* ip) override;
};

class LumoHairFarmGeom : public HairBridgeGeom {
  public:
    LumoHairFarmGeom() : HairBridgeGeom(GetLumoHairFarmGeomDesc()) {}
    void GetClassName(MSTR& name) override { name = "LumoHairFarmGeometry"; }
    void InitNodeName(MSTR& name) override { name = "LumoHairFarm"; }
    bool readHair(LumoRenderInstance& instance, Object* evaluated, HairBuffer& out, TimeValue t,
                  const Matrix3& tm) override;
    bool logsReadFailures() const override { return false; }
    bool freesPrimitiveAtFrameEnd() const override { return true; }
    bool takesSecondTransform() const override { return true; }
    bool uvwPerChannel() const override { return true; }
};

}  // namespace LumoUtils
