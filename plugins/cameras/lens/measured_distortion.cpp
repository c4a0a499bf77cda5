/*
 * Loads a lens file of either kind and decides which coefficients are current. init looks at the
 * first line and either fills the table of calibration records or reads a grid and fits one set to
 * it. After calibration records are loaded, selectForFocalLength picks or blends the current set;
 * after a fit the table is empty, so the fitted set stays.
 */
#include "measured_distortion.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "open_file.h"

namespace LumoUtils {

ErrorHandle MeasuredCameraDistortion::init(const char* path) {
    static char source[] = "LumoUtils::MeasuredCameraDistortion::init";
    ErrorHandle err = nullptr;
    std::FILE* f = openFile(path, "rt");
    if (!f) {
        makeErrorRecord(err, source, -1, "Cannot open input file `%s'", path ? path : "");
        return err;
    }
    char line[1024];
    bool haveLine = std::fgets(line, sizeof line, f) != nullptr;
    std::fclose(f);
    // The loader and the grid reader each get the path and not the open file, so they start at the
    // first line again.
    if (haveLine && std::strncmp(line, "version", 7) == 0)
        return loadDistortionProfile(path, calibrations);
    Table<LensProfilePoint> points(100);
    err = readLensProfile(path, points);
    if (err)
        return err;
    fitDistortionModel(points);
    // The fit holds for every focal length: records of a lens file read earlier would
    // otherwise replace it at the camera's selection.
    calibrations.setCount(0);
    return nullptr;
}

void MeasuredCameraDistortion::setImageSize(int width, int height) {
    centreX = 0.5 * width;
    centreY = 0.5 * height;
    // For 640 x 480 this is 400. Width and height must not both be 0, because the next line
    // divides by it.
    scale = float(std::sqrt(centreX * centreX + centreY * centreY));
    inverseScale = 1.0f / scale;
}

void MeasuredCameraDistortion::selectForFocalLength(float f) {
    int n = calibrations.count();
    // An exact match counts whatever its flags; only blending needs kInterpolate.
    for (int i = 0; i < n; ++i)
        if (calibrations[i].focalLength == f) {
            coefficients = calibrations[i].coefficients;
            return;
        }
    const LensCalibration* lower = nullptr;
    const LensCalibration* higher = nullptr;
    for (int i = 0; i < n; ++i) {
        const LensCalibration& r = calibrations[i];
        if (!(r.flags & LensCalibration::kInterpolate))
            continue;
        // The strict comparison keeps the earlier of two equally distant records.
        if (r.focalLength < f && (!lower || f - r.focalLength < f - lower->focalLength))
            lower = &r;
        if (r.focalLength > f && (!higher || r.focalLength - f < higher->focalLength - f))
            higher = &r;
    }
    if (lower && higher) {
        // The divisor is above 0, since lower < f < higher. At 37 between 24 and 50, t = 13 / 26 =
        // 0.5.
        float t = (f - lower->focalLength) / (higher->focalLength - lower->focalLength);
        float s = 1.0f - t;
        for (int k = 0; k < LensCoefficients::kCount; ++k)
            coefficients[k] =
                lower->coefficients[k] * double(s) + higher->coefficients[k] * double(t);
    } else if (lower || higher) {
        coefficients = (lower ? lower : higher)->coefficients;
    }
}

int MeasuredCameraDistortion::log(const char* format, ...) const {
    if (!verbose)
        return 0;
    char buffer[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    return std::printf("%s", buffer);
}

}  // namespace LumoUtils
