// The renderer core: frame, camera and settings data, the progress log, the geometry
// collection and the tracing services the shading side calls.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "lumocore/channels.h"
#include "lumocore/context.h"
#include "lumocore/frame_data.h"
#include "lumocore/primitive.h"
#include "lumocore/primitive_server.h"
#include "lumocore/progress_log.h"
#include "lumocore/shade_interfaces.h"
#include "lumocore/shading.h"
#include "lumocore/triangle_mesh.h"

namespace LumoUtils {

class Scene;
class BRDFSampler;
class LumoVolume;
class IrradianceMapOwner;
class IrradianceMap;

// The light loop: the renderer-side layer that knows the lights runs it for the core.
class DirectLightSource {
  public:
    virtual ~DirectLightSource() = default;
    // Every light's contribution at the context's shading point through the BRDF, shadows
    // included: per light its samples go to eval, then multiplyLight and lightFinished.
    virtual Color directLight(LumoContext& ctx, BRDFSampler& brdf) = 0;
    // Whether the hit surface casts the light's shadow (a light's exclusion list may leave it
    // out); every surface casts every shadow unless the source says otherwise.
    virtual bool castsShadow(const LumoRenderLight* /*light*/, const HitRecord& /*hit*/) {
        return true;
    }
};

// The optional facet of the services (id kServicesKeepFileNameInterface): whether light-map
// file names are used as given (no frame number) and whether subsurface light is reported as
// self-illumination.
constexpr int kServicesKeepFileNameInterface = 2010220801;
}  // namespace LumoUtils
class ServicesOptions : public PluginInterface {
  public:
    int getInterfaceID() override { return LumoUtils::kServicesKeepFileNameInterface; }
    LumoUtils::RenderPlugin* getPlugin() override { return nullptr; }
    void release() override {}
    virtual int useFileNameAsGiven() = 0;
    virtual int reportSubsurfaceAsSelfIllumination() = 0;
};
namespace LumoUtils {

// The log code of a user file that could not be read or written.
constexpr int kLogUserFileCode = 10000;

class LumoCore {
  public:
    LumoCore();
    ~LumoCore();
    LumoCore(const LumoCore&) = delete;
    LumoCore& operator=(const LumoCore&) = delete;

    FrameData& frameData() { return frame_; }
    const FrameData& frameData() const { return frame_; }
    CameraData& cameraData() { return camera_; }
    const CameraData& cameraData() const { return camera_; }
    RenderSettings& settings() { return settings_; }
    const RenderSettings& settings() const { return settings_; }
    SequenceSettings& sequenceSettings() { return sequence_; }
    const SequenceSettings& sequenceSettings() const { return sequence_; }
    ProgressLog& progressLog() { return log_; }
    DynamicPrimitiveServer& primitiveServer() { return server_; }

    bool isMotionBlur() const { return frame_.motionBlur; }
    int getNumThreads() const { return frame_.renderThreads; }
    float getSecondaryRayOffset() const { return settings_.secondaryRayOffset; }
    int getSurfacePassLimit() const { return settings_.surfacePassLimit; }

    // Sets up per-thread state (context stores, channel writers) for frameData's thread count
    // and channel list, and forgets the previous frame's geometry.
    void beginFrame();
    // Collapses everything expanded and forgets the frame's geometry, before its owners free it.
    void endFrame();

    // The renderer's thread manager for set-up work (deliverables start no threads of their
    // own): runs task(first, last) over [0, count) in chunks of `chunk` on the frame's render
    // threads, the caller's among them, and returns when every chunk is done. A task that
    // throws is logged; the other chunks still run. The set-up progress, when set, is told
    // the items done after each chunk, so that a long geometry preparation shows it moves.
    void runParallel(int count, int chunk, const std::function<void(int, int)>& task);
    // Called under a lock from runParallel; none (the default) reports nothing.
    void setSetupProgress(ProgressFn progress) { setupProgress_ = std::move(progress); }

