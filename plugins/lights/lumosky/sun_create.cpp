// Making suns by clicks: the lights' create mode, always with a target (the first click
// places the sun and its target, dragging moves the target, the second click keeps them);
// a sun made offers a sky that follows it. The plain create callback serves the host's default
// creation, where one click makes a sun.
#include <host/inode.h>
#include <light_create.h>

#include "lumo_sun.h"
#include "sky_offer.h"

namespace LumoUtils {

namespace {

class SunCreateMode : public LightCreateMode {
  public:
    SunCreateMode() : LightCreateMode(116608, "Create LumoSun") {}

  protected:
    GenLight* newLight() override { return new LumoSun; }
    bool wantsTarget(GenLight*) override { return true; }
    void placed(INode* light) override {
        Interface* ip = GetCOREInterface();
        ip->SelectNode(light, 1);
        ip->RedrawViews(ip->GetTime());
        offerSkyForSun(ip);
    }
};

SunCreateMode& createMode() {
    static SunCreateMode mode;
    return mode;
}

}  // namespace

int beginSunCreation(Interface* ip) {
    ip->PushCommandMode(&createMode());
    return TRUE;
}

int endSunCreation(Interface* ip) {
    ip->DeleteMode(&createMode());
    return TRUE;
}

CreateMouseCallBack* LumoSun::GetCreateMouseCallBack() {
    static LightCreateCallBack callback;
    callback.object = this;
    return &callback;
}

}  // namespace LumoUtils
