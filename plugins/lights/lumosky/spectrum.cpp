/*
 * Reads spectra by linear interpolation and sums them against the colour-matching tables to get
 * XYZ, which a matrix then turns into RGB.
 */
#include "spectrum.h"

#include "color_space.h"

namespace LumoUtils {

float RegularSpectrum::value(float lambda) const {
    if (lambda < start_ || lambda >= end_)
        return 0.0f;
    // Two samples over 0 to 1000 put 500 at x = 0.5, halfway between them.
    float x = (lambda - start_) * float(count_ - 1) / (end_ - start_);
    int k = int(x);
    // Rounding can lift x to the last index just below end_, where values_[k + 1] would lie past
    // the array.
    if (k < 0 || k >= count_ - 1)
        return 0.0f;
    float f = x - float(k);
    return (1.0f - f) * values_[k] + f * values_[k + 1];
}

Point3 spectrumToXYZ(const Spectrum& s) {
    Point3 xyz;
    const ColorMatching& cmf = cieColorMatching;
    for (int i = 0; i < ColorMatching::kCount; ++i) {
        float v = s.value(cmf.startWavelength + cmf.step * float(i));
        xyz.x += v * cmf.x[i];
        xyz.y += v * cmf.y[i];
        xyz.z += v * cmf.z[i];
    }
    return xyz * cmf.step;
}

Point3 equalEnergyWhiteXYZ() {
    static const float ones[2] = {1.0f, 1.0f};
    return spectrumToXYZ(RegularSpectrum(0.0f, 1000.0f, 2, ones));
}

Point3 transformXYZToCieRGB(const Point3& xyz) {
    return Point3(xyzToCieRGB.apply(Color(xyz)));
}

}  // namespace LumoUtils
