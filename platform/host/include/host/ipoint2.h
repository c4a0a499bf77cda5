// A point in screen pixels: viewport picking and the colour picker's position use it.
#pragma once

struct IPoint2 {
    int x = 0, y = 0;
};
