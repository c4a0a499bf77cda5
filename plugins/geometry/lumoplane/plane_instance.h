// The renderer side of one node's infinite plane: each frame it takes the node's transform and
// registers one unbounded plane primitive, shaded with the node's material, its texture
// coordinates the object-space hit point over 100.
#pragma once

#include <host.h>
#include <lumocore/primitive.h>
#include <lumocore/shade_facets.h>
#include <meshless_instance.h>
#include <shade_data.h>
#include <shade_instance.h>
#include <shadeable.h>
#include <surface_properties.h>

class InfinitePlane;
class InfinitePlaneInstance;

// Hits farther than this are no hits: far off, single-precision plane points can no longer
// be told apart.
inline constexpr double kPlaneFarLimit = 1e8;

// A plane through `point` with normal `normal` (its length the node's Z scale), hit from
// either side.
class PlanePrimitive : public LumoUtils::GenericPrimitive {
  public:
    Point3 getGeomNormal(const LumoUtils::RayRecord&) const override { return normal; }
    Point3 getGeomNormalBunch(const LumoUtils::RayBunch&, const LumoUtils::BunchHits&,
                              int) const override {
        return normal;
    }
    int intersectRay(LumoUtils::RayRecord& ray) const override;
    int getType() const override { return 0x4020212; }

    Point3 point;
    Point3 normal;
};

class PlaneShadeData : public LumoUtils::ShadeData {
  public:
    explicit PlaneShadeData(const InfinitePlaneInstance& owner) : owner_(owner) {}
    Point3 getUVWcoords(LumoUtils::LumoContext& ctx, int channel) override;
    void getUVWderivs(LumoUtils::LumoContext& ctx, int channel, Point3 derivs[2]) override;
    void getUVWbases(LumoUtils::LumoContext& ctx, int channel, Point3 bases[3]) override;
    Point3 getUVWnormal(LumoUtils::LumoContext& ctx, int channel) override;
    int getInstanceValue(LumoUtils::LumoContext&) override;
    int getPrimaryInstanceValue(LumoUtils::LumoContext&) override;
    int getSecondaryInstanceValue(LumoUtils::LumoContext&) override;

  private:
    const InfinitePlaneInstance& owner_;
};

// Render space is world space: the context's own normals and points are answered unchanged;
// object space is the node's.
class PlaneShadeInstance : public LumoUtils::ShadeInstance {
  public:
    explicit PlaneShadeInstance(const InfinitePlaneInstance& owner) : owner_(owner) {}
    Point3 getBasePoint(LumoUtils::LumoContext& ctx, int space) override;
    Point3 getSmoothNormal(LumoUtils::LumoContext& ctx, int) override;
    Point3 getShadingNormal(LumoUtils::LumoContext& ctx, int) override;
    Point3 getGeomNormal(LumoUtils::LumoContext& ctx, int) override;
    Point3 getObjectHitPoint(LumoUtils::LumoContext& ctx) override;
    Point3 renderToObjectVector(LumoUtils::LumoContext&, const Point3& v) override;
    Point3 renderToObjectPoint(LumoUtils::LumoContext&, const Point3& p) override;
    Point3 objectToRenderVector(LumoUtils::LumoContext&, const Point3& v) override;
    Point3 objectToRenderPoint(LumoUtils::LumoContext&, const Point3& p) override;
    Point3 getVelocity(LumoUtils::LumoContext&) override { return {}; }
    LumoUtils::DoublePoint3 getHitPoint(LumoUtils::LumoContext& ctx) override;

  private:
    const InfinitePlaneInstance& owner_;
};

// "EXT_BSDF": the BSDF of the node's material as the renderer's material gives it.
class PlaneBSDF : public LumoUtils::BSDFInterface {
  public:
    explicit PlaneBSDF(InfinitePlaneInstance& owner) : owner_(owner) {}
    LumoUtils::RenderPlugin* getPlugin() override;
    LumoUtils::BSDFSampler* getBSDF(LumoUtils::LumoContext& ctx, int flag) override;
    void releaseBSDF(LumoUtils::LumoContext& ctx, LumoUtils::BSDFSampler* bsdf) override;
    void release() override {}

  private:
    InfinitePlaneInstance& owner_;
};

class InfinitePlaneInstance : public LumoUtils::MeshlessRenderInstance,
                              public LumoUtils::Shadeable,
                              public LumoUtils::GeometryGenerator {
  public:
    InfinitePlaneInstance(InfinitePlane* object, INode* node, LumoUtils::LumoCore* core,
                          int renderID);

    void frameBegin(TimeValue t, LumoUtils::LumoCore* core) override;
    // Registers the plane; none when the node's transform is singular (it has no plane).
    int compileGeometry(LumoUtils::LumoCore* core) override;

    // Shadeable
    PluginInterface* getInterface(int id) override;
    void shade(LumoUtils::LumoContext& ctx) override;

    // The generator part: what a hit on the plane answers.
    void setIntersectionData(const LumoUtils::RayRecord& ray, LumoUtils::HitRecord& hit,
                             int thread) const override;
    void setIntersectionDataBunch(const LumoUtils::RayBunch& bunch,
                                  const LumoUtils::BunchHits& hits, LumoUtils::HitRecord* out,
                                  const int* slots, int count) const override;
    LumoUtils::RenderShadeable* getShadeable(const LumoUtils::RayRecord&,
                                             const LumoUtils::HitRecord&, int) const override;
    LumoUtils::RenderShadeInstance* getShadeInstance(const LumoUtils::RayRecord&,
                                                     const LumoUtils::HitRecord&,
                                                     int) const override;
    LumoUtils::RenderShadeData* getShadeData(const LumoUtils::RayRecord&,
                                             const LumoUtils::HitRecord&, int) const override;
    LumoUtils::RenderSurfaceProperties* getSurfaceProperties(const LumoUtils::RayRecord&,
                                                             const LumoUtils::HitRecord&,
                                                             int) const override;

    // Object to render space and back, in the host's row layout (axes, then origin).
    const Matrix3& objectToRender() const { return tm_; }
    const Matrix3& renderToObject() const { return itm_; }
    const PlanePrimitive& primitive() const { return plane_; }
    bool hasPlane() const { return hasPlane_; }
    PlaneShadeData& shadeData() { return shadeData_; }
    PlaneBSDF& bsdf() { return bsdf_; }

  private:
    void fillHit(const double origin[3], const float dir[3], double t, std::int64_t id,
                 LumoUtils::HitRecord& hit) const;

    Matrix3 tm_, itm_;
    bool hasPlane_ = false;
    Mesh mesh_;
    PlanePrimitive plane_;
    PlaneShadeData shadeData_{*this};
    PlaneShadeInstance shadeInstance_{*this};
    PlaneBSDF bsdf_{*this};
    LumoUtils::SurfaceProperties surface_;
};
