// Deterministic hair on a mesh for the outside stand-ins: strand i grows from a face and a
// point of it chosen by i alone, along the face normal with a slight bend, so two
// evaluations of the same mesh give the same hair.
#pragma once

#include <vector>

#include <host/mesh.h>
#include <host/time.h>

class INode;

namespace outside {

struct GrownStrand {
    Point3 root;     // object space of the mesh
    Point3 normal;   // unit
    Point3 tangent;  // unit, across the normal
    Point3 rootUVW;  // the mesh's channel 1 at the root (barycentric when it has none)
    int face = 0;
    std::vector<Point3> local;  // points in the strand frame (tangent, bitangent, normal)
};

// `points` per strand (at least 1); with `varied`, strand i has points + (i % 3) - 1 of them.
std::vector<GrownStrand> growStrands(const Mesh& mesh, int strands, int points, float length,
                                     bool varied);

// The mesh a node shows at t in its object space, or an empty one.
Mesh meshOfNode(INode* node, TimeValue t);

}  // namespace outside
