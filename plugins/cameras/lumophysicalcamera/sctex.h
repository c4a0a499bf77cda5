// A shading context for evaluating a texture map outside any shading, at a point the caller
// chooses: the camera reads its distortion texture through one per mapped pixel. Everything a
// surface would supply answers neutrally: no node, no lights, one coordinate system.
#pragma once

#include <host/ipoint2.h>
#include <host/shade_context.h>

// The caller fills the public fields, then hands the object to a map, whose queries are answered
// from those fields or with constants. Nothing is reset between evaluations, so a reused context
// keeps its old values until the caller overwrites them.
class SCTex : public ShadeContext {
  public:
    SCTex() {
        doMaps = 1;
        filterMaps = 1;
        shadow = 0;
        backFace = 0;
        mtlNum = 0;
        ResetOutput(-1);
    }

    Class_ID ClassID() override { return Class_ID(0, 0); }
    bool InMtlEditor() override { return true; }
    int Antialias() override { return 0; }
    int ProjType() override { return 1; }
    TimeValue CurTime() override { return time; }
    int NodeID() override { return -1; }
    INode* Node() override { return nullptr; }
    Point3 BarycentricCoords() override { return {}; }
    int FaceNumber() override { return 0; }
    // One stored normal serves all the normal queries, so a SetNormal also shows in OrigNormal and
    // GNormal.
    Point3 Normal() override { return normal_; }
    Point3 N() override { return normal_; }
    void SetNormal(const Point3& p) override { normal_ = p; }
    Point3 OrigNormal() override { return Normal(); }
    Point3 GNormal() override { return normal_; }
    Point3 V() override { return view_; }
    void SetView(const Point3& p) override { view_ = p; }
    // As with the normal, there is no separate original: SetView changes this answer too.
    Point3 OrigView() override { return V(); }
    Point3 ReflectVector() override { return {0, 0, 1}; }
    Point3 RefractVector(float) override { return {0, 0, 1}; }
    float GetIOR() override { return 1; }
    Point3 CamPos() override { return {}; }
    Point3 P() override { return point; }
    Point3 DP() override { return dpoint; }
    // Object space and the space of P are the same here, so both return the one point.
    Point3 PObj() override { return point; }
    Point3 DPObj() override { return dpoint; }
    Box3 ObjectBox() override { return Box3(Point3(0, 0, 0), Point3(size, size, size)); }
    // 2 (PObj - box minimum) / box size - 1 per axis.
    Point3 PObjRelBox() override {
        // The box starts at 0, so its minimum drops out of the formula. With size 4, a coordinate
        // of 1 gives 2 * 1 / 4 - 1 = -0.5, while 0 gives -1 and 4 gives 1. The size must not be
        // zero.
        return Point3(2 * point.x / size - 1, 2 * point.y / size - 1, 2 * point.z / size - 1);
    }
    Point3 DPObjRelBox() override { return {}; }
    // Screen mapping reads the same coordinates as UVW, so a map gets one answer whichever of the
    // two it uses.
    void ScreenUV(Point2& uv, Point2& duv) override {
        uv = Point2(uvw.x, uvw.y);
        duv = Point2(duvw.x, duvw.y);
    }
    Point2 ScreenCoord() override { return Point2(float(screen.x), float(screen.y)); }
    // The channel number is ignored: each channel returns the same coordinates.
    Point3 UVW(int = 0) override { return uvw; }
    Point3 DUVW(int = 0) override { return duvw; }
    // Writes three vectors, so the caller's array must hold that many.
    void DPdUVW(Point3 dP[3], int = 0) override { dP[0] = dP[1] = dP[2] = Point3(); }
    Point3 UVWNormal(int = 0) override { return {0, 0, 1}; }
    AColor EvalEnvironMap(Texmap*, const Point3&) override { return AColor(0, 0, 0, 1); }
    // Leaves both colours as the caller passed them.
    void GetBGColor(Color&, Color&, bool = true) override {}
    ObjLightDesc* Light(int) override { return nullptr; }
    Object* GetEvalObject() override { return nullptr; }
    float Curve() override { return 0; }
    void SetIOR(float) override {}
    void DP(Point3&, Point3&) override {}
    Point2 SurfacePtScreen() override { return {}; }
    // Zero basis vectors give a bump map no direction to tilt the normal in.
    int BumpBasisVectors(Point3 dPdUV[2], int, int = 1) override {
        dPdUV[0] = dPdUV[1] = Point3();
        return 0;
    }
    BOOL IsSuperSampleOn() override { return FALSE; }
    BOOL IsTextureSuperSampleOn() override { return FALSE; }
    int GetNSuperSample() override { return 0; }
    float GetSampleSizeScale() override { return 1; }
    // The length of the point's footprint: dpoint = (3, 4, 0) gives 5.
    float RayDiam() override { return Length(DP()); }
    float RayConeAngle() override { return 0; }
    float CamNearRange() override { return 0; }
    float CamFarRange() override { return 0; }
    FILE* DebugFile() override { return nullptr; }
    // Black with zero alpha, unlike EvalEnvironMap, which returns black with alpha 1.
    AColor EvalGlobalEnvironMap(const Point3&) override { return AColor(0, 0, 0, 0); }
    // Each lookup misses and PutCache drops what it is given, so a value found at one point cannot
    // be returned after the caller moves to the next.
    BOOL GetCache(Texmap*, AColor&) override { return FALSE; }
    BOOL GetCache(Texmap*, float&) override { return FALSE; }
    BOOL GetCache(Texmap*, Point3&) override { return FALSE; }
    void PutCache(Texmap*, const AColor&) override {}
    void PutCache(Texmap*, const float) override {}
    void PutCache(Texmap*, const Point3&) override {}
    void TossCache(Texmap*) override {}
    std::intptr_t Execute(int, std::uintptr_t, std::uintptr_t, std::uintptr_t) override {
        return 0;
    }
    // Points and vectors come back unchanged whatever frame is asked for, so converting there and
    // back loses nothing.
    Point3 PointTo(const Point3& p, RefFrame) override { return p; }
    Point3 PointFrom(const Point3& p, RefFrame) override { return p; }
    Point3 VectorTo(const Point3& p, RefFrame) override { return p; }
    Point3 VectorFrom(const Point3& p, RefFrame) override { return p; }

    // Set by the caller before an evaluation.
    float size = 1;
    // duvw and dpoint are the extents that go with uvw and point. Set them together, or a map
    // filters over the footprint of an earlier point.
    Point3 uvw, duvw;
    Point3 point, dpoint;
    IPoint2 screen;
    TimeValue time = 0;
};
