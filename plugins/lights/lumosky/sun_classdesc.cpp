// The sun's class: public under "Lumo", made by its own create mode, and a sun to the host's
// daylight system (the natural-light class interface).
#include <host/natural_light.h>
#include <plugin_entry.h>

#include "lumo_sun.h"

namespace LumoUtils {

int beginSunCreation(Interface* ip);
int endSunCreation(Interface* ip);

namespace {

class LumoSunClassDesc : public ClassDesc2 {
  public:
    int IsPublic() override { return 1; }
    Animatable* Create(BOOL) override { return new LumoSun; }
    int BeginCreate(Interface* ip) override { return beginSunCreation(ip); }
    int EndCreate(Interface* ip) override { return endSunCreation(ip); }
    const char* ClassName() override { return "LumoSun"; }
    const char* InternalName() override { return "LumoSun"; }
    SClass_ID SuperClassID() override { return LIGHT_CLASS_ID; }
    Class_ID ClassID() override { return LUMOSUN_CLASS_ID; }
    const char* Category() override { return "Lumo"; }
    HINSTANCE HInstance() override { return hInstance; }
    BaseInterface* GetInterface(Interface_ID id) override {
        if (id == NATURAL_LIGHT_CLASS_INTERFACE_ID)
            return &naturalLight_;
        return ClassDesc2::GetInterface(id);
    }

  private:
    NaturalLightClassBaseImp naturalLight_{this, true, false};
};

}  // namespace

ClassDesc2* GetLumoSunDesc() {
    static LumoSunClassDesc desc;
    return &desc;
}

}  // namespace LumoUtils
