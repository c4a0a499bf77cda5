// The host's shading context: what texture maps and materials read of the point being shaded.
// A renderer derives its own context from it and answers ClassID with its own id, so a map can
// tell whether richer renderer data stands behind the reference it was handed.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstdio>

#include "host/box3.h"
#include "host/class_id.h"
#include "host/light_desc.h"
#include "host/point3.h"
#include "host/render_context.h"
#include "host/time.h"

class INode;
class IRenderElement;
class Object;
class Texmap;

// What a material writes back: colour, transparency and the G-buffer id.
struct ShadeOutput {
    Color c;
    Color t;
    float ior = 1.0f;
    int gbufId = 0;
    constexpr void Reset() { *this = ShadeOutput(); }
};

// Coordinate systems a shading context converts points and vectors between.
enum RefFrame { REF_CAMERA = 0, REF_WORLD = 1, REF_OBJECT = 2 };

// Shading modes of the host; renderers shade in SCMODE_NORMAL.
constexpr int SCMODE_NORMAL = 0;
constexpr int SCMODE_SHADOW = 1;

class ShadeContext {
  public:
    virtual ~ShadeContext() = default;

    // Clears what a material wrote back; `n` is the number of elements to clear (-1: all).
    virtual void ResetOutput(int n = -1) {
        (void)n;
        out.Reset();
    }

    // Host contexts answer the null id; a renderer's own context answers the renderer's id.
    virtual Class_ID ClassID() { return Class_ID(0, 0); }
    virtual bool InMtlEditor() { return false; }
    virtual int Antialias() { return 0; }
    virtual int ProjType() { return 0; }
    virtual INode* Node() { return nullptr; }
    virtual int NodeID() { return -1; }
    virtual int FaceNumber() { return 0; }
    virtual TimeValue CurTime() { return 0; }

    // Geometry of the shaded point, in camera (render) space unless a RefFrame says otherwise.
    virtual Point3 P() { return {}; }
    virtual Point3 DP() { return {}; }
    virtual Point3 N() { return normal_; }
    virtual Point3 Normal() { return normal_; }
    virtual void SetNormal(const Point3& n) { normal_ = n; }
    virtual Point3 GNormal() { return normal_; }
    virtual Point3 OrigNormal() { return normal_; }
    virtual Point3 V() { return view_; }
    virtual void SetView(const Point3& v) { view_ = v; }
    virtual Point3 OrigView() { return view_; }
    virtual Point3 BarycentricCoords() { return {}; }

    // Texture coordinates of a mapping channel and their screen derivatives.
    virtual Point3 UVW(int /*channel*/ = 0) { return {}; }
    virtual Point3 DUVW(int /*channel*/ = 0) { return {}; }
    virtual void DPdUVW(Point3 dP[3], int /*channel*/ = 0) { dP[0] = dP[1] = dP[2] = Point3(); }

    // Screen position of the sample, in pixels and in [0,1] image coordinates.
    virtual Point2 ScreenCoord() { return {}; }
    virtual Point3 UVWNormal(int /*channel*/ = 0) { return {0, 0, 1}; }

    // The shaded point in the object space of the node being shaded, its change to the
    // next pixel, and where it lies in the object's box (-1 to 1 on each axis).
    virtual Point3 PObj() { return PointTo(P(), REF_OBJECT); }
    virtual Point3 DPObj() { return {}; }
    virtual Box3 ObjectBox() { return {}; }
    virtual Point3 PObjRelBox() { return {}; }
    virtual Point3 DPObjRelBox() { return {}; }
    // The camera's position, in the context's internal space.
    virtual Point3 CamPos() { return {}; }
    // The view direction mirrored about the normal, and bent through a surface of the ratio
    // of refractive indices `ior` (the reflection where it cannot pass).
    virtual Point3 ReflectVector() {
        Point3 v = V(), n = Normal();
        return v - n * (2 * DotProd(v, n));
    }
    virtual Point3 RefractVector(float ior) {
        Point3 v = V(), n = Normal();
        float c = -DotProd(v, n), eta = ior != 0 ? 1.0f / ior : 1.0f;
        float k = 1 - eta * eta * (1 - c * c);
        return k < 0 ? ReflectVector() : v * eta + n * (eta * c - std::sqrt(k));
    }
    virtual float GetIOR() { return 1.0f; }
    // The sample's place in the image, 0 to 1, and its extent there.
    virtual void ScreenUV(Point2& uv, Point2& duv) { uv = duv = Point2(); }
    // The environment map's colour along the view direction; the background where nothing is
    // behind.
    virtual AColor EvalEnvironMap(Texmap* /*map*/, const Point3& /*view*/) { return {}; }
    virtual void GetBGColor(Color& bg, Color& transparency, bool /*fogBG*/ = true) {
        bg = Color();
        transparency = Color();
    }
    // Material and map G-buffer ids written with the sample.
    virtual void SetGBufferID(int id) { out.gbufId = id; }

