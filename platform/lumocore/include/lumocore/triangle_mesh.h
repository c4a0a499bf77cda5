// A triangle mesh handed to the tracer in render space. The tracer copies what it needs.
#pragma once

#include <array>
#include <vector>

#include "host/point3.h"
#include "lumocore/node_info.h"

namespace LumoUtils {

class GeometryGenerator;

struct TriangleMesh {
    std::vector<Point3> vertices;
    std::vector<std::array<int, 3>> faces;
    std::vector<Point3> vertexNormals;   // optional, one per vertex, for smooth normals
    GeometryGenerator* owner = nullptr;  // answers the shading queries of a hit
    int firstId = -1;  // render id of face 0 (faces take firstId + index); -1 reserves them
    const RenderNodeInfo* nodeInfo = nullptr;  // the node the mesh renders, for its hits
    int materialID = 0;
};

// A UV sphere of radius r around c: a test and benchmark mesh with smooth normals.
TriangleMesh makeSphereMesh(const Point3& c, float r, int rings, int segments);

}  // namespace LumoUtils
