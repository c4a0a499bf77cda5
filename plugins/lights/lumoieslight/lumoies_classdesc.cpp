#include <lumorender/pb2_template.h>
#include <plugin_entry.h>

#include "lumoies.h"

namespace LumoUtils {

namespace {

class LumoIESClassDesc : public ClassDesc2 {
  public:
    int IsPublic() override { return 1; }
    Animatable* Create(BOOL loading) override {
        // The renderer plug-in sees the block descriptor once, before the first block is built.
        initPBlockDesc(lumoIESBlock());
        auto* light = new LumoIES;
        // A loaded light gets its proxy from the scene.
        if (!loading)
            light->syncProxyLight(true);
        return light;
    }
    const char* ClassName() override { return "LumoIES"; }
    const char* InternalName() override { return "LumoIES"; }
    SClass_ID SuperClassID() override { return LIGHT_CLASS_ID; }
    Class_ID ClassID() override { return kLumoIESClassID; }
    const char* Category() override { return "Lumo"; }
    HINSTANCE HInstance() override { return hInstance; }
    int BeginCreate(Interface* ip) override { return beginIESCreation(ip); }
    int EndCreate(Interface* ip) override { return endIESCreation(ip); }
};

}  // namespace

ClassDesc2* GetLumoIESDesc() {
    static LumoIESClassDesc desc;
    return &desc;
}

}  // namespace LumoUtils
