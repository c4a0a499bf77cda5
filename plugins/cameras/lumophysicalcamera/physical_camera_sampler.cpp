/*
 * Samples a camera's settings over the shutter once a frame, then maps pixels to world rays and
 * world points back to pixels. frameBegin hands the core's records to setupFrame, which fills
 * timeSamples, publishes the lens and copies image size and matrices into frame_. A ray takes its
 * settings from those samples by time, moves its pixel to a film point, passes the lens in camera
 * space and is turned into world space last. Rays and projections only read what setupFrame left,
 * so it must finish before the first of them is asked for.
 */
#include "physical_camera_sampler.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "camera_lens_steps.h"
#include "lumocore/context.h"
#include "lumocore/core.h"
#include "lumocore/progress_log.h"

namespace LumoUtils {

namespace {

// The fields a blend between two time samples interpolates; the others come from the earlier.
float PhysicalCameraParams::*const kBlendedFields[] = {
    &PhysicalCameraParams::filmWidth,
    &PhysicalCameraParams::apertureDiameter,
    &PhysicalCameraParams::imageDistance,
    &PhysicalCameraParams::focalLength,
    &PhysicalCameraParams::focalLengthMm,
    &PhysicalCameraParams::focusDistance,
    &PhysicalCameraParams::zoom,
    &PhysicalCameraParams::distortionAmount,
    &PhysicalCameraParams::vignettingAmount,
    &PhysicalCameraParams::shutterLength,
    &PhysicalCameraParams::shutterOffset,
    &PhysicalCameraParams::lensShift,
    &PhysicalCameraParams::lensHorShift,
    &PhysicalCameraParams::horizontalOffset,
    &PhysicalCameraParams::verticalOffset,
    &PhysicalCameraParams::fNumber,
    &PhysicalCameraParams::bladesRotation,
    &PhysicalCameraParams::centerBias,
    &PhysicalCameraParams::anisotropy,
};

// In pixels, to either side: the two neighbours lie 0.02 pixel apart, so their difference is
// multiplied by 50 to give the change per pixel.
constexpr double kDerivativeStep = 0.01;

}  // namespace

// Bisects the focal length, refilling p for each trial because the source may derive other
// settings, such as the image distance, from it. The search relies on the field of view narrowing
// as the focal length grows. On return p holds the last trial, so its settings agree with one
// another.
void PhysicalCameraSampler::fillParamsFitFov(double t, PhysicalCameraParams& p,
                                             LumoCore* renderer) {
    fillCameraParams(t, p, renderer, 0);
    if (!p.specifyFov)
        return;
    float c = 250.00005f, lo = 1e-4f, hi = 500;
    fillCameraParams(t, p, renderer, c);
    float f = fieldOfView(p);
    // 24 halvings shrink the bracket of 500 to about 0.00003. They also bound the work when no
    // focal length in the bracket gives the wanted angle; c then ends near one of the limits.
    for (int step = 0; step < 24 && std::fabs(p.fov - f) > 1e-5f; ++step) {
        // A wider angle needs a shorter lens. With a film 36 wide, focus far away and 60 degrees
        // wanted, 250 gives only about 8 degrees, so hi comes down to 250 and the next trial is
        // about 125.
        if (p.fov > f)
            hi = c;
        else
            lo = c;
        c = (lo + hi) / 2;
        fillCameraParams(t, p, renderer, c);
        f = fieldOfView(p);
    }
}

float PhysicalCameraSampler::computeFov(double t, PhysicalCameraParams& p, LumoCore* renderer,
                                        int refill) {
    if (refill)
        fillParamsFitFov(t, p, renderer);
    return fieldOfView(p);
}

// Spreads [0, 1] evenly over the samples. With three of them, time 0.75 gives x = 1.5, so samples
// 1 and 2 are mixed half and half. Times outside the range take the nearest end sample; nothing is
// extrapolated.
void PhysicalCameraSampler::interpolateParams(double time, PhysicalCameraParams& out) const {
    int n = timeSamples.count();
    if (n == 0) {
        out = PhysicalCameraParams();
        return;
    }
    double x = time * (n - 1);
    int i = std::clamp(int(std::floor(x)), 0, n - 1);
    // The last sample has no successor, so it is returned whole here; going on would read past the
    // table at i + 1.
    if (n == 1 || i == n - 1 || !(x >= 0)) {
        out = timeSamples[n == 1 || !(x >= 0) ? 0 : n - 1];
        return;
    }
    float f = float(x - i);
    const PhysicalCameraParams& a = timeSamples[i];
    const PhysicalCameraParams& b = timeSamples[i + 1];
    // The copy brings over what cannot be mixed, such as the blade count, the distortion type and
    // the mapper pointer; the loops below then overwrite the numbers.
    out = a;
    for (float PhysicalCameraParams::*field : kBlendedFields)
        out.*field = a.*field * (1 - f) + b.*field * f;
    for (int c = 0; c < 3; ++c)
        out.exposureMultiplier[c] = a.exposureMultiplier[c] * (1 - f) + b.exposureMultiplier[c] * f;
    for (int k = 0; k < LensCoefficients::kCount; ++k)
        out.lensCoefficients[k] =
            a.lensCoefficients[k] * (1 - double(f)) + b.lensCoefficients[k] * double(f);
}

void PhysicalCameraSampler::frameBegin(LumoCore* core) {
    setupFrame(core, core->sequenceSettings(), core->cameraData());
}

// The order of steps matters: the shutter must be known before samples are spread over it, the
// first sample must exist before it can name the lens file, and the lens coefficients go into
// samples that are already filled.
void PhysicalCameraSampler::setupFrame(LumoCore* r, SequenceSettings& settings, CameraData& fd) {
    renderer = r;
    cameraType = getCameraType();
    const FrameData& frameData = r->frameData();
    double T = frameData.frameTime;
    double start = fd.shutterOpen, end = fd.shutterClose;
    if (frameData.motionBlur) {
        PhysicalCameraParams p0;
        fillParamsFitFov(T, p0, r);
        settings.shutterLength = p0.shutterLength;
        double tpf = getTicksPerFrame();
        settings.videoFactor = cameraType == 2 ? 1.0f : 0.0f;
        // Length and offset count frames, and tpf turns them into ticks. At T = 1600 with 160
        // ticks a frame, a movie camera of length 0.5 and offset 0.25 is open from 1640 to 1720,
        // which puts the centre 80 after T.
        if (cameraType == 2) {
            end = T;
            start = T - p0.shutterLength * tpf;
        } else if (cameraType == 0) {
            start = T;
            end = T + p0.shutterLength * tpf;
        } else if (cameraType == 1) {
            start = T + p0.shutterOffset * tpf;
            end = start + p0.shutterLength * tpf;
        }
        settings.shutterCentre = (start + end) / 2 - T;
    }
    int n = frameData.motionBlur ? std::max(frameData.geometrySamples, 1) : 1;
    timeSamples.setCount(n);
    // Both ends of the shutter are sampled: three samples over 1640 to 1720 fall at 1640, 1680 and
    // 1720. A single one is taken at T, which also avoids dividing by n - 1 = 0.
    for (int i = 0; i < n; ++i)
        fillParamsFitFov(n == 1 ? T : start + (end - start) * i / (n - 1), timeSamples[i], r);

    // Field of view and focus are published for the frame time itself. The first sample need not
    // lie there, since a video camera's shutter opens before T, so the settings are filled once
    // more.
    PhysicalCameraParams p1;
    fd.fov = computeFov(T, p1, r, 1);
    fd.focusDistance = p1.focusDistance;
    if (auto* report =
            static_cast<CameraLensReport*>(fd.getInterface(CameraLensReport::kInterfaceID))) {
        float m = getMetersPerUnit();
        report->filmWidthMm = p1.filmWidth * m * 1000;
        report->focalLengthMm = p1.focalLength * m * 1000;
        report->fNumber = p1.fNumber;
    }
    const PhysicalCameraParams& first = timeSamples[0];
    if (settings.depthOfField) {
        fd.apertureDiameter = first.apertureDiameter;
        fd.bladeRotation = first.bladesRotation;
        settings.bladed = first.blades != 0;
        settings.blades = first.blades;
        settings.anisotropy = first.anisotropy;
        settings.centerBias = first.centerBias;
    }
    clipMode = getClipMode();
    if (clipMode == 1) {
        clipNear = getClipNear(T);
        clipFar = getClipFar(T);
    }

    // These lower limits keep the divisions in filmPoint defined for an empty image or an unset
    // pixel aspect.
    frame_.width = std::max(fd.imageWidth, 1);
    frame_.height = std::max(fd.imageHeight, 1);
    frame_.aspect = fd.pixelAspect > 0 ? fd.pixelAspect : 1;
    for (int a = 0; a < 3; ++a) {
        frame_.axis[a] = fd.cameraToWorld.GetRow(a);
        frame_.translation[a] = fd.translation[a];
    }
    frame_.worldToCamera = fd.worldToCamera;

    // Cleared at each set-up, so a lens loaded for an earlier frame does not stay in use when the
    // settings name none or the file fails to load.
    lensModelActive = 0;
    if (first.distortionType == PhysicalCameraParams::kLensFile && first.lensFilePath &&
        first.lensFilePath[0]) {
        ErrorHandle err = lensDistortion.init(first.lensFilePath);
        if (err) {
            if (settings.errorLog) {
                char text[1024];
                std::snprintf(text, sizeof text, "%s: lens file \"%s\": %s", cameraName(),
                              first.lensFilePath, err->text);
                settings.errorLog->log(LogLevel::Error, kLogUnreadableFile, text);
            }
            releaseErrorRecord(err);
        } else {
            lensModelActive = 1;
            lensDistortion.setImageSize(frame_.width, frame_.height);
            // Each sample gets the coefficients of its own focal length, so distortion follows a
            // zoom during the shutter. A selection must be copied before the next one replaces it.
            for (int i = 0; i < n; ++i) {
                lensDistortion.selectForFocalLength(timeSamples[i].focalLengthMm);
                lensDistortion.copyCoefficients(timeSamples[i].lensCoefficients);
            }
        }
    }
}

// Changes x and y in place from pixels to fractions of the image width, measured from the centre,
// after any bending by lens file or texture. Both axes are turned round: in a 320 by 240 image
// with square pixels, pixel (0, 0) becomes (0.5, -0.375). False means the mapper had no answer,
// and the caller must fail the ray.
bool PhysicalCameraSampler::filmPoint(const PhysicalCameraParams& p, double& x, double& y) const {
    bool ok = true;
    if (lensModelActive) {
        double in[2] = {x, y}, out[2];
        lensDistortion.distortPixel(out, in, p.lensCoefficients);
        x = out[0], y = out[1];
    }
    if (p.distortionType == PhysicalCameraParams::kTexture && p.distortionMapper) {
        double mx = x, my = y;
        ok = p.distortionMapper->map(x, y, &mx, &my, frame_.width, frame_.height) != 0;
        if (ok)
            x = mx, y = my;
    }
    double W = frame_.width, H = frame_.height;
    x = (0.5 * W - x) / W;
    y = (y - 0.5 * H) * (H / (W * frame_.aspect)) / H;
    return ok;
}

// Only the origin takes the translation. The direction is normalised before it is rotated, so it
// stays of unit length as long as the axes are orthonormal; a zero direction stays zero.
void PhysicalCameraSampler::toWorld(const CameraSpaceRay& r, RayRecord& out) const {
    const Point3* X = frame_.axis;
    double d[3] = {r.dir[0], r.dir[1], r.dir[2]};
    double len = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    if (len > 0)
        for (double& c : d)
            c /= len;
    for (int a = 0; a < 3; ++a) {
        out.origin[a] = X[0][a] * r.origin[0] + X[1][a] * r.origin[1] + X[2][a] * r.origin[2] +
                        frame_.translation[a];
        out.dir[a] = float(X[0][a] * d[0] + X[1][a] * d[1] + X[2][a] * d[2]);
    }
}

// The planes stand across the camera's z axis, so a slanted ray travels farther to reach them. At
// 60 degrees off the axis dz is -0.5, and a near plane at 10 is met at 20. With clipping off or
// either pointer null, nothing is written, so the caller must set its defaults beforehand.
void PhysicalCameraSampler::clipRange(const CameraSpaceRay& r, double* nearT, double* farT) const {
    if (!clipMode || !nearT || !farT)
        return;
    double len = std::sqrt(double(r.dir[0]) * r.dir[0] + double(r.dir[1]) * r.dir[1] +
                           double(r.dir[2]) * r.dir[2]);
    double dz = len > 0 ? r.dir[2] / len : 0;
    // A ray that does not run into the view meets neither plane.
    if (dz > -1e-6) {
        *nearT = *farT = 1e18;
    } else {
        *nearT = -clipNear / dz;
        *farT = -clipFar / dz;
    }
}

// The ray is filled in even when it fails, so valid is the only sign of failure.
RayRecord PhysicalCameraSampler::screenRayWorld(double x, double y, float u, float v, double time,
                                                int* valid, float* colour, double* nearT,
                                                double* farT) const {
    PhysicalCameraParams p;
    interpolateParams(time, p);
    int ok = filmPoint(p, x, y);
    const float up[2] = {frame_.axis[1].x, frame_.axis[1].y};
    const float view[3] = {frame_.axis[2].x, frame_.axis[2].y, frame_.axis[2].z};
    int rayOk = 1;
    CameraSpaceRay r = cameraSpaceRay(x, y, u, v, &rayOk, p.imageDistance, p, colour, up, view);
    RayRecord out;
    out.time = float(time);
    toWorld(r, out);
    clipRange(r, nearT, farT);
    if (valid)
        *valid = ok && rayOk;
    return out;
}

// The result may refer to scratch, which must therefore live as long as the reference is used.
// With one sample the record is not copied for each ray.
const PhysicalCameraParams& PhysicalCameraSampler::paramsAt(double time,
                                                            PhysicalCameraParams& scratch) const {
    // One sample (no motion blur): every blend is that record itself.
    if (timeSamples.count() == 1)
        return timeSamples[0];
    interpolateParams(time, scratch);
    return scratch;
}

// Returns 0 as soon as one ray fails, a neighbour included, and then leaves out unwritten. The
// derivatives are four triples: the origin's change per pixel in x and in y, both zero, then the
// direction's change in x and in y.
int PhysicalCameraSampler::screenRayWithDerivatives(double x, double y, double time, float u,
                                                    float v, RayRecord& out, double* nearT,
                                                    double* farT, float derivatives[12],
                                                    float* colour) const {
    PhysicalCameraParams scratch;
    const PhysicalCameraParams& p = paramsAt(time, scratch);
    if (std::fabs(p.imageDistance) < 1e-6f)
        return 0;
    const float up[2] = {frame_.axis[1].x, frame_.axis[1].y};
    const float view[3] = {frame_.axis[2].x, frame_.axis[2].y, frame_.axis[2].z};
    // The film point and its four neighbours share the time, hence the record, and the
    // aperture sample, hence the lens point: their origins are one, and only the directions
    // change from one to the next.
    float lx, ly;
    aperturePoint(u, v, p, lx, ly);
    FilmLens lens = prepareFilmLens(p, p.imageDistance, verticalShift(p, up, view));
    // The differences below rely on this order: entries 1 and 2 are the pair in x, 3 and 4 the
    // pair in y.
    const double offsets[5][2] = {{0, 0},
                                  {-kDerivativeStep, 0},
                                  {kDerivativeStep, 0},
                                  {0, -kDerivativeStep},
                                  {0, kDerivativeStep}};
    // Without a texture or a bent focus surface the direction is affine in the film point:
    // its pixel derivatives come from the lens, through the measured lens's pixel map when
    // there is one, and one ray does.
    const bool affine =
        !(p.distortionType == PhysicalCameraParams::kTexture && p.distortionMapper) &&
        !(p.distortionType == PhysicalCameraParams::kQuadratic && p.distortionAmount != 0) &&
        !(p.distortionType == PhysicalCameraParams::kCubic &&
          std::fabs(p.distortionAmount) > 1e-6f);
    const int rays = derivatives && !affine ? 5 : 1;
    double dir[5][3];
    CameraSpaceRay centre;
    for (int k = 0; k < rays; ++k) {
        double fx = x + offsets[k][0], fy = y + offsets[k][1];
        if (!filmPoint(p, fx, fy))
            return 0;
        int ok = 1;
        CameraSpaceRay r = rayThroughFilm(fx, fy, lx, ly, lens, &ok, k == 0 ? colour : nullptr);
        if (!ok)
            return 0;
        if (k == 0)
            centre = r;
        // Differences are taken between unit directions, while centre keeps the direction as the
        // lens gave it, because the affine branch still needs its length.
        double len = std::sqrt(double(r.dir[0]) * r.dir[0] + double(r.dir[1]) * r.dir[1] +
                               double(r.dir[2]) * r.dir[2]);
        double inv = len > 0 ? 1 / len : 0;
        for (int a = 0; a < 3; ++a)
            dir[k][a] = r.dir[a] * inv;
    }
    const Point3* X = frame_.axis;
    for (int a = 0; a < 3; ++a) {
        out.origin[a] =
            X[0][a] * centre.origin[0] + X[1][a] * centre.origin[1] + frame_.translation[a];
        out.dir[a] = float(X[0][a] * dir[0][0] + X[1][a] * dir[0][1] + X[2][a] * dir[0][2]);
    }
    out.time = float(time);
    clipRange(centre, nearT, farT);
    if (derivatives) {
        double dx[3], dy[3];
        if (affine) {
            // d direction / d film a and b, then per pixel (a falls by 1/W a pixel to the
            // right, b grows by 1/(W aspect) a pixel down), through the normalisation.
            double e = lens.k * p.filmWidth / p.zoom;
            double ea = e / lens.t, eb = e / lens.u1;
            double W = frame_.width;
            double fx[3] = {-ea / W, 0, lens.w * ea / W};
            double fy[3] = {0, eb / (W * frame_.aspect), -lens.f * eb / (W * frame_.aspect)};
            // The measured lens moves the film point: its map's Jacobian, by the same central
            // differences the five rays would take.
            double j[2][2] = {{1, 0}, {0, 1}};
            if (lensModelActive)
                for (int axis = 0; axis < 2; ++axis) {
                    double lo[2] = {x - (axis == 0) * kDerivativeStep,
                                    y - (axis == 1) * kDerivativeStep};
                    double hi[2] = {x + (axis == 0) * kDerivativeStep,
                                    y + (axis == 1) * kDerivativeStep};
                    double a[2], b[2];
                    lensDistortion.distortPixel(a, lo, p.lensCoefficients);
                    lensDistortion.distortPixel(b, hi, p.lensCoefficients);
                    for (int c = 0; c < 2; ++c)
                        j[axis][c] = (b[c] - a[c]) / (2 * kDerivativeStep);
                }
            double px[3], py[3];
            for (int c = 0; c < 3; ++c) {
                // Chain rule: j[axis][c] is how far mapped coordinate c moves per pixel along
                // axis. Without a measured lens j is the identity, and px and py equal fx and fy.
                px[c] = j[0][0] * fx[c] + j[0][1] * fy[c];
                py[c] = j[1][0] * fx[c] + j[1][1] * fy[c];
            }
            double len = std::sqrt(double(centre.dir[0]) * centre.dir[0] +
                                   double(centre.dir[1]) * centre.dir[1] +
                                   double(centre.dir[2]) * centre.dir[2]);
            double inv = len > 0 ? 1 / len : 0;
            // A unit vector changes only across itself, so the part of the change that lies along
            // the ray, nx or ny, is taken out before the rest is divided by the direction's
            // length.
            double nx = 0, ny = 0;
            for (int c = 0; c < 3; ++c) {
                nx += dir[0][c] * px[c];
                ny += dir[0][c] * py[c];
            }
            for (int c = 0; c < 3; ++c) {
                dx[c] = (px[c] - dir[0][c] * nx) * inv;
                dy[c] = (py[c] - dir[0][c] * ny) * inv;
            }
        } else {
            const double scale = 1 / (2 * kDerivativeStep);
            for (int c = 0; c < 3; ++c) {
                dx[c] = (dir[2][c] - dir[1][c]) * scale;
                dy[c] = (dir[4][c] - dir[3][c]) * scale;
            }
        }
        for (int a = 0; a < 3; ++a) {
            derivatives[a] = derivatives[3 + a] = 0;
            derivatives[6 + a] = float(X[0][a] * dx[0] + X[1][a] * dx[1] + X[2][a] * dx[2]);
            derivatives[9 + a] = float(X[0][a] * dy[0] + X[1][a] * dy[1] + X[2][a] * dy[2]);
        }
    }
    return 1;
}

int PhysicalCameraSampler::getScreenRay(double x, double y, double time, float u, float v,
                                        RayRecord& out, double* nearT, double* farT,
                                        float derivatives[12], float colour[3]) {
    // The caller sees these defaults when clipping is off, when it asks for just one of the two,
    // or when the ray fails before clipRange is reached.
    if (nearT)
        *nearT = 0;
    if (farT)
        *farT = kUnclippedFar;
    return screenRayWithDerivatives(x, y, time, u, v, out, nearT, farT, derivatives, colour);
}

int PhysicalCameraSampler::getScreenRayBundle(CameraRayBundle& b, const double x[],
                                              const double y[], const float u[], const float v[]) {
    return screenRaysIntoBundle(*this, b, x, y, u, v);
}

// Runs the ray's path backwards for a point: world to camera, through the lens centre to the film,
// distortion, offsets, pixels. It uses the settings at time 0, the first sample.
float* PhysicalCameraSampler::projectToScreen(float out[2], const double point[3],
                                              unsigned char* valid) const {
    Point3 c = frame_.worldToCamera.PointTransform(
        Point3(float(point[0]), float(point[1]), float(point[2])));
    if (c.z >= 0) {
        if (valid)
            *valid = 0;
        out[0] = out[1] = -1;
        return out;
    }
    PhysicalCameraParams p;
    interpolateParams(0, p);
    // Lens shift enters as a slope: it alters the depth in proportion to the point's offset, and
    // the square roots below stretch the film coordinates to match. With both shifts 0 this is
    // plain perspective.
    double z = c.z + c.y * p.lensShift + c.x * p.lensHorShift;
    double s = p.imageDistance / -z;
    double fx = c.x * std::sqrt(double(p.lensHorShift) * p.lensHorShift + 1) * s;
    double fy = c.y * std::sqrt(double(p.lensShift) * p.lensShift + 1) * s;
    // Both are fractions of the film width. With image distance 50, film width 36 and zoom 1, the
    // camera-space point (36, 0, -100) gives s = 0.5, fx = 18 and X = 0.5, the right edge.
    double X = fx * p.zoom / p.filmWidth, Y = fy * p.zoom / p.filmWidth;
    double W = frame_.width, H = frame_.height;
    if (p.distortionType == PhysicalCameraParams::kQuadratic) {
        double m =
            std::sqrt(1 / ((fx * fx + fy * fy) / (double(p.imageDistance) * p.imageDistance) *
                               p.distortionAmount +
                           1));
        X *= m;
        Y *= m;
    } else if (p.distortionType == PhysicalCameraParams::kCubic) {
        // Doubling makes the side edge 1: at X = 0.5, Y = 0 and an amount of 0.1, e is 1 and X
        // becomes 0.45. e must be found before X changes, as Y uses it too.
        double e = (2 * X) * (2 * X) + (2 * Y) * (2 * Y);
        X -= X * e * p.distortionAmount;
        Y -= Y * e * p.distortionAmount;
    } else if (p.distortionType == PhysicalCameraParams::kTexture && p.distortionMapper) {
        double mx, my;
        // When the mapper has no inverse here, X and Y stay as they are and the point still counts
        // as valid.
        if (p.distortionMapper->inverseMap(X, Y, &mx, &my, int(W), int(H)))
            X = mx, Y = my;
    }
    X += p.horizontalOffset;
    Y += p.verticalOffset;
    out[0] = float((X + 0.5) * W);
    // Turns a fraction of the width into one of the height and flips it, since rows count
    // downwards: in 320 by 240 with square pixels, Y = 0.1875 lands on row 60.
    out[1] = float((0.5 - Y * (frame_.aspect * W) / H) * H);
    if (valid)
        *valid = 1;
    return out;
}

// Gives (0, 0) for a point behind the camera, where projectToScreen would give (-1, -1), hence the
// test before that call.
float* PhysicalCameraSampler::worldToScreen(float out[2], const double point[3]) {
    Point3 c = frame_.worldToCamera.PointTransform(
        Point3(float(point[0]), float(point[1]), float(point[2])));
    // The unit direction to the point against the camera's z axis: behind when not negative.
    if (c.z >= 0) {
        out[0] = out[1] = 0;
        return out;
    }
    return projectToScreen(out, point, nullptr);
}

// Finds the pixel at which a hit is seen through one point of the aperture. The line from that
// lens point through the hit is followed to the focus distance, and the place it reaches there is
// projected. For a hit behind the camera it returns 0 and leaves weight as it was.
int PhysicalCameraSampler::worldToScreenDOF(const LumoContext& ctx, float out[2], float* weight) {
    const double* P = ctx.hit.point;
    Point3 c = frame_.worldToCamera.PointTransform(Point3(float(P[0]), float(P[1]), float(P[2])));
    if (c.z >= 0) {
        out[0] = out[1] = 0;
        return 0;
    }
    PhysicalCameraParams p;
    interpolateParams(ctx.ray.time, p);
    float u = 0, v = 0;
    if ((ctx.flags & 0x4000000u) && renderer && renderer->sequenceSettings().depthOfField) {
        SampleStream samples = ctx.samples;
        u = samples.next();
        v = samples.next();
    }
    float lx, ly;
    aperturePoint(u, v, p, lx, ly);
    double K = p.focusDistance;
    // From lens x = 2, a hit at x = 10 and depth 100 with focus at 200 leads to 2 + 8 * 200 / 100
    // = 18. The earlier test on c.z keeps the divisor positive.
    Point3 q(float(lx + (c.x - lx) * K / -c.z), float(ly + (c.y - ly) * K / -c.z), float(-K));
    Point3 w = frame_.axis[0] * q.x + frame_.axis[1] * q.y + frame_.axis[2] * q.z;
    double world[3] = {w.x + frame_.translation[0], w.y + frame_.translation[1],
                       w.z + frame_.translation[2]};
    if (weight)
        *weight = 1;
    unsigned char valid = 0;
    projectToScreen(out, world, &valid);
    return valid;
}

Color PhysicalCameraSampler::getExposureMultiplier() {
    PhysicalCameraParams p;
    interpolateParams(0, p);
    return Color(p.exposureMultiplier[0], p.exposureMultiplier[1], p.exposureMultiplier[2]);
}

}  // namespace LumoUtils
