/*
 * Turns raster positions into world-space pinhole rays, one at a time or into the per-component
 * arrays of a bundle. The pinhole builds each ray and its derivatives with ray(). Its bundle call
 * passes the camera itself to screenRaysIntoBundle, which calls getScreenRay back through the
 * LumoCamera interface for each sample. Another camera can therefore fill bundles from its
 * single-ray method alone.
 */
#include "lumocore/camera.h"

#include <cmath>

namespace LumoUtils {

CorePinholeCamera::CorePinholeCamera(const Matrix3& cameraToWorld, float horizontalFov, int width,
                                     int height)
    : cameraToWorld_(cameraToWorld),
      width_(width > 0 ? width : 1),
      height_(height > 0 ? height : 1) {
    // A NaN, infinite, near-zero or near-pi angle becomes pi/4, since the tangent below runs away
    // as the angle nears pi.
    float fov = std::isfinite(horizontalFov) && horizontalFov > 1e-4f && horizontalFov < 3.14f
                    ? horizontalFov
                    : 0.785398f;
    // Width of one pixel on the plane at distance 1: for 0.9 rad and 32 pixels, tan(0.45) / 16 =
    // 0.0302. Both axes use it, so pixels stay square.
    scale_ = std::tan(fov * 0.5f) / (0.5f * float(width_));
}

bool CorePinholeCamera::ray(float px, float py, float time, RayRecord& ray) const {
    float x = (px - 0.5f * float(width_)) * scale_;
    // Raster y grows downwards and camera y upwards, hence the flip.
    float y = (0.5f * float(height_) - py) * scale_;
    Point3 dir = cameraToWorld_.VectorTransform(Point3(x, y, -1.0f)).Normalize();
    Point3 org = cameraToWorld_.GetTrans();
    ray = RayRecord();
    ray.origin[0] = org.x;
    ray.origin[1] = org.y;
    ray.origin[2] = org.z;
    ray.dir[0] = dir.x;
    ray.dir[1] = dir.y;
    ray.dir[2] = dir.z;
    ray.time = time;
    // Also false for a NaN direction.
    return dir.LengthSquared() > 0;
}

int CorePinholeCamera::getScreenRay(double x, double y, double time, float, float, RayRecord& out,
                                    double*, double*, float derivatives[12], float*) {
    float px = float(x), py = float(y);
    if (!ray(px, py, float(time), out))
        return 0;
    if (!derivatives)
        return 1;
    RayRecord rx, ry;
    // One-pixel forward differences; if either neighbour fails, all twelve become zero but the ray
    // still counts.
    bool both = ray(px + 1, py, float(time), rx) && ray(px, py + 1, float(time), ry);
    for (int a = 0; a < 3; ++a) {
        derivatives[a] = both ? float(rx.origin[a] - out.origin[a]) : 0.0f;
        derivatives[3 + a] = both ? float(ry.origin[a] - out.origin[a]) : 0.0f;
        derivatives[6 + a] = both ? rx.dir[a] - out.dir[a] : 0.0f;
        derivatives[9 + a] = both ? ry.dir[a] - out.dir[a] : 0.0f;
    }
    return 1;
}

int CorePinholeCamera::getScreenRayBundle(CameraRayBundle& b, const double x[], const double y[],
                                          const float u[], const float v[]) {
    return screenRaysIntoBundle(*this, b, x, y, u, v);
}

int screenRaysIntoBundle(LumoCamera& camera, CameraRayBundle& b, const double x[], const double y[],
                         const float u[], const float v[]) {
    int all = 1;
    for (int i = 0; i < b.count; ++i) {
        RayRecord r;
        // Set before the call because a camera may leave these alone, as the pinhole does.
        double nearT = 0, farT = kUnclippedFar;
        float d[12], c[3] = {1, 1, 1};
        if (!camera.getScreenRay(x[i], y[i], b.time[i], u[i], v[i], r, &nearT, &farT, d, c)) {
            // Origin, direction and derivatives of a failed lane keep their old contents, so test
            // for this marker first.
            b.nearT[i] = b.farT[i] = kFailedCameraRay;
            b.colour[0][i] = b.colour[1][i] = b.colour[2][i] = 0;
            all = 0;
            continue;
        }
        for (int a = 0; a < 3; ++a) {
            b.origin[a][i] = r.origin[a];
            b.dir[a][i] = r.dir[a];
            b.colour[a][i] = c[a];
        }
        for (int k = 0; k < 12; ++k)
            b.derivatives[k][i] = d[k];
        b.nearT[i] = nearT;
        b.farT[i] = farT;
    }
    return all;
}

}  // namespace LumoUtils
