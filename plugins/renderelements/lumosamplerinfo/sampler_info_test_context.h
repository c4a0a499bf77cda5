// A host shading context for the sampler-info tests: a fixed point, normal, view and UVW,
// kept in world space, with the object and camera spaces as plain translations.
#pragma once

#include <host/shade_context.h>

namespace samplerinfo_test {

class FixedContext : public ShadeContext {
  public:
    Point3 P() override { return point; }
    Point3 Normal() override { return normal; }
    Point3 N() override { return normal; }
    Point3 V() override { return view; }
    Point3 UVW(int channel) override {
        lastChannel = channel;
        return uvw;
    }
    Point3 PointTo(const Point3& p, RefFrame to) override { return p - origin(to); }
    Point3 PointFrom(const Point3& p, RefFrame from) override { return p + origin(from); }
    // Vectors keep their direction; the camera space turns x into -x to tell spaces apart.
    Point3 VectorTo(const Point3& v, RefFrame to) override {
        return to == REF_CAMERA ? Point3(-v.x, v.y, v.z) : v;
    }
    Point3 VectorFrom(const Point3& v, RefFrame from) override { return VectorTo(v, from); }
    void SetGBufferID(int id) override { gbuffer = id; }

    Point3 origin(RefFrame f) const {
        return f == REF_OBJECT ? objectOrigin : f == REF_CAMERA ? cameraOrigin : Point3();
    }

    Point3 point{1, 2, 3};
    Point3 normal{0, 0, 1};
    Point3 view{0, 0, -1};
    Point3 uvw;
    Point3 objectOrigin{10, 0, 0};
    Point3 cameraOrigin{0, 0, 100};
    int lastChannel = -1;
    int gbuffer = 0;
};

}  // namespace samplerinfo_test
