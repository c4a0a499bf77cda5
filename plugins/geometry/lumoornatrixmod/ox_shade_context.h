// The smallest host shading context: what a width texture map reads at a strand's root (its
// texture coordinates on every channel and a point), with every other answer fixed.
#pragma once

#include <host/shade_context.h>

namespace LumoUtils {

class OxShadeContext : public ShadeContext {
  public:
    explicit OxShadeContext(TimeValue t);

    Point3 point;
    Point3 uvw;
    TimeValue time;

    bool InMtlEditor() override { return false; }
    int Antialias() override { return 0; }
    int ProjType() override { return 1; }
    int NodeID() override { return -1; }
    int FaceNumber() override { return 0; }
    TimeValue CurTime() override { return time; }
    Point3 P() override { return point; }
    Point3 PObj() override { return point; }
    Point3 DP() override { return {}; }
    Point3 Normal() override { return {0, 0, 1}; }
    Point3 N() override { return {0, 0, 1}; }
    Point3 GNormal() override { return {0, 0, 1}; }
    Point3 V() override { return {0, 0, -1}; }
    Point3 UVW(int) override { return uvw; }
    Point3 DUVW(int) override { return {}; }
    void DPdUVW(Point3 dP[3], int) override { dP[0] = dP[1] = dP[2] = Point3(); }
    Point3 UVWNormal(int) override { return {0, 0, 1}; }
    Point2 ScreenCoord() override { return {}; }
    // The width map is read at a strand root, not at a shaded hit: no object box, view,
    // environment or supersampling to speak of, so each query answers a neutral constant.
    Point3 PObjRelBox() override { return point; }
    Point3 DPObj() override { return {}; }
    Point3 DPObjRelBox() override { return {}; }
    Box3 ObjectBox() override { return {Point3(-1, -1, -1), Point3(1, 1, 1)}; }
    Point3 ReflectVector() override { return {0, 0, -1}; }
    Point3 RefractVector(float) override { return {0, 0, 1}; }
    void ScreenUV(Point2& uv, Point2& duv) override { uv = duv = Point2(); }
    AColor EvalEnvironMap(Texmap*, const Point3&) override { return {0, 0, 0, 1}; }
    ObjLightDesc* Light(int) override { return nullptr; }
    int BumpBasisVectors(Point3 dPdUV[2], int, int) override {
        dPdUV[0] = dPdUV[1] = Point3();
        return 0;
    }
    BOOL IsSuperSampleOn() override { return FALSE; }
    BOOL IsTextureSuperSampleOn() override { return FALSE; }
    int GetNSuperSample() override { return 0; }
    float RayConeAngle() override { return 0; }
    float CamNearRange() override { return 0; }
    float CamFarRange() override { return 0; }
    Point3 PointTo(const Point3& p, RefFrame) override { return p; }
    Point3 PointFrom(const Point3& p, RefFrame) override { return p; }
    Point3 VectorTo(const Point3& v, RefFrame) override { return v; }
    Point3 VectorFrom(const Point3& v, RefFrame) override { return v; }
};

}  // namespace LumoUtils
