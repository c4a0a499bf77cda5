// The meshes of the host's basic primitives, each with texture coordinates on channel 1.
#pragma once

#include "host/mesh.h"

// A UV sphere around the origin: `segments` around the equator, segments / 2 rows.
void BuildSphereMesh(Mesh& mesh, float radius, int segments);
// A box standing on the xy plane, centred on the z axis, as the host's box primitive.
void BuildBoxMesh(Mesh& mesh, float length, float width, float height);
// A plane in xy centred on the origin, cut into lengthSegs x widthSegs quads (two faces each).
void BuildPlaneMesh(Mesh& mesh, float length, float width, int lengthSegs, int widthSegs);
