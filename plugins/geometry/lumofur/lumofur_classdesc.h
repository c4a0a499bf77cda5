// The fur's class descriptor: what the host asks to create, name and classify the fur.
#pragma once

#include <host.h>

constexpr Class_ID LUMOFUR_CLASS_ID(0x527763c6, 0x26b35193);

class LumoFurClassDesc : public ClassDesc2 {
  public:
    int IsPublic() override { return 1; }
    Animatable* Create(BOOL loading = FALSE) override;
    int BeginCreate(Interface* ip) override;
    int EndCreate(Interface* ip) override;
    const char* ClassName() override { return "LumoFur"; }
    SClass_ID SuperClassID() override { return GEOMOBJECT_CLASS_ID; }
    Class_ID ClassID() override { return LUMOFUR_CLASS_ID; }
    const char* Category() override { return "Lumo"; }
    // Fur grows on exactly one selected geometric object that is not fur itself.
    BOOL OkToCreate(Interface* ip) override;
    DWORD InitialRollupPageState() override { return 0x7fffffff; }
    const char* InternalName() override { return "LumoFur"; }
    HINSTANCE HInstance() override;
};

ClassDesc2* GetLumoFurDesc();
