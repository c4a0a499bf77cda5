// The renderer's settings interface, which the current renderer answers by its two-part id:
// two switches that lights read before they compute their state (off and on by default).
#pragma once

#include "host/ref.h"

namespace LumoUtils {

constexpr Interface_ID LUMO_RENDER_SETTINGS_INTERFACE(0x08c17f84, 0x1747358c);

class LumoRenderSettingsInterface : public BaseInterface {
  public:
    Interface_ID GetID() override { return LUMO_RENDER_SETTINGS_INTERFACE; }
    virtual bool getFirstSwitch() { return first_; }
    virtual bool getSecondSwitch() { return second_; }
    void setSwitches(bool first, bool second) {
        first_ = first;
        second_ = second;
    }

  private:
    bool first_ = false;
    bool second_ = true;
};

}  // namespace LumoUtils
