// What the renderer knows of the scene node behind a hit: its render id, its object
// (G-buffer) id and where its object space lies in render space. The renderer's geometry
// layer keeps one record per node for the frame.
#pragma once

#include "host/matrix3.h"

class INode;

namespace LumoUtils {

struct RenderNodeInfo {
    INode* node = nullptr;
    int renderID = -1;
    int gbufferID = 0;
    Matrix3 objectToWorld;  // render space is world space
    Matrix3 worldToObject;
};

}  // namespace LumoUtils
