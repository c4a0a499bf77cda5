// The renderer's settings interface, which the current renderer answers by its two-part id:
// its unit switches as lights and maps read them (the older conversion of spectra to colours,
// off by default; physical values through the exposure's physical scale, on by default).
#pragma once

#include "host/ref.h"

namespace LumoUtils {

constexpr Interface_ID LUMO_RENDER_SETTINGS_INTERFACE(0x08c17f84, 0x1747358c);

class LumoRenderSettingsInterface : public BaseInterface {
  public:
    Interface_ID GetID() override { return LUMO_RENDER_SETTINGS_INTERFACE; }
    virtual bool getLegacyUnits() = 0;
    virtual bool getPhysicalUnits() = 0;
};

}  // namespace LumoUtils
