// What a render instance of hair answers the host about its mesh: hair grown or read at render
// time has no mesh of its own, so the host's per-face queries get fixed, harmless answers.
#pragma once

#include <lumorender/render_object.h>

namespace LumoUtils {

class MeshlessRenderInstance : public LumoRenderInstance {
  public:
    Interval MeshValidity() override { return FOREVER; }
    Point3 GetFaceNormal(int) override { return {0, 0, 1}; }
    Point3 GetFaceVertNormal(int, int) override { return {0, 0, 1}; }
    void GetFaceVertNormals(int, Point3[3]) override {}
    Point3 GetCamVert(int) override { return {}; }
    void GetObjVerts(int, Point3[3]) override {}
    void GetCamVerts(int, Point3[3]) override {}
};

}  // namespace LumoUtils
