// libFuzzer target: arbitrary bytes as a ".lxlens" file, then the camera's use of what was read:
// a selection at a few focal lengths and a pixel through the selected coefficients.
#include <cmath>

#include "lens_fuzz_file.h"
#include "measured_distortion.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const char* path = writeFuzzInput(data, size);
    if (!path)
        return 0;
    LumoUtils::MeasuredCameraDistortion lens;
    LumoUtils::ErrorHandle err = lens.init(path);
    LumoUtils::releaseErrorRecord(err);
    lens.setImageSize(640, 480);
    for (float focal : {0.0f, 24.0f, 40.0f, 1e6f, -3.0f, NAN}) {
        lens.selectForFocalLength(focal);
        double in[2] = {17.5, 400.25}, out[2];
        lens.distortPixel(out, in, lens.coefficients);
    }
    return 0;
}
