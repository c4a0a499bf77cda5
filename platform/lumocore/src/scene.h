// The frame's geometry collection: the tracer's triangles, the boxed top-level primitives and
// the few primitives without a box, which every ray tests.
#pragma once

#include <vector>

#include "primitive_set.h"
#include "triangle_set.h"

namespace LumoUtils {

class Scene {
  public:
    TriangleSet triangles;
    PrimitiveSet primitives;
    std::vector<PrimItem> unbounded;
    bool compiled = false;

    void clear() {
        triangles.clear();
        primitives.clear();
        unbounded.clear();
        compiled = false;
    }
};

}  // namespace LumoUtils
