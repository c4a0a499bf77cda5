#include "lumocore/camera.h"

#include <cmath>

namespace LumoUtils {

PinholeCamera::PinholeCamera(const Matrix3& cameraToWorld, float horizontalFov, int width,
                             int height)
    : cameraToWorld_(cameraToWorld),
      width_(width > 0 ? width : 1),
      height_(height > 0 ? height : 1) {
    float fov = std::isfinite(horizontalFov) && horizontalFov > 1e-4f && horizontalFov < 3.14f
                    ? horizontalFov
                    : 0.785398f;
    scale_ = std::tan(fov * 0.5f) / (0.5f * float(width_));
}

bool PinholeCamera::generateRay(const CameraSample& s, RayRecord& ray) const {
    float x = (s.imageX - 0.5f * float(width_)) * scale_;
    float y = (0.5f * float(height_) - s.imageY) * scale_;
    Point3 dir = cameraToWorld_.VectorTransform(Point3(x, y, -1.0f)).Normalize();
    Point3 org = cameraToWorld_.GetTrans();
    ray = RayRecord();
    ray.origin[0] = org.x;
    ray.origin[1] = org.y;
    ray.origin[2] = org.z;
    ray.dir[0] = dir.x;
    ray.dir[1] = dir.y;
    ray.dir[2] = dir.z;
    ray.time = s.time;
    return dir.LengthSquared() > 0;
}

}  // namespace LumoUtils
