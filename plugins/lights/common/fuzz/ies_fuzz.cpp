// libFuzzer target: reads arbitrary bytes as an IES profile, then looks up candela in every
// mode over directions that reach the table's ends, seams and folds, and samples the opening,
// so the reader and every lookup path see hostile tables. The flux of a file that states none
// is a million bilinear lookups: left out, to keep thousands of inputs a second.
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "ies_profile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    LumoUtils::IESProfile ies;
    LumoUtils::ErrorHandle err =
        ies.parseIESText(reinterpret_cast<const char*>(data), size, "fuzz.ies", false);
    LumoUtils::releaseErrorRecord(err);
    volatile float sink = ies.getTotalLumens();
    for (int a = 0; a < 12; ++a) {
        const float theta = float(a) * 0.2855993f, z = std::cos(theta), r = std::sin(theta);
        for (int b = 0; b < 12; ++b) {
            const float phi = float(b) * 0.5711987f;
            const Point3 d(r * std::cos(phi), r * std::sin(phi), z);
            for (int mode = 0; mode <= 3; ++mode)
                sink = sink + ies.evalCandela(d, mode, (a + b) % 2 == 0);
        }
    }
    int shape = 0;
    const Point3 dims = ies.getShapeDims(shape);
    const Point3 p = ies.sampleLuminousShape(0.25f, 0.75f, 0.0254f);
    sink = sink + dims.x + p.x + p.y + p.z + float(shape);
    (void)sink;
    return 0;
}
