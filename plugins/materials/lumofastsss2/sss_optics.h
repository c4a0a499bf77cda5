// Refraction through a shading normal with total internal reflection, and the Fresnel weight
// the specular layer takes from it.
#pragma once

#include "host/point3.h"

namespace LumoUtils {

// d refracted through n with relative index eta (leaving when d points along n); on total
// internal reflection tir is set and the mirror direction returned.
Point3 refractDirection(const Point3& d, const Point3& n, float eta, bool& tir);
// The unpolarised Fresnel reflectance for a ray d at a surface n of index ior: 1 on total
// internal reflection and at grazing angles, 0 at an index of 1.
float fresnelReflectance(const Point3& d, const Point3& n, float ior);

}  // namespace LumoUtils
