// The LumoSSS2 render element: one colour channel (alias 133) that the Fast SSS 2 BSDF adds
// its subsurface light to during shading. It installs no hook of its own.
#pragma once

#include "lumo_render_element.h"
#include "lumofastsss2_params.h"

namespace LumoUtils {

ClassDesc2* GetFastSSS2ElementDesc();

class LumoFastSSS2Element : public LumoRenderElement {
  public:
    LumoFastSSS2Element();
    void DeleteThis() override { delete this; }
    int getAlias() override { return 133; }
};

}  // namespace LumoUtils
