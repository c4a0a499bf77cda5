// Spectral functions and their colour: the sun's spectrum is carried as regularly sampled
// values and turned into CIE XYZ with the colour-matching tables, then into CIE RGB.
#pragma once

#include "host/point3.h"

namespace LumoUtils {

class Spectrum {
  public:
    virtual ~Spectrum() = default;
    virtual float value(float lambda) const = 0;
};

// Samples evenly spaced over [start, end), the first at start and the last at end; the values
// are the caller's.
class RegularSpectrum : public Spectrum {
  public:
    RegularSpectrum(float start, float end, int count, const float* values)
        : start_(start), end_(end), count_(count), values_(values) {}
    float value(float lambda) const override;

  private:
    float start_, end_;
    int count_;
    const float* values_;
};

// XYZ of a spectrum: its 71 samples from 360 to 710 nm against the colour-matching tables.
Point3 spectrumToXYZ(const Spectrum& s);
Point3 equalEnergyWhiteXYZ();
Point3 transformXYZToCieRGB(const Point3& xyz);

}  // namespace LumoUtils
