// The points of the camera's depth-of-field display for one film point.
#pragma once

#include <host/point3.h>

struct DofPoints {
    Point3 nearPoint, farPoint, focusPoint;
};

// The near and far clipping planes' points for one film point.
struct ClipPoints {
    Point3 nearPoint, farPoint;
};