    // The lights the renderer lists for the point (nLights of them); none outside shading.
    virtual ObjLightDesc* Light(int /*n*/) { return nullptr; }
    // The object being shaded as the pipeline evaluated it.
    virtual Object* GetEvalObject() { return nullptr; }
    virtual float Curve() { return 0; }
    virtual void SetIOR(float) {}
    // The point's change to the next pixel across and down, where the renderer knows both.
    virtual void DP(Point3& /*dpdx*/, Point3& /*dpdy*/) {}
    // Where the shaded surface point lies on the screen.
    virtual Point2 SurfacePtScreen() { return {}; }
    // The surface's derivatives along the map channel's U and V; 0 when there are none.
    virtual int BumpBasisVectors(Point3 dPdUV[2], int /*axis*/, int /*channel*/ = 1) {
        dPdUV[0] = dPdUV[1] = Point3();
        return 0;
    }
    // Supersampling of the material and of maps: off unless the renderer says otherwise.
    virtual BOOL IsSuperSampleOn() { return FALSE; }
    virtual BOOL IsTextureSuperSampleOn() { return FALSE; }
    virtual int GetNSuperSample() { return 0; }
    virtual float GetSampleSizeScale() { return 1; }
    // The width of the ray's footprint at the point and its spread.
    virtual float RayDiam() { return Length(DP()); }
    virtual float RayConeAngle() { return 0; }
    // The camera's environment range.
    virtual float CamNearRange() { return 0; }
    virtual float CamFarRange() { return 0; }
    virtual FILE* DebugFile() { return nullptr; }
    // The scene's environment along a direction (the background colour and its alpha).
    virtual AColor EvalGlobalEnvironMap(const Point3& /*dir*/) { return {}; }
    // A per-point cache of map results, so a map used twice at one point runs once; the
    // base keeps none.
    virtual BOOL GetCache(Texmap*, AColor&) { return FALSE; }
    virtual BOOL GetCache(Texmap*, float&) { return FALSE; }
    virtual BOOL GetCache(Texmap*, Point3&) { return FALSE; }
    virtual void PutCache(Texmap*, const AColor&) {}
    virtual void PutCache(Texmap*, const float) {}
    virtual void PutCache(Texmap*, const Point3&) {}
    virtual void TossCache(Texmap*) {}
    // The renderer's extension commands.
    virtual std::intptr_t Execute(int /*cmd*/, std::uintptr_t = 0, std::uintptr_t = 0,
                                  std::uintptr_t = 0) {
        return 0;
    }
    // The render elements of the render, through the global render context.
    virtual int NRenderElements() { return globContext ? globContext->NRenderElements() : 0; }
    virtual IRenderElement* GetRenderElement(int n) {
        return globContext ? globContext->GetRenderElement(n) : nullptr;
    }
    // The diffuse light the listed lights give the point.
    virtual Color DiffuseIllum() {
        Color sum;
        for (int i = 0; i < nLights; ++i) {
            ObjLightDesc* light = Light(i);
            Color c;
            Point3 n = Normal(), dir;
            float dotNL = 0, diffuse = 0;
            if (light && light->Illuminate(*this, n, c, dir, dotNL, diffuse) && dotNL > 0)
                sum += c * diffuse;
        }
        return sum;
    }

    virtual Point3 PointTo(const Point3& p, RefFrame /*to*/) { return p; }
    virtual Point3 PointFrom(const Point3& p, RefFrame /*from*/) { return p; }
    virtual Point3 VectorTo(const Point3& v, RefFrame /*to*/) { return v; }
    virtual Point3 VectorFrom(const Point3& v, RefFrame /*from*/) { return v; }
    // Directions between frames without the frames' scale (normals and tangents).
    virtual Point3 VectorToNoScale(const Point3& v, RefFrame to) { return VectorTo(v, to); }
    virtual Point3 VectorFromNoScale(const Point3& v, RefFrame from) { return VectorFrom(v, from); }

    int mode = SCMODE_NORMAL;
    int doMaps = 1;
    int filterMaps = 1;
    int shadow = 1;
    int backFace = 0;
    int mtlNum = 0;
    int nLights = 0;
    int rayLevel = 0;
    int xshadeID = 0;
    Color ambientLight;
    ShadeOutput out;
    RenderGlobalContext* globContext = nullptr;  // not owned; null outside a render
    ObjLightDesc* atmosSkipLight = nullptr;      // the light an atmosphere leaves out

  protected:
    Point3 normal_{0, 0, 1};
    Point3 view_{0, 0, -1};
};
