// The shading context of a hair root: what a fur map sees when the fur asks it for a value at
// the root of a hair, outside any ray. Only the root point and the mesh's texture coordinates
// there are real; the rest answers as for a surface facing the viewer.
#pragma once

#include <host/shade_context.h>

#include "fur_mesh_view.h"

class FurSCTex : public ShadeContext {
  public:
    // The root at barycentric weights `bary` of mesh face `face`; the mesh must outlive the
    // context.
    FurSCTex(const FurMeshView& mesh, int face, const Point3& bary);

    bool InMtlEditor() override { return false; }
    int Antialias() override { return 0; }
    int ProjType() override { return 1; }
    INode* Node() override { return nullptr; }
    int NodeID() override { return -1; }
    int FaceNumber() override { return 0; }
    TimeValue CurTime() override { return time_; }

    Point3 P() override { return point_; }
    Point3 DP() override { return dpoint_; }
    Point3 PObj() override { return point_; }
    Point3 BarycentricCoords() override { return {}; }

    // The mesh's coordinates of `channel` at the root; zero when the mesh has none there.
    Point3 UVW(int channel = 0) override;
    Point3 DUVW(int = 0) override { return duvw_; }
    void DPdUVW(Point3 dP[3], int = 0) override { dP[0] = dP[1] = dP[2] = Point3(); }
    Point2 ScreenCoord() override { return {}; }
    Point3 UVWNormal(int = 0) override { return {0, 0, 1}; }

    // The root relative to the mesh's box, -1 to 1 on each axis.
    Point3 PObjRelBox() override;
    Box3 ObjectBox() override { return mesh_.getBBox(); }
    Point3 DPObj() override { return {}; }
    Point3 DPObjRelBox() override { return {}; }
    // A root is seen from nowhere in particular: straight up, from the origin.
    Point3 CamPos() override { return {}; }
    Point3 ReflectVector() override { return {0, 0, 1}; }
    Point3 RefractVector(float) override { return {0, 0, 1}; }
    float GetIOR() override { return 1.0f; }
    void ScreenUV(Point2& uv, Point2& duv) override { uv = duv = Point2(); }
    AColor EvalEnvironMap(Texmap*, const Point3&) override { return AColor(0, 0, 0, 1); }
    // Leaves what it is given: a root has no background.
    void GetBGColor(Color&, Color&, bool = true) override {}

  private:
    const FurMeshView& mesh_;
    int face_;
    Point3 bary_;
    Point3 duvw_{0.001f, 0.001f, 0.001f};
    Point3 point_;
    Point3 dpoint_;
    TimeValue time_ = 0;
};
