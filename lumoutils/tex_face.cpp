#include "tex_face.h"

#include "split_bounds.h"

namespace LumoUtils {

void TexFace::getSplitBounds(int axis, float p, FaceBox& lower, FaceBox& upper) const {
    const Point3 c[3] = {p0, p0 + e1, p0 + e2};
    // The edges as the face stores them, not differences of the rebuilt corners.
    const Point3 edges[3] = {e1, e2 - e1, -e2};
    splitTriangleBounds(c, axis, p, lower, upper, [&](int i, int) {
        const Point3& edge = edges[i];
        double t = -double(c[i][axis] - p) / double(edge[axis]);
        return Point3(float(c[i].x + t * edge.x), float(c[i].y + t * edge.y),
                      float(c[i].z + t * edge.z));
    });
}

}  // namespace LumoUtils
