// What the renderer knows of the scene node behind a hit: its render id and its object
// (G-buffer) id. The renderer's geometry layer keeps one record per node for the frame.
#pragma once

namespace LumoUtils {

struct RenderNodeInfo {
    int renderID = -1;
    int gbufferID = 0;
};

}  // namespace LumoUtils
