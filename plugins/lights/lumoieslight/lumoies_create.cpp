// Creating the IES light by mouse, through its class's create mode or the host's default
// creation.
#include <light_create.h>

#include "lumoies.h"

namespace LumoUtils {

namespace {

class LumoIESCreateMode : public LightCreateMode {
  public:
    LumoIESCreateMode() : LightCreateMode(116608, "Create Lumo IES light") {}

  protected:
    GenLight* newLight() override { return static_cast<LumoIES*>(GetLumoIESDesc()->Create(FALSE)); }
    bool wantsTarget(GenLight* light) override {
        return static_cast<LumoIES*>(light)->pblock->GetInt(ies_targeted, 0) != 0;
    }
};

LumoIESCreateMode& createMode() {
    static LumoIESCreateMode mode;
    return mode;
}

}  // namespace

int beginIESCreation(Interface* ip) {
    ip->PushCommandMode(&createMode());
    return TRUE;
}

int endIESCreation(Interface* ip) {
    ip->DeleteMode(&createMode());
    return TRUE;
}

CreateMouseCallBack* LumoIES::GetCreateMouseCallBack() {
    static LightCreateCallBack callback;
    callback.object = this;
    return &callback;
}

}  // namespace LumoUtils
