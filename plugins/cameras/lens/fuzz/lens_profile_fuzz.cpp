// libFuzzer target: arbitrary bytes as a measured grid profile, read, normalised and fitted as
// a camera frame set-up does it (twice, the second fit starting from the first).
#include "lens_fuzz_file.h"
#include "measured_distortion.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const char* path = writeFuzzInput(data, size);
    if (!path)
        return 0;
    LumoUtils::MeasuredCameraDistortion lens;
    for (int pass = 0; pass < 2; ++pass) {
        LumoUtils::ErrorHandle err = lens.init(path);
        bool failed = err != nullptr;
        LumoUtils::releaseErrorRecord(err);
        if (failed)
            break;
    }
    return 0;
}
