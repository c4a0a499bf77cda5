// Small scenes for the dirt tests: squares parallel to the floor, each an object of its own
// with a render id, a transparency and a count of the hits the tracer reported on it.
#pragma once

#include <memory>
#include <vector>

#include <lumocore/channels.h>
#include <lumocore/core.h>
#include <lumocore/renderer_channels.h>
#include <lumocore/shade_facets.h>

namespace LumoUtils::dirttest {

// One object: its shadeable answers its transparency, its shade data its render id.
class Surface : public GeometryGenerator,
                public RenderShadeable,
                public RenderShadeData,
                public DefaultLumoShadeData {
  public:
    Surface(int renderId, Color transparency) : renderId_(renderId), transparency_(transparency) {}

    RenderShadeable* getShadeable(const RayRecord&, const HitRecord&, int) const override {
        ++const_cast<Surface*>(this)->hits;
        return const_cast<Surface*>(this);
    }
    RenderShadeData* getShadeData(const RayRecord&, const HitRecord&, int) const override {
        return const_cast<Surface*>(this);
    }

    void shade(LumoContext& ctx) override {
        ++shaded;
        ctx.resultTransparency = transparency_;
    }
    int getShadeFlags() override { return 0; }
    PluginInterface* getInterface(int id) override {
        return id == kDefaultLumoShadeDataID && answersFacet
                   ? static_cast<DefaultLumoShadeData*>(this)
                   : nullptr;
    }
    RenderPlugin* getPlugin() override { return this; }
    int getPrimaryInstanceValue(LumoContext&) override { return renderId_; }

    Point3 getUVWcoords(LumoContext&, int) override { return {}; }
    void getUVWderivs(LumoContext&, int, Point3 d[2]) override { d[0] = d[1] = Point3(); }
    void getUVWbases(LumoContext&, int, Point3 b[3]) override { b[0] = b[1] = b[2] = Point3(); }
    Point3 getUVWnormal(LumoContext&, int) override { return {0, 0, 1}; }
    int getMtlID(LumoContext&) override { return 0; }
    int getInstanceValue(LumoContext&) override { return 0; }
    int getAuxValue(LumoContext&) override { return 0; }
    int getUVWSupport() override { return 0; }
    void getUVWbasesAndNormal(LumoContext&, int, Point3 out[4]) override {
        out[0] = out[1] = out[2] = out[3] = Point3();
    }
    int hasTexCoords() override { return 0; }

    int hits = 0, shaded = 0;
    bool answersFacet = true;

  private:
    int renderId_;
    Color transparency_;
};

struct Square {
    float z;
    float half;
    int renderId;
    Color transparency;  // black: opaque
};

// The floor (render id 1, the plane z = 0) and the squares, traced by a real core; the root
// context of thread 0 shades the floor at the origin, seen from straight above.
class Scene {
  public:
    explicit Scene(const std::vector<Square>& squares, int threads = 1) {
        core.frameData().renderThreads = threads;
        core.beginFrame();
        floor = add({0, 1e6f, 1, Color()});
        for (const Square& s : squares)
            surfaces.push_back(add(s));
        core.compileScene();
        // The reflection channels sit at frame positions of their own, not at their aliases.
        writer().resize(int(reflection_.size()));
        writer().setAliases(reflection_);
    }

    ChannelWriter& writer() { return core.channelWriter(0); }
    // The frame position of the channel with that alias.
    int channelOf(int alias) const {
        for (std::size_t c = 0; c < reflection_.size(); ++c)
            if (reflection_[c] && reflection_[c]->getAlias() == alias)
                return int(c);
        return -1;
    }

    // The floor's hit at (x, y, 0), seen along -z from above, as the renderer would hold it.
    LumoContext& floorContext(float x = 0, float y = 0) {
        LumoContext& rc = core.rootContext(0);
        double o[3] = {x, y, 1e5};
        float d[3] = {0, 0, -1};
        rc.setRay(o, d, 0, 1e18);
        HitRecord hit;
        hit.point[0] = x;
        hit.point[1] = y;
        hit.distance = 1e5;
        hit.geomNormal = hit.smoothNormal = Point3(0, 0, 1);
        hit.faceIndex = 0;
        hit.id = floorId;
        hit.shadeable = floor;
        hit.shadeData = floor;
        rc.takeHit(1, hit);
        rc.channelWriter = &writer();
        return rc;
    }

    LumoCore core;
    Surface* floor = nullptr;
    std::vector<Surface*> surfaces;
    int floorId = -1;

  private:
    Surface* add(const Square& s) {
        owned_.push_back(std::make_unique<Surface>(s.renderId, s.transparency));
        TriangleMesh m;
        m.vertices = {{-s.half, -s.half, s.z},
                      {s.half, -s.half, s.z},
                      {s.half, s.half, s.z},
                      {-s.half, s.half, s.z}};
        m.faces = {{0, 1, 2}, {0, 2, 3}};
        m.owner = owned_.back().get();
        const int first = core.addTriangleMesh(m);
        if (floorId < 0)
            floorId = first;
        return owned_.back().get();
    }
    std::vector<std::unique_ptr<Surface>> owned_;
    NamedRenderChannel reflect_{kReflectionChannelAlias, "Reflection"},
        filter_{kReflectionFilterChannelAlias, "ReflectionFilter"},
        raw_{kRawReflectionChannelAlias, "RawReflection"};
    std::vector<RenderChannel*> reflection_{nullptr, &raw_, nullptr, &reflect_, &filter_};
};

}  // namespace LumoUtils::dirttest