    // The geometry collection. Registration happens between beginFrame and compileScene.
    int newPrimitiveID();
    // A primitive without a box (an infinite plane) is tested by every ray.
    void registerStaticPrimitive(GeometryGenerator* primitive, GeometryGenerator* owner, int id);
    void registerStaticPrimitive(StaticDynamicPrimitive* primitive, GeometryGenerator* owner,
                                 int id);
    void addDynamicPrimitive(StaticDynamicPrimitive* primitive, GeometryGenerator* owner, int id);
    void addMovingDynamicPrimitive(MovingDynamicPrimitive* primitive, GeometryGenerator* owner,
                                   int id);
    // Primitives registered from here on render this node (null: no node) with this material
    // id: a hit on them, or on anything they expand into, answers the node and the id.
    void setRegisteringNode(const RenderNodeInfo* node, int materialID);
    // Boxed primitives refused this frame for reaching past kMaxRenderCoordinate.
    int farPrimitives() const { return farPrimitives_; }
    // Returns the render id of the mesh's first face.
    int addTriangleMesh(const TriangleMesh& mesh);
    // Builds the acceleration structures over everything registered.
    void compileScene();

    // Tracing. traceRay leaves the closest hit in the ray; intersectScene traces the context's
    // ray and fills the hit record, nonzero on a hit.
    bool traceRay(RayRecord& ray, int thread);
    int intersectScene(LumoContext& ctx, HitRecord& hit);
    // Traces a child context's ray for a material that reads the hit itself: nonzero on a hit,
    // whose distance, point, normals and primitive (render id) fill `hit`. The context keeps
    // the hit too, so that its setHit can take it afterwards.
    int trace(LumoContext& ctx, HitRecord& hit);
    // Traces the rays of a bunch (tmin 0, no tmax) and fills `hits` and one hit record per
    // ray slot. Each hit primitive fills the records of its rays through its bunch form;
    // where that answers with an error, its rays are filled one by one. Answers the hits.
    int intersectBunch(RayBunch& bunch, BunchHits& hits, HitRecord* out, int thread);
    // Leaves the environment colour along the context's ray in its resultColor.
    void computeEnvironment(LumoContext& ctx);

    // Runs the sampler over sample values until the estimate settles; answers the samples taken
    // and the weighted mean colour.
    int sampleAdaptive(LumoContext& rc, AdaptiveColorSampler& sampler, Color& result);
    // The next sample value of the context's stream, in [0, 1). Inside a fixed-count run
    // (below) the secondary's values for a dimension are spread over the run's samples, one
    // per stratum of a rotated lattice, so that they pair evenly with the run's own value.
    float getSampleValue(LumoContext& ctx, int dimension);

    // Runs exactly `count` samples whose values are seeded by the context's pixel, sample and
    // the site's sampler id; answers the samples taken and the weighted mean colour.
    // `setup`, when given, is applied to the child context the samples are taken in before
    // the first of them.
    int sampleAdaptive(LumoContext& rc, AdaptiveColorSampler& sampler, Color& result, int count,
                       int samplerId, ChildContextSetup* setup = nullptr);
    // The same on the caller's own secondary S (spawned where its rays start): at most `count`
    // samples, one when count is 0 or less.
    int sampleAdaptive(Color& result, AdaptiveColorSampler& sampler, LumoContext& rc,
                       LumoContext& secondary, int count, int samplerId);

    // Shades the context's hit: through the hit's shadeable when it has one, else through the
    // surface shader.
    void shadeHit(LumoContext& ctx);

