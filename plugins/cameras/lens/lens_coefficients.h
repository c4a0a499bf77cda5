// The measured lens model's coefficients and the calibration records of a lens file.
#pragma once

// k0 scales every point; k1 and k2 bend it with the square and the fourth power of its radius;
// squeeze scales the bending of y against x; the lambdas weight y² inside each factor.
struct LensCoefficients {
    double k0 = 1, k1 = 0, k2 = 0, squeeze = 1, lambdaX = 0, lambdaY = 0;

    // Maps every point to itself.
    void setIdentity() { *this = LensCoefficients(); }
    double& operator[](int i) { return (&k0)[i]; }
    double operator[](int i) const { return (&k0)[i]; }
    static constexpr int kCount = 6;
};

// One calibration photo of a lens file, taken at one focal length.
struct LensCalibration {
    static constexpr int kPathSize = 260;

    LensCoefficients coefficients;
    char calibrationPhotoFile[kPathSize] = {};  // informational
    float focalLength = 0;                      // millimetres
    int flags = 0;                              // kInterpolate: usable between focal lengths

    static constexpr int kInterpolate = 1;
};

// One measured point of a grid profile: its grid cell (0, 0 at the centre), where it was seen
// and where it belongs; pixels as read, normalised to the half diagonal once read.
struct LensProfilePoint {
    int X = 0, Y = 0;
    double scrPos[2] = {0, 0};
    double dstPos[2] = {0, 0};
};
