// The measured lens distortion of the physical camera: a radial polynomial with an anisotropic
// term, fed either from a lens-calibration file (one coefficient set per focal length) or from a
// measured grid profile fitted by a simplex search.
#pragma once

#include <climits>

#include "error_record.h"
#include "lens_coefficients.h"
#include "table.h"

namespace LumoUtils {

// The model on normalised image coordinates (centre 0, half diagonal 1). Inline: the fit
// and every camera ray run it, once per point.
inline double* applyDistortionModel(double out[2], const double in[2], const LensCoefficients& c) {
    double x = in[0], y = in[1];
    double x2 = x * x, y2 = y * y;
    double q = x2 + y2;
    double t = c.k2 * q * q;
    out[0] = x * (c.k1 * (x2 + (1 + c.lambdaX) * y2) + c.k0 + t);
    out[1] = y * (c.squeeze * (c.k1 * (x2 + (1 + c.lambdaY) * y2) + t) + c.k0);
    return out;
}

// Reads a ".lxlens" file into records (emptied first). Null on success.
ErrorHandle loadDistortionProfile(const char* path, Table<LensCalibration>& records);

class MeasuredCameraDistortion {
  public:
    MeasuredCameraDistortion() : calibrations(100) {}

    // Loads a lens file of either kind, told apart by its first line. Null on success.
    ErrorHandle init(const char* path);
    void setImageSize(int width, int height);
    // Makes the coefficients for that focal length current (exact record, else a blend of the
    // nearest usable records around it, else the one usable record on one side).
    void selectForFocalLength(float focalLengthMm);
    void copyCoefficients(LensCoefficients& out) const { out = coefficients; }
    // Maps a pixel position with the block c and this object's normalisation; returns out.
    // Reads only the normalisation: safe from every render thread at once.
    double* distortPixel(double out[2], const double in[2], const LensCoefficients& c) const {
        double n[2] = {(in[0] - centreX) * double(inverseScale),
                       (in[1] - centreY) * double(inverseScale)};
        double d[2];
        applyDistortionModel(d, n, c);
        out[0] = d[0] * double(scale) + centreX;
        out[1] = d[1] * double(scale) + centreY;
        return out;
    }

    // Grid profiles: reads the points, normalised and turned onto their expected positions.
    ErrorHandle readLensProfile(const char* path, Table<LensProfilePoint>& points);
    // Replaces the current coefficients by those that carry the points' measured positions
    // onto their expected ones best (220 simplex steps from a fixed start).
    void fitDistortionModel(const Table<LensProfilePoint>& points);
    // Makes c current and returns the squared error over the points off the grid border.
    double fitError(const Table<LensProfilePoint>& points, const LensCoefficients& c);

    // Diagnostics, written only while verbose is on.
    int log(const char* format, ...) const __attribute__((format(printf, 2, 3)));

    LensCoefficients coefficients;
    // The grid border of a profile's "Arry" line. Without one no point is on the border: the
    // values are below every column and row a profile can hold.
    int gridX0 = INT_MIN, gridX1 = INT_MIN, gridY0 = INT_MIN, gridY1 = INT_MIN;
    float scale = 0, inverseScale = 0;
    double centreX = 0, centreY = 0;
    double centreOffsetX = 0, centreOffsetY = 0;  // informational
    bool verbose = false;
    Table<LensCalibration> calibrations;
};

// What the fit adds up over pairs of points (where a point is, where the model puts it).
class ErrorAccumulationFunction {
  public:
    virtual ~ErrorAccumulationFunction() = default;
    virtual void reset() = 0;
    virtual void accumulate(const double a[2], const double b[2]) = 0;
    virtual double result() = 0;
};

// The sum of squared distances; final, so that the fit's loop calls it directly.
class EAFSumSquaredDistances final : public ErrorAccumulationFunction {
  public:
    void reset() override { total = 0; }
    void accumulate(const double a[2], const double b[2]) override {
        const double dx = a[0] - b[0], dy = a[1] - b[1];
        total += dx * dx + dy * dy;
    }
    double result() override { return total; }
    double total = 0;
};

// The fit's start generator: 48 bits of state, the same start at every fit.
class LensFitRandom {
  public:
    LensFitRandom();
    float next();

  private:
    unsigned long long state_;
};

}  // namespace LumoUtils
