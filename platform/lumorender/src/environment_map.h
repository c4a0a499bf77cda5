// What rays that leave the scene see when the scene's environment map is in use: the map,
// brought up to date for the frame on the host's thread, evaluated with each ray's context
// (its direction is the view, its thread and flags are the ray's) from every render thread.
#pragma once

#include "host/interface.h"
#include "host/texmap.h"
#include "lumocore/shading.h"

namespace LumoUtils {

class EnvironmentMapShader : public EnvironmentShader {
  public:
    // The scene's environment map when its use flag is on; null otherwise.
    static Texmap* sceneMap(Interface* ip);
    // Updates the maps for time t; the shader then looks them up: `giMap`, when set, for
    // indirect-light rays, `map` for every other ray.
    void begin(Texmap* map, Texmap* giMap, TimeValue t);
    Color lookup(LumoContext& ctx) override;

  private:
    Texmap* map_ = nullptr;
    Texmap* giMap_ = nullptr;
};

}  // namespace LumoUtils
