// HairLumoPrims2010.dll: the maker's hair primitives library. Its instances read their record of
// the hair data file that setDRA named, at every frame, and hand the strands to the renderer as
// ribbons facing the camera, shaded with their node's material. Test builds lack "setDRA"
// (LUMO_PRIMS_LACK_SETDRA) or throw from the creators (LUMO_PRIMS_THROW).
#include <windows.h>

#include <mutex>
#include <stdexcept>
#include <string>

#include <lumocore/context.h>
#include <lumocore/core.h>
#include <lumocore/primitive.h>
#include <lumorender/render_object.h>
#include <outside/hair_prims.h>

#include "dra_file.h"

namespace {

// Guards draPath, which setDRA writes and the instances read at frame begin.
std::mutex pathLock;
std::string draPath;  // the Windows path setDRA gave

// Returns a copy, so the lock is released before the data file is read.
std::string currentPath() {
    std::lock_guard<std::mutex> guard(pathLock);
    return draPath;
}

// One record of the data file as a renderable object: frameBegin loads it, compileGeometry turns
// it into triangles, and shade handles the hits on them. The load has to come first, since
// compileGeometry works from record_ alone.
class DraHairInstance : public LumoUtils::LumoRenderInstance,
                        public LumoUtils::GeometryGenerator,
                        public LumoUtils::RenderShadeable {
  public:
    DraHairInstance(unsigned index, const HairInstanceProps& props)
        : index_(index), props_(props) {}

    void frameBegin(TimeValue t, LumoUtils::LumoCore* c) override {
        LumoRenderInstance::frameBegin(t, c);
        const std::string path = currentPath();
        std::string why;
        if (!hairprims::readDraRecord(win::localPath(path.c_str()), index_, record_, why)) {
            // A failed read may follow a good frame; clearing the record keeps the earlier hair
            // from being drawn again and makes compileGeometry return 0.
            record_ = hairprims::DraRecord();
            if (c)
                c->progressLog().error("Hair data file \"%s\" %s: its hair is not rendered",
                                       path.c_str(), why.c_str());
        }
    }

    // Returns 1 when a mesh was handed to the core and 0 when there was nothing to add.
    int compileGeometry(LumoUtils::LumoCore* c) override {
        if (!c || record_.strands() == 0)
            return 0;
        const Point3 eye = c->cameraData().position;
        LumoUtils::TriangleMesh mesh;
        const int n = record_.points;
        for (int s = 0; s < record_.strands(); ++s) {
            // Positions lie strand after strand, n points apiece: with n = 4, strand 2 starts at
            // index 8.
            const Point3* p = &record_.positions[std::size_t(s) * std::size_t(n)];
            for (int k = 0; k + 1 < n; ++k) {
                const Point3 along = p[k + 1] - p[k];
                // Perpendicular to both the segment and the line of sight, so the ribbon faces the
                // eye. Its length is the radius, which makes the ribbon two radii wide.
                Point3 side = CrossProd(along, (p[k] - eye)).Normalize() * record_.radius;
                // A segment of no length, or one pointing straight at the eye, has no usable side.
                // The negated test also catches NaN, which a plain comparison with zero would let
                // through.
                if (!(side.LengthSquared() > 0))
                    continue;
                // Index of the quad's first corner. The four corners are pushed in order around
                // the quad, so two triangles sharing the diagonal v to v + 2 cover it; the third
                // quad uses 8, 9, 10 and 8, 10, 11.
                const int v = int(mesh.vertices.size());
                mesh.vertices.insert(mesh.vertices.end(),
                                     {p[k] - side, p[k] + side, p[k + 1] + side, p[k + 1] - side});
                mesh.faces.push_back({v, v + 1, v + 2});
                mesh.faces.push_back({v, v + 2, v + 3});
            }
        }
        if (mesh.faces.empty())
            return 0;
        // The owner ties the triangles to this instance, and nodeInfo to its node.
        mesh.owner = this;
        mesh.nodeInfo = &nodeInfo;
        c->addTriangleMesh(mesh);
        return 1;
    }

    LumoUtils::RenderShadeable* getShadeable(const LumoUtils::RayRecord&,
                                             const LumoUtils::HitRecord&, int) const override {
        // The method is const but has to return a mutable shadeable, hence the cast.
        return const_cast<DraHairInstance*>(this);
    }
    PluginInterface* getInterface(int) override { return nullptr; }
    void shade(LumoUtils::LumoContext& ctx) override {
        ctx.flags |= LumoUtils::kContextFullShade;
        fullShade(ctx, 0);
    }
    int getShadeFlags() override { return 0; }

  private:
    unsigned index_;
    HairInstanceProps props_;
    hairprims::DraRecord record_;
};

LumoUtils::LumoRenderInstance* create(unsigned index, const HairInstanceProps* props) {
#ifdef LUMO_PRIMS_THROW
    (void)index;
    (void)props;
    throw std::runtime_error("hair primitives failed");
#else
    // Null props become default ones, so the instance holds its own copy either way.
    return new DraHairInstance(index, props ? *props : HairInstanceProps{});
#endif
}

}  // namespace

// Resolved by callers and required, but not called: they answer nothing.
LUMO_EXPORT void* createHairVoxelPrimitive() {
    return nullptr;
}
LUMO_EXPORT void* createHairVoxelPrimitives() {
    return nullptr;
}
LUMO_EXPORT void* createHairStaticRenderInstance() {
    return nullptr;
}
LUMO_EXPORT void* importDRA() {
    return nullptr;
}
LUMO_EXPORT void* releaseDRA() {
    return nullptr;
}

#ifndef LUMO_PRIMS_LACK_SETDRA
LUMO_EXPORT void setDRA(const char* path) {
    std::lock_guard<std::mutex> guard(pathLock);
    // A null path clears the stored one. Existing instances pick up the change at their next
    // frameBegin.
    draPath = path ? path : "";
}
#endif

LUMO_EXPORT LumoUtils::LumoRenderInstance* createHairStaticRenderInstanceByID(
    unsigned hairIndex, const HairInstanceProps* props, unsigned) {
    return create(hairIndex, props);
}

// Moving hair is rendered as it stands at the frame.
LUMO_EXPORT LumoUtils::LumoRenderInstance* createHairMovingRenderInstanceByID(
    unsigned hairIndex, const HairInstanceProps* props, unsigned) {
    return create(hairIndex, props);
}
