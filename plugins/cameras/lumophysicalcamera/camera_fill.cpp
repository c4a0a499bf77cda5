// The camera record from the block: film and lens in scene units, focus, aperture, shift,
// exposure with white balance, shutter by camera type, aperture blades, lens file and texture.
#include <cmath>
#include <cstdio>
#include <cstring>

#include "lumo_camera.h"
#include "lumocore/core.h"
#include "lumocore/progress_log.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

}  // namespace

// Rebuilds the whole record for one time, so nothing from an earlier fill survives in it. The
// order matters: aperture and image distance need the focal length and focus, and the exposure at
// the end needs both E and the shutter length. A null renderer only silences the warnings.
void LumoCamera::fillCameraParams(double time, PhysicalCameraParams& out,
                                  LumoUtils::LumoCore* renderer, float focalOverride) {
    TimeValue t = TimeValue(time);
    IParamBlock2* pb = pblock;
    out = PhysicalCameraParams();
    float m = getMetersPerUnit();
    // Millimetres become scene units by way of metres: with 0.01 metres per unit, 36 mm of film is
    // 36 * 0.001 / 0.01 = 3.6 units.
    out.filmWidth = pb->GetFloat(pc_film_width, t) * 0.001f / m;
    // Zero means no override. An override is already in scene units, so here the millimetres are
    // derived from it rather than the reverse.
    if (focalOverride != 0) {
        out.focalLength = focalOverride;
        out.focalLengthMm = m * focalOverride / 0.001f;
    } else {
        out.focalLengthMm = pb->GetFloat(pc_focal_length, t);
        out.focalLength = out.focalLengthMm * 0.001f / m;
    }
    out.specifyFov = pb->GetInt(pc_specify_fov, t);
    out.fov = float(pb->GetFloat(pc_fov, t) * kPi / 180);
    out.zoom = pb->GetFloat(pc_zoom_factor, t);
    out.distortionAmount = pb->GetFloat(pc_distortion, t);
    out.dofDisplayThreshold = pb->GetFloat(pc_dof_display_thresh, t);
    out.distortionType = pb->GetInt(pc_distortion_type, t);
    out.fNumber = pb->GetFloat(pc_f_number, t);
    out.focusDistance =
        pb->GetInt(pc_specify_focus, t) ? pb->GetFloat(pc_focus_distance, t) : GetTDist(t);
    out.apertureDiameter = out.focalLength / out.fNumber;
    // The thin-lens equation solved for the image side: focus 200 and focal length 40 give 200 *
    // 40 / 160 = 50.
    out.imageDistance = out.focusDistance * out.focalLength / (out.focusDistance - out.focalLength);
    // Focused at the focal length the image lies at infinity: no ray leaves such a camera.
    if (!std::isfinite(out.imageDistance))
        out.imageDistance = 0;
    out.autoShift = pb->GetInt(pc_lens_shift_auto, t);
    out.lensShift = pb->GetFloat(pc_lens_shift, t);
    out.lensHorShift = pb->GetFloat(pc_lens_horShift, t);
    out.horizontalOffset = pb->GetFloat(pc_horizontal_offset, t);
    out.verticalOffset = pb->GetFloat(pc_vertical_offset, t);

    bool areaMode = false, physicalScaleMode = true;
    rendererExposureModes(areaMode, physicalScaleMode);
    double E;
    // Area mode takes the aperture area over the squared image distance. The other mode uses the
    // f-number corrected for close focus: focus 200, image distance 50 and f/8 give D = 4 and n =
    // 5 / 4 * 8 = 10.
    if (areaMode) {
        double r = out.apertureDiameter / 2;
        E = kPi * r * r / (double(out.imageDistance) * out.imageDistance);
    } else {
        double D = out.focusDistance / out.imageDistance;
        double n = ((1 + D) / D) * out.fNumber;
        E = 0.008333334f / (n * n);
        if (physicalScaleMode)
            E = E / kPi * physicalUnit(t);
    }
    // An image distance zeroed above gives infinity in area mode and NaN in the other; both become
    // no light.
    if (!std::isfinite(E))
        E = 0;

    out.vignettingAmount = pb->GetInt(pc_vignetting, t) ? pb->GetFloat(pc_vignetting_amount, t) : 0;
    out.shutterOffset = 0;
    out.blades = pb->GetInt(pc_use_blades, t) ? pb->GetInt(pc_blades_number, t) : 0;
    out.bladesRotation = float(pb->GetFloat(pc_blades_rotation, t) * kPi / 180);
    out.centerBias = pb->GetFloat(pc_center_bias, t);
    out.anisotropy = pb->GetFloat(pc_anisotropy, t);

    float fps = float(GetFrameRate());
    // The shutter length is counted in frames. At 25 fps a speed of 50 gives 25 / 50 = 0.5, an
    // angle of 180 also gives 0.5, and a latency of 0.04 s gives 0.04 * 25 + 1 = 2. A speed of
    // zero or less, or an unknown type, leaves the record's default length.
    switch (pb->GetInt(pc_type, t)) {
        case 0: {
            float speed = pb->GetFloat(pc_shutter_speed, t);
            if (speed > 0)
                out.shutterLength = fps / speed;
            else
                reportBadSetting(renderer, "shutter_speed");
            break;
        }
        case 1:
            out.shutterLength = pb->GetFloat(pc_shutter_angle, t) / 360;
            out.shutterOffset = pb->GetFloat(pc_shutter_offset, t) / 360;
            break;
        case 2:
            out.shutterLength = pb->GetFloat(pc_latency, t) * fps + 1;
            break;
        default:
            break;
    }

    if (pb->GetInt(pc_exposure, t)) {
        Color wb = pb->GetColor(pc_whiteBalance, t);
        // Dividing by the frame rate turns the shutter length from frames back into seconds.
        double K = pb->GetFloat(pc_ISO, t) * E * (out.shutterLength / fps);
        double inv[3] = {1.0 / wb.r, 1.0 / wb.g, 1.0 / wb.b};
        // Dividing by the mean inverse keeps the average of the three multipliers at K: a balance
        // of (1, 0.5, 1) has inverses 1, 2, 1 and U = 4/3, giving 0.75 K, 1.5 K and 0.75 K.
        double U = (inv[0] + inv[1] + inv[2]) / 3;
        // A balance with a black component divides by zero: the image is left unbalanced.
        if (!(wb.r > 0 && wb.g > 0 && wb.b > 0) || !std::isfinite(U) || !(U > 0)) {
            reportBadSetting(renderer, "whiteBalance");
            inv[0] = inv[1] = inv[2] = U = 1;
        }
        for (int c = 0; c < 3; ++c) {
            double v = inv[c] / U * K;
            out.exposureMultiplier[c] = std::isfinite(v) ? float(v) : 0.0f;
        }
    }

    const char* lens = pb->GetStr(pc_lens_file, t);
    std::snprintf(lensPathBuffer, sizeof lensPathBuffer, "%s", lens ? lens : "");
    // The size is that of the destination, so lensPathCopy must not be larger than lensPathBuffer.
    std::memcpy(lensPathCopy, lensPathBuffer, sizeof lensPathCopy);
    out.lensFilePath = lensPathCopy;

    out.distortionMapper = nullptr;
    if (out.distortionType == PhysicalCameraParams::kTexture && distortionTexmap) {
        prepareDistortionTexmap(t);
        distortionTexmapTime = t;
        // The mapper is this camera itself, so the camera must outlive the use of the record's
        // mapper.
        out.distortionMapper = static_cast<LumoUtils::DistortionMapper*>(this);
    }
}

// Warns only while rendering, and once for each parameter that stays in reported_, so repeated
// fills do not flood the log.
void LumoCamera::reportBadSetting(LumoUtils::LumoCore* renderer, const char* parameter) {
    if (!renderer || !rendering || reported_.count(parameter))
        return;
    reported_.insert(parameter);
    renderer->progressLog().warning("%s: parameter \"%s\" has no physical value; it is left out",
                                    cameraName(), parameter);
}
