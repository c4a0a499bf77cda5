// A point in screen pixels: viewport picking and the colour picker's position use it.
#pragma once

struct IPoint2 {
    int x = 0, y = 0;
};

// A point in screen pixels with its depth, as the viewport's transforms give it.
struct IPoint3 {
    int x = 0, y = 0, z = 0;
};
