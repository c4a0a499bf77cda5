/*
 * Computes light times colour times the cosine at the surface, and zeroes the caller's light to
 * mark it as used up.
 */
#include "lumorender/lambert_bsdf.h"

#include <algorithm>

namespace LumoUtils {

Color LambertBSDF::getDiffuseColor(Color& lightMult) {
    Color r = color * lightMult;
    lightMult = Color();
    return r;
}

Color LambertBSDF::eval(const LumoContext&, const Vector& d, Color& light, Color& lightOrig, float,
                        int flags) {
    Color r;
    if (flags & kBrdfEvalDiffuse) {
        double c = double(d.x) * normal.x + double(d.y) * normal.y + double(d.z) * normal.z;
        // A light behind the surface has a negative cosine and adds nothing.
        r = light * color * std::max(0.0f, float(c));
    }
    light = Color();
    lightOrig = Color();
    return r;
}

}  // namespace LumoUtils
