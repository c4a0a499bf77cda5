// The renderer core: frame, camera and settings data, the progress log, the geometry
// collection and the tracing services the shading side calls.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "lumocore/channels.h"
#include "lumocore/context.h"
#include "lumocore/frame_data.h"
#include "lumocore/primitive.h"
#include "lumocore/primitive_server.h"
#include "lumocore/progress_log.h"
#include "lumocore/shading.h"
#include "lumocore/triangle_mesh.h"

namespace LumoUtils {

class Scene;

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
    // Returns the render id of the mesh's first face.
    int addTriangleMesh(const TriangleMesh& mesh);
    // Builds the acceleration structures over everything registered.
    void compileScene();

    // Tracing. traceRay leaves the closest hit in the ray; intersectScene traces the context's
    // ray and fills the hit record, nonzero on a hit.
    bool traceRay(RayRecord& ray, int thread);
    int intersectScene(LumoContext& ctx, HitRecord& hit);
    // Traces the rays of a bunch (tmin 0, no tmax) and fills `hits` and one hit record per
    // ray slot. Each hit primitive fills the records of its rays through its bunch form;
    // where that answers with an error, its rays are filled one by one. Answers the hits.
    int intersectBunch(RayBunch& bunch, BunchHits& hits, HitRecord* out, int thread);
    // Leaves the environment colour along the context's ray in its resultColor.
    void computeEnvironment(LumoContext& ctx);

    // Runs the sampler over sample values until the estimate settles; answers the samples taken
    // and the weighted mean colour.
    int sampleAdaptive(LumoContext& rc, AdaptiveColorSampler& sampler, Color& result);
    // The next sample value of the context's stream, in [0, 1).
    float getSampleValue(LumoContext& ctx, int dimension);

    // Shades the context's hit: through the hit's shadeable when it has one, else through the
    // surface shader.
    void shadeHit(LumoContext& ctx);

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
    ProgressLog log_;
    DynamicPrimitiveServer server_;
    std::unique_ptr<Scene> scene_;
    HeadlightShader headlight_;
    SurfaceShader* shader_ = &headlight_;
    EnvironmentShader* environment_ = nullptr;

    struct ThreadState;
    // The nodes of the frame's registered primitives, by the index their items carry.
    struct NodeIds {
        const RenderNodeInfo* info;
        int materialID;
    };
    std::vector<NodeIds> nodes_;
    int registeringNode_ = -1;
    std::vector<std::unique_ptr<ThreadState>> threads_;
};

}  // namespace LumoUtils