    // Direct light at the context's shading point through the BRDF (the light loop).
    Color computeDirectLight(LumoContext& ctx, BRDFSampler& brdf);
    void setDirectLightSource(DirectLightSource* source) { lights_ = source; }
    // What gets through from `origin` along `dir` up to `distance`: a transparency query
    // through every surface on the way (a surface that asks nothing is opaque).
    // The ray skips the surface of render id `skipId` (by default the one `from` shades).
    Color shadowTransmittance(const LumoContext& from, const double origin[3], const Point3& dir,
                              double distance);
    Color shadowTransmittance(const LumoContext& from, const double origin[3], const Point3& dir,
                              double distance, std::int64_t skipId);
    // What reaches the end of the shadow ray the context holds (its origin, unit direction,
    // tmax as the distance and the surface it skips), as shadowTransmittance.
    Color traceShadow(const LumoContext& shadowRay);
    // The light arriving over the hemisphere of the context's diffuse normal: the background,
    // or with indirect light asked for, cosine-weighted rays traced into the scene.
    Color indirectLight(LumoContext& ctx);
    // Seen through a volume: the ray's segment from its start to its hit (or to nothing).
    void throughVolume(LumoContext& ctx, LumoVolume& volume);

    // Irradiance-map owners register for the current render; the index names the owner's map.
    int addIrradianceMapOwner(IrradianceMapOwner* owner);
    int getNumIrradianceMapOwners() const { return int(owners_.size()); }
    IrradianceMapOwner* getIrradianceMapOwner(int i) const;
    // The owner's map once made (null before, or for an unknown index).
    IrradianceMap* getIrradianceMap(const LumoContext& ctx, int ownerIndex) const;
    // Through the owners: new maps, then after the prepasses the finish and image hooks.
    void newIrradianceMaps();
    void finishIrradianceMaps();
    // Deletes the maps through their owners and forgets the owners.
    void deleteIrradianceMaps();
    IrradianceMap* irradianceMapAt(int i) const;

    // The core's plug-in facets, found by id (the latest added wins); not owned unless `owned`.
    PluginInterface* getInterface(int id);
    int addInterface(PluginInterface* facet, int owned);
    int removeInterface(PluginInterface* facet);
    // The services' optional facets (interface kServicesKeepFileNameInterface); null when none.
    PluginInterface* getServicesInterface(int id);
    void addServicesInterface(PluginInterface* facet) { services_.push_back(facet); }
    // The per-context answer of whether direct-light samples are weighted against the BRDF's
    // own sampling (multiple importance sampling).
    bool useLightWeights(const LumoContext&) const { return settings_.lightWeights; }

    void setSurfaceShader(SurfaceShader* shader) { shader_ = shader ? shader : &headlight_; }
    SurfaceShader& surfaceShader() { return *shader_; }
    void setEnvironment(EnvironmentShader* environment) { environment_ = environment; }

    // Per-thread state, valid after beginFrame.
    LumoContext& rootContext(int thread);
    ChannelWriter& channelWriter(int thread);
    LumoContext* acquireContext(int thread);
    void releaseContext(LumoContext* ctx);

  private:
    // `primitiveLast`: the hit primitive's setIntersectionData has the last word.
    void fillHit(const RayRecord& ray, HitRecord& hit, int thread, bool primitiveLast = true);

    FrameData frame_;
    CameraData camera_;
    RenderSettings settings_;
    SequenceSettings sequence_;
    ProgressLog log_;
    DynamicPrimitiveServer server_;
    std::unique_ptr<Scene> scene_;
    HeadlightShader headlight_;
    SurfaceShader* shader_ = &headlight_;
    EnvironmentShader* environment_ = nullptr;
    DirectLightSource* lights_ = nullptr;
    struct Facet {
        PluginInterface* facet;
        int owned;
    };
    std::vector<Facet> facets_;
    std::vector<PluginInterface*> services_;
    std::vector<IrradianceMapOwner*> owners_;
    std::vector<IrradianceMap*> maps_;

    struct ThreadState;
    // The nodes of the frame's registered primitives, by the index their items carry.
    struct NodeIds {
        const RenderNodeInfo* info;
        int materialID;
    };
    std::vector<NodeIds> nodes_;
    int registeringNode_ = -1;
    int farPrimitives_ = 0;
    ProgressFn setupProgress_;
    std::vector<std::unique_ptr<ThreadState>> threads_;
};

}  // namespace LumoUtils
