// The geometric quantity of a shading point that the sampler-info texture shows as a colour
// and the sampler-info element writes into its channel: position, normal, reflection or
// refraction direction, or texture coordinates, in world, object, camera or a node's space.
#pragma once

#include <host/matrix3.h>
#include <host/point3.h>
#include <host/shade_context.h>

namespace LumoUtils {

enum SamplerInfoType {
    kSamplerPoint = 0,
    kSamplerNormal = 1,
    kSamplerReflection = 2,
    kSamplerRefraction = 3,
    kSamplerUVW = 4,
    kSamplerBumpNormal = 5,  // the element only: the renderer's bump normal, converted
};
enum SamplerInfoSpace { kSpaceWorld = 0, kSpaceObject = 1, kSpaceCamera = 2, kSpaceRelative = 3 };
enum SamplerInfoUVWMode { kUVWAsIs = 0, kUVWClamp = 1, kUVWTile = 2 };

// The cached settings of a texture or an element for one frame.
struct SamplerInfoSettings {
    int type = kSamplerPoint;
    int coord_system = kSpaceWorld;
    float refract_ior = 1.6f;
    int output = 0;  // 0 signed vector, 1 colour in 0..1
    float point_multiplier = 1.0f;
    Matrix3 relativeInverse;  // into the relative node's space; identity without a node
    int uvw_channel = 1;
    int uvw_mode = kUVWAsIs;
};

// Mirror of the view direction v about the normal n, normalised.
Point3 reflectView(const Point3& v, const Point3& n);
// The view direction v bent through a surface of index ior with normal n, normalised; the
// mirror direction under total internal reflection.
Point3 refractView(const Point3& v, const Point3& n, float ior);
// Texture coordinates as the uvw mode wants them.
Point3 applyUVWMode(Point3 uvw, int mode);

// The quantity at sc's shading point. `bumpWorld` is the renderer's stored bump normal in
// world space (type 5); without one the zero vector stands in.
Point3 samplerInfoVector(ShadeContext& sc, const SamplerInfoSettings& s,
                         const Point3* bumpWorld = nullptr);

}  // namespace LumoUtils
