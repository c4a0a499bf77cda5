// Test doubles for evaluating the normal map and the bake material outside a render: a shade
// data with fixed channel bases, and a texture of one colour.
#pragma once

#include <host/texmap.h>
#include <lumocore/context.h>
#include <lumocore/shade_interfaces.h>

namespace vectordispl_test {

class FixedShadeData : public LumoUtils::RenderShadeData {
  public:
    PluginInterface* getInterface(int) override { return nullptr; }
    Point3 getUVWcoords(LumoUtils::LumoContext&, int channel) override {
        lastChannel = channel;
        return uvw;
    }
    void getUVWderivs(LumoUtils::LumoContext&, int, Point3 d[2]) override { d[0] = d[1] = {}; }
    void getUVWbases(LumoUtils::LumoContext&, int channel, Point3 b[3]) override {
        lastChannel = channel;
        b[0] = bases[0], b[1] = bases[1], b[2] = bases[2];
    }
    Point3 getUVWnormal(LumoUtils::LumoContext&, int) override { return bases[2]; }
    int getMtlID(LumoUtils::LumoContext&) override { return 0; }
    int getInstanceValue(LumoUtils::LumoContext&) override { return 0; }
    int getAuxValue(LumoUtils::LumoContext&) override { return 0; }
    int getUVWSupport() override { return 1; }
    void getUVWbasesAndNormal(LumoUtils::LumoContext&, int channel, Point3 out[4]) override {
        lastChannel = channel;
        for (int i = 0; i < 4; ++i)
            out[i] = bases[i];
    }
    int hasTexCoords() override { return 1; }

    Point3 bases[4] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0, 0, 1}};
    Point3 uvw;
    int lastChannel = -1;
};

class ColorMap : public Texmap {
  public:
    explicit ColorMap(AColor c) : color(c) {}
    AColor EvalColor(ShadeContext&) override { return color; }
    AColor color;
};

// A renderer context at a front-side hit whose shade data is `data`.
inline LumoUtils::LumoContext contextOn(FixedShadeData& data, const Point3& point = {}) {
    LumoUtils::LumoContext ctx;
    ctx.shadeData = &data;
    ctx.hitValid = true;
    ctx.hit.point[0] = point.x, ctx.hit.point[1] = point.y, ctx.hit.point[2] = point.z;
    ctx.shadingNormal = data.bases[3];
    return ctx;
}

}  // namespace vectordispl_test
