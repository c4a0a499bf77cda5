// The points of the camera's depth-of-field display for one film point.
#pragma once

#include <host/point3.h>

class Mesh;

struct DofPoints {
    Point3 nearPoint, farPoint, focusPoint;
};

// The near and far clipping planes' points for one film point.
struct ClipPoints {
    Point3 nearPoint, farPoint;
};

// The camera's icon: built once, by the first camera, and kept while the deliverable is loaded.
const Mesh& cameraIcon();
