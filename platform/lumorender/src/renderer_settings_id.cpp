#include "lumorender/renderer.h"

namespace LumoUtils {

namespace {

// What the settings interface is so far: its identity, which is what plug-ins check.
class RendererSettingsInterface : public BaseInterface {
  public:
    Interface_ID GetID() override { return LUMO_RENDERER_SETTINGS_INTERFACE; }
};

}  // namespace

BaseInterface* LumoRenderer::GetInterface(Interface_ID id) {
    static RendererSettingsInterface settings;
    if (id == LUMO_RENDERER_SETTINGS_INTERFACE)
        return &settings;
    return Renderer::GetInterface(id);
}

}  // namespace LumoUtils
