// A point in window pixels.
#pragma once

struct IPoint2 {
    int x = 0, y = 0;
};
