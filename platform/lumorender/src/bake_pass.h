// The bake: the lighting that reaches the selected nodes' surfaces, sampled once per texel of
// their map-1 layout and written into their bake elements. A texel stands for the surface
// point whose map-1 coordinates are its centre and holds what a white diffuse surface there,
// facing the mesh's vertex normal, reflects: the direct light times the cosine as the light
// loop computes it, and with indirect light the cosine-weighted mean of the light arriving
// over its hemisphere.
#pragma once

#include <string>
#include <vector>

#include "host/interface.h"
#include "host/mesh.h"

namespace LumoUtils {

class LumoCore;

// A point of the surface that a texel stands for, in world space.
struct BakeTexel {
    Point3 point, normal;
    bool covered = false;  // a face's map-1 triangle holds the texel's centre
};

// The texels of a width x height bake of `mesh` placed by objToWorld, row by row from the top
// (v = 1) down. Where two faces' map-1 triangles hold a centre (on a shared edge) the first
// face answers; where none does the texel is not covered.
std::vector<BakeTexel> bakeTexels(const Mesh& mesh, const Matrix3& objToWorld, int width,
                                  int height);

struct BakeSettings {
    int width = 0, height = 0;
    // Rays per texel for its indirect light; 0: none (the total is the direct light).
    int giSamples = 0;
    TimeValue time = 0;
};

// Bakes every selected node of `ip` whose bake is enabled into its lighting bake elements,
// through the compiled scene of `core` (whose shader knows the lights). Nodes without a mesh
// or a map-1 channel are logged and skipped. Answers the number of nodes baked.
int bakeSelectedNodes(Interface* ip, LumoCore& core, const BakeSettings& settings);

}  // namespace LumoUtils
