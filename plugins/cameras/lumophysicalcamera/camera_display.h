// The points of the camera's depth-of-field display for one film point.
#pragma once

#include <host/point3.h>

struct DofPoints {
    Point3 nearPoint, farPoint, focusPoint;
};
