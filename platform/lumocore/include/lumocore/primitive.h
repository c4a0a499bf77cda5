// The renderer's primitive interface, compiled into every library that hands geometry to the
// tracer. Operations keep the renderer's order; the defaults let a leaf delegate its shading to
// the object that created it and let a dynamic primitive build its children on demand.
#pragma once

#include "host/point3.h"
#include "lumocore/boxes.h"
#include "lumocore/ray.h"

namespace LumoUtils {

class DynamicPrimitiveServer;

class Resource {
  public:
    virtual ~Resource() = default;
};

class GeometryGenerator : public Resource {
  public:
    virtual int canExpand() const { return 0; }
    // Both answer bytes, for the renderer's memory account.
    virtual int expand(void* /*unused*/, int /*thread*/, DynamicPrimitiveServer& /*server*/) {
        return 0;
    }
    virtual int collapse(void* /*unused*/, int /*thread*/, DynamicPrimitiveServer& /*server*/) {
        return 0;
    }
    virtual int getMemoryUsage() const { return 0; }
    virtual Point3 getGeomNormalBunch(const RayBunch&, const BunchHits&, int /*slot*/) const {
        return {};
    }
    virtual Point3 getGeomNormal(const RayRecord&) const { return {}; }
    virtual Point3 getSmoothNormalBunch(const RayBunch& b, const BunchHits& h, int slot) const {
        return getGeomNormalBunch(b, h, slot);
    }
    virtual Point3 getSmoothNormal(const RayRecord& r) const { return getGeomNormal(r); }
    virtual void setIntersectionDataBunch(const RayBunch&, const BunchHits&, HitRecord* /*out*/,
                                          const int* /*slots*/, int /*count*/) const {}
    virtual void setIntersectionData(const RayRecord&, HitRecord&, int /*thread*/) const {}
    virtual int getIndex() const { return -1; }
    virtual RenderShadeable* getShadeable(const RayRecord&, const HitRecord&, int) const {
        return nullptr;
    }
    virtual RenderShadeInstance* getShadeInstance(const RayRecord&, const HitRecord&, int) const {
        return nullptr;
    }
    virtual RenderShadeData* getShadeData(const RayRecord&, const HitRecord&, int) const {
        return nullptr;
    }
    virtual void* getExtraShadeObject(const RayRecord&, const HitRecord&, int) const {
        return nullptr;
    }
    virtual RenderSurfaceProperties* getSurfaceProperties(const RayRecord&, const HitRecord&,
                                                          int) const {
        return nullptr;
    }
    // Nonzero on a hit strictly inside (tmin, tmax); the hit is written into the ray.
    virtual int intersectRay(RayRecord&) const { return 0; }
    virtual int getType() const { return 0; }
};

// A primitive with an owner (which answers its shading queries) and a render id.
class GenericPrimitive : public GeometryGenerator {
  public:
    void setIntersectionDataBunch(const RayBunch& b, const BunchHits& h, HitRecord* out,
                                  const int* slots, int count) const override {
        if (owner)
            owner->setIntersectionDataBunch(b, h, out, slots, count);
    }
    void setIntersectionData(const RayRecord& r, HitRecord& h, int thread) const override {
        if (owner)
            owner->setIntersectionData(r, h, thread);
    }
    RenderShadeable* getShadeable(const RayRecord& r, const HitRecord& h, int t) const override {
        return owner ? owner->getShadeable(r, h, t) : nullptr;
    }
    RenderShadeInstance* getShadeInstance(const RayRecord& r, const HitRecord& h,
                                          int t) const override {
        return owner ? owner->getShadeInstance(r, h, t) : nullptr;
    }
    RenderShadeData* getShadeData(const RayRecord& r, const HitRecord& h, int t) const override {
        return owner ? owner->getShadeData(r, h, t) : nullptr;
    }
    void* getExtraShadeObject(const RayRecord& r, const HitRecord& h, int t) const override {
        return owner ? owner->getExtraShadeObject(r, h, t) : nullptr;
    }
    RenderSurfaceProperties* getSurfaceProperties(const RayRecord& r, const HitRecord& h,
                                                  int t) const override {
        return owner ? owner->getSurfaceProperties(r, h, t) : nullptr;
    }

    GeometryGenerator* owner = nullptr;
    int id = -1;
};

void notifyCollapse(DynamicPrimitiveServer& server, int thread, GeometryGenerator* primitive);

// A primitive over a box (StaticBox or MovingBox) whose children the renderer builds lazily.
template <class Box>
class DynamicPrimitive : public GenericPrimitive {
  public:
    using BoxType = Box;

    int expand(void*, int thread, DynamicPrimitiveServer& server) override {
        return expandChildren(server, thread);
    }
    // The server hears of the collapse before any child is removed.
    int collapse(void*, int thread, DynamicPrimitiveServer& server) override {
        notifyCollapse(server, thread, this);
        return collapseChildren(server, thread);
    }

    virtual void getBBox(Box& out) const = 0;
    virtual int getBBoxFlag() const = 0;
    virtual void splitBBox(int axis, float position, Box& left, Box& right) const = 0;
    virtual int expandChildren(DynamicPrimitiveServer&, int /*thread*/) { return 0; }
    virtual int collapseChildren(DynamicPrimitiveServer&, int /*thread*/) { return 0; }
};

// A leaf that can also test many rays at once.
template <class Box>
class BunchPrimitive : public DynamicPrimitive<Box> {
  public:
    virtual void intersectBunch(RayBunch& bunch, BunchHits& hits, const float* lower,
                                const float* upper, const int* active, int count) const = 0;
};

using StaticDynamicPrimitive = DynamicPrimitive<StaticBox>;
using MovingDynamicPrimitive = DynamicPrimitive<MovingBox>;

}  // namespace LumoUtils
