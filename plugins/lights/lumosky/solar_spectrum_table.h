// The sun's spectrum above the atmosphere, the input of the sun's colour through the air.
#pragma once

namespace LumoUtils {

struct SolarSample {
    int wavenumber;    // cm^-1, the centre of a 20 cm^-1 bin
    float irradiance;  // W m^-2 per cm^-1
};

constexpr int kSolarSpectrumSize = 2496;
extern const SolarSample solarSpectrumTable[kSolarSpectrumSize];

}  // namespace LumoUtils
