/*
 * Describes the target camera class and converts its field of view, stored in degrees in the
 * parameter block, to and from the radians that callers use.
 */
#include "host/camera.h"

#include <numbers>

namespace {

constexpr float kDegrees = 180.0f / std::numbers::pi_v<float>;

ParamBlockDesc2 cameraParams(
    0, "CameraParams", 0, GetTargetCameraDesc(), P_AUTO_CONSTRUCT, 0,
    {
        Param(camera_fov, "fov", TYPE_FLOAT, P_ANIMATABLE, 0).def(45.0).range(0.1, 175),
    });

}  // namespace

// The static inside the function is built on first use, so the parameter description above can ask
// for it during static initialisation.
ClassDesc2* GetTargetCameraDesc() {
    static host::BuiltinClassDesc desc("TargetCamera", CAMERA_CLASS_ID, targetCameraClassID,
                                       "Cameras", []() -> Animatable* { return new TargetCamera; });
    return &desc;
}

TargetCamera::TargetCamera() : BlockOwner(GetTargetCameraDesc()) {}

// Without a block the result is 45 degrees, about 0.785 radians, valid forever. A caller's
// interval is narrowed, never widened.
float TargetCamera::GetFOV(TimeValue t, Interval* valid) {
    float degrees = 45;
    Interval v = FOREVER;
    if (pblock_)
        pblock_->GetValue(camera_fov, t, degrees, v);
    if (valid)
        *valid &= v;
    return degrees / kDegrees;
}

void TargetCamera::SetFOV(TimeValue t, float radians) {
    if (pblock_)
        pblock_->SetValue(camera_fov, t, radians * kDegrees);
}
