#include "spectrum.h"

#include "sky_color_tables.h"

namespace LumoUtils {

float RegularSpectrum::value(float lambda) const {
    if (lambda < start_ || lambda >= end_)
        return 0.0f;
    float x = (lambda - start_) * float(count_ - 1) / (end_ - start_);
    int k = int(x);
    if (k < 0 || k >= count_ - 1)
        return 0.0f;
    float f = x - float(k);
    return (1.0f - f) * values_[k] + f * values_[k + 1];
}

Point3 spectrumToXYZ(const Spectrum& s) {
    Point3 xyz;
    for (int i = 0; i < kCmfSamples; ++i) {
        float v = s.value(kCmfStart + kCmfStep * float(i));
        xyz.x += v * cieColorMatching[0][i];
        xyz.y += v * cieColorMatching[1][i];
        xyz.z += v * cieColorMatching[2][i];
    }
    return xyz * kCmfStep;
}

Point3 equalEnergyWhiteXYZ() {
    static const float ones[2] = {1.0f, 1.0f};
    return spectrumToXYZ(RegularSpectrum(0.0f, 1000.0f, 2, ones));
}

Point3 transformXYZToCieRGB(const Point3& xyz) {
    return xyzToCieRGBColor(xyz);
}

}  // namespace LumoUtils
