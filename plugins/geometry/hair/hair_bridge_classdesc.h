// The class descriptors of the hair bridges' classes and their one parameter block.
#pragma once

#include <plugin_entry.h>

#include <host.h>

#include "hair_bridge_mod.h"

namespace LumoUtils {

template <class T>
class HairBridgeClassDesc : public ClassDesc2 {
  public:
    HairBridgeClassDesc(const char* name, SClass_ID superClass, Class_ID id, int isPublic)
        : name_(name), superClass_(superClass), id_(id), public_(isPublic) {}
    int IsPublic() override { return public_; }
    Animatable* Create(BOOL) override { return new T; }
    const char* ClassName() override { return name_; }
    SClass_ID SuperClassID() override { return superClass_; }
    Class_ID ClassID() override { return id_; }
    const char* Category() override { return ""; }
    BOOL OkToCreate(Interface*) override { return 1; }
    DWORD InitialRollupPageState() override { return 0x7fffffff; }
    const char* InternalName() override { return name_; }
    HINSTANCE HInstance() override { return hInstance; }

  private:
    const char* name_;
    SClass_ID superClass_;
    Class_ID id_;
    int public_;
};

}  // namespace LumoUtils

// Block 0 of both deliverables, under their own names: generate_w_coord (off), a check box
// with control id 100 on the rollout the modifier generates; auto-constructed.
#define hairBridgeParams(internalName, cd)                                                  \
    ParamBlockDesc2(                                                                        \
        0, internalName, 0, cd, P_AUTO_CONSTRUCT, 0,                                        \
        {Param(LumoUtils::hairbridge_generate_w_coord, "generate_w_coord", TYPE_BOOL, 0, 0) \
             .def(0)                                                                        \
             .checkBox(LumoUtils::kHairBridgeCheckBoxID)})
