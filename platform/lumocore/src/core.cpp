/*
 * Owns a frame's scene and its per-thread shading contexts, and answers the rays those contexts
 * send. Geometry is registered between beginFrame and compileScene, and until compileScene has run
 * each ray misses. A traced ray goes through the triangles, the unbounded primitives and the boxed
 * primitives on a single ray record, and fillHit turns the result into the hit that shading reads.
 * Contexts come from a fixed store per thread that works as a stack, so they are released in the
 * reverse order of their use. The render thread index picks the store and is passed on to geometry
 * callbacks.
 */
#include "lumocore/core.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <exception>

#include "lumocore/shade_interfaces.h"
#include "scene.h"

namespace LumoUtils {

namespace {
// One of these is the thread's root, which leaves 63 for secondary rays that are alive at the same
// time.
constexpr int kContextsPerThread = 64;
}

namespace {

// An empty box has no corners to judge, so it passes.
bool withinRenderRange(const StaticBox& b) {
    return b.isEmpty() || cornersWithinRenderRange(b.min, b.max);
}

}  // namespace

// What one render thread works with. Contexts below used are taken and the rest are free. Each
// context is allocated on its own, so pointers to it hold until beginFrame rebuilds the store.
struct LumoCore::ThreadState {
    std::vector<std::unique_ptr<LumoContext>> store;
    int used = 1;  // the root context is always in use
    ChannelWriter writer;
};

LumoCore::LumoCore() : server_(log_), scene_(std::make_unique<Scene>()) {
    sequence_.errorLog = &log_;
    // A new core has contexts and channel writers at once. Changed thread counts or channels take
    // effect at the next beginFrame.
    beginFrame();
}

LumoCore::~LumoCore() {
    endFrame();
}

void LumoCore::beginFrame() {
    endFrame();
    int threads = std::max(1, frame_.renderThreads);
    frame_.renderThreads = threads;
    server_.setThreadCount(threads);
    // Every context of the last frame dies here, so references from rootContext must be fetched
    // again.
    threads_.clear();
    for (int t = 0; t < threads; ++t) {
        auto state = std::make_unique<ThreadState>();
        state->writer.resize(int(frame_.channels.size()));
        // The aliases come after resize, which would clear them, and are cut to the channel count
        // it set.
        state->writer.setAliases(frame_.channels);
        for (int i = 0; i < kContextsPerThread; ++i) {
            state->store.push_back(std::make_unique<LumoContext>());
            state->store.back()->storeIndex = i;
        }
        threads_.push_back(std::move(state));
    }
    // Only roots are wired to the core here; a secondary gets its core, thread and writer from the
    // context that spawns it.
    for (int t = 0; t < threads; ++t) {
        LumoContext& root = *threads_[t]->store[0];
        root.core = this;
        root.threadIndex = t;
        root.channelWriter = &threads_[t]->writer;
    }
}

void LumoCore::endFrame() {
    server_.collapseAll(0);
    server_.forgetTopLevelNodes();
    scene_->clear();
    nodes_.clear();
    // The index pointed into the node list just cleared, so later registrations belong to no node
    // until one is set.
    registeringNode_ = -1;
    farPrimitives_ = 0;
}

int LumoCore::newPrimitiveID() {
    return server_.newPrimitiveID();
}

void LumoCore::registerStaticPrimitive(GeometryGenerator* primitive, GeometryGenerator* owner,
                                       int id) {
    if (!primitive)
        return;
    // Without a box this primitive cannot be sorted into the tree, so traceRay tests it against
    // every ray. Many of these slow down the whole frame.
    scene_->unbounded.push_back({primitive, nullptr, owner, id, registeringNode_});
    scene_->compiled = false;
}

void LumoCore::registerStaticPrimitive(StaticDynamicPrimitive* primitive, GeometryGenerator* owner,
                                       int id) {
    if (!primitive)
        return;
    StaticBox bounds = primitiveBounds(primitive, false);
    // Geometry too far out is left out and only counted; the caller gets no error.
    if (!withinRenderRange(bounds)) {
        ++farPrimitives_;
        return;
    }
    PrimItem item{primitive, nullptr, owner, id, registeringNode_};
    // Only a primitive that can expand into further geometry needs a node in the server.
    if (primitive->canExpand())
        item.node = server_.newTopLevelNode(primitive, false);
    scene_->primitives.add(item, bounds);
    scene_->compiled = false;
}

void LumoCore::addDynamicPrimitive(StaticDynamicPrimitive* primitive, GeometryGenerator* owner,
                                   int id) {
    registerStaticPrimitive(primitive, owner, id);
}

void LumoCore::addMovingDynamicPrimitive(MovingDynamicPrimitive* primitive,
                                         GeometryGenerator* owner, int id) {
    if (!primitive)
        return;
    StaticBox bounds = primitiveBounds(primitive, true);
    if (!withinRenderRange(bounds)) {
        ++farPrimitives_;
        return;
    }
    PrimItem item{primitive, nullptr, owner, id, registeringNode_};
    if (primitive->canExpand())
        item.node = server_.newTopLevelNode(primitive, true);
    scene_->primitives.add(item, bounds);
    scene_->compiled = false;
}

// Sets the node for all primitives registered after it, until the next call; null ends the
// association. Items store an index into nodes_ and not a pointer, and each call adds an entry, so
// the same node with two materials takes two entries.
void LumoCore::setRegisteringNode(const RenderNodeInfo* node, int materialID) {
    registeringNode_ = -1;
    if (!node)
        return;
    nodes_.push_back({node, materialID});
    registeringNode_ = int(nodes_.size()) - 1;
}

int LumoCore::addTriangleMesh(const TriangleMesh& mesh) {
    TriangleMesh copy = mesh;
    // A negative firstId asks for a run of ids, one per face: 12 faces take 12 ids in a row and
    // the first is returned. A mesh that brings its own firstId keeps it.
    if (copy.firstId < 0)
        copy.firstId = server_.reserveIds(int(copy.faces.size()));
    // Read now, because the mesh is moved away on the next line.
    int first = copy.firstId;
    scene_->triangles.addMesh(std::move(copy));
    scene_->compiled = false;
    return first;
}

// Builds both search structures. It has to run again after any registration, since each one marks
// the scene as not compiled.
void LumoCore::compileScene() {
    int threads = std::max(1, frame_.renderThreads);
    scene_->triangles.build(threads);
    scene_->primitives.build(threads);
    scene_->compiled = true;
    log_.detail("Scene compiled: %zu triangles, %zu primitives, %zu unbounded",
                scene_->triangles.triangleCount(), scene_->primitives.size(),
                scene_->unbounded.size());
}

bool LumoCore::traceRay(RayRecord& ray, int thread) {
    if (!scene_->compiled)
        return false;
    // The record may have been used before, so an old hit is wiped: an infinite hitT lets any
    // distance count as nearer, and fillHit tells a triangle from a primitive by hitTriangle.
    ray.hitPrimitive = nullptr;
    ray.hitTriangle = -1;
    ray.hitNode = -1;
    ray.hitT = std::numeric_limits<double>::infinity();
    scene_->triangles.intersect(ray);
    for (const PrimItem& item : scene_->unbounded)
        if (intersectLeaf(item, ray))
            ray.hitNode = item.nodeIndex;
    scene_->primitives.intersect(ray, thread, server_);
    return ray.hasHit();
}

// Call this only for a ray that hit something. intersectBunch passes false for primitiveLast
// because it makes the primitives' final call itself, for many rays at once.
void LumoCore::fillHit(const RayRecord& ray, HitRecord& hit, int thread, bool primitiveLast) {
    hit = HitRecord();
    hit.distance = ray.hitT;
    for (int a = 0; a < 3; ++a)
        hit.point[a] = ray.origin[a] + double(ray.dir[a]) * ray.hitT;
    hit.id = ray.hitId;
    if (ray.hitTriangle >= 0) {
        const TriangleSet& tris = scene_->triangles;
        // The triangle's own block holds its face and corner: the mesh's arrays are read only
        // for vertex normals.
        const std::uint32_t slot = std::uint32_t(ray.hitTriangle);
        const TriangleSet::Record rec = tris.record(slot);
        const TriangleMesh& m = tris.mesh(rec.mesh);
        // The two stored coordinates weight the second and third corner and the first gets the
        // rest: u 0.5 and v 0.2 leave w 0.3. The vertex normals below are blended with the same
        // weights.
        float u = ray.hitCoords[0], v = ray.hitCoords[1], w = 1.0f - u - v;
        hit.faceIndex = int(rec.face);
        hit.bary = Point3(w, u, v);
        tris.corner(slot, hit.faceBase, hit.faceEdge1, hit.faceEdge2);
        hit.nodeInfo = m.nodeInfo;
        hit.materialID = m.materialID;
        // The order of the corners decides which way this points, and with it which side counts as
        // the back.
        hit.geomNormal = CrossProd(hit.faceEdge1, hit.faceEdge2).Normalize();
        hit.smoothNormal = hit.geomNormal;
        if (!m.vertexNormals.empty()) {
            const auto& f = m.faces[rec.face];
            Point3 n =
                m.vertexNormals[f[0]] * w + m.vertexNormals[f[1]] * u + m.vertexNormals[f[2]] * v;
            // Opposing vertex normals can cancel to zero; the geometric normal then stays.
            if (n.LengthSquared() > 0)
                hit.smoothNormal = n.Normalize();
        }
        // The owner is asked last, as its callbacks receive the hit and may read the point,
        // normals and material filled in above.
        if (GeometryGenerator* owner = m.owner) {
            hit.shadeable = owner->getShadeable(ray, hit, thread);
            hit.shadeInstance = owner->getShadeInstance(ray, hit, thread);
            hit.shadeData = owner->getShadeData(ray, hit, thread);
            hit.surfaceProperties = owner->getSurfaceProperties(ray, hit, thread);
        }
        return;
    }
    GeometryGenerator* prim = ray.hitPrimitive;
    hit.primitive = prim;
    // Primitives registered without a node carry -1 and leave the node and material at their
    // defaults.
    if (ray.hitNode >= 0 && ray.hitNode < int(nodes_.size())) {
        hit.nodeInfo = nodes_[std::size_t(ray.hitNode)].info;
        hit.materialID = nodes_[std::size_t(ray.hitNode)].materialID;
    }
    hit.geomNormal = prim->getGeomNormal(ray);
    hit.smoothNormal = prim->getSmoothNormal(ray);
    hit.shadeable = prim->getShadeable(ray, hit, thread);
    hit.shadeInstance = prim->getShadeInstance(ray, hit, thread);
    hit.shadeData = prim->getShadeData(ray, hit, thread);
    hit.surfaceProperties = prim->getSurfaceProperties(ray, hit, thread);
    // The primitive (or the owner it delegates to) has the last word on every field.
    if (primitiveLast)
        prim->setIntersectionData(ray, hit, thread);
}

// Traces up to kBunchSize rays one after another and then completes the hit records per primitive.
// Entries of out are written only for rays that hit, so the caller must check hits.hit before
// reading one.
int LumoCore::intersectBunch(RayBunch& bunch, BunchHits& hits, HitRecord* out, int thread) {
    const int count = std::clamp(bunch.count, 0, kBunchSize);
    std::array<RayRecord, kBunchSize> rays;
    int hitCount = 0;
    for (int s = 0; s < count; ++s) {
        RayRecord& r = rays[std::size_t(s)];
        r = RayRecord();
        for (int a = 0; a < 3; ++a) {
            r.origin[a] = bunch.origin[a][s];
            r.dir[a] = bunch.dir[a][s];
        }
        r.time = bunch.time[s];
        r.skipId = bunch.skipId[s];
        hits.hit[s] = traceRay(r, thread) ? 1 : 0;
        hits.t[s] = r.hitT;
        hits.primitive[s] = r.hitPrimitive;
        hits.id[s] = r.hitId;
        std::copy(r.hitCoords, r.hitCoords + 3, hits.coords[s]);
        std::copy(r.hitVector0, r.hitVector0 + 3, hits.vector0[s]);
        std::copy(r.hitVector1, r.hitVector1 + 3, hits.vector1[s]);
        if (hits.hit[s]) {
            ++hitCount;
            fillHit(r, out[s], thread, false);
        }
    }
    bunch.allMissed = hitCount == 0 ? 1 : 0;
    // One bunch call per hit primitive, over the slots it hit.
    std::array<bool, kBunchSize> done{};
    std::array<int, kBunchSize> slots;
    for (int s = 0; s < count; ++s) {
        // Hits without a primitive need no bunch call, as fillHit has already completed them.
        GeometryGenerator* prim = hits.hit[s] ? hits.primitive[s] : nullptr;
        if (!prim || done[std::size_t(s)])
            continue;
        int n = 0;
        // Collects the remaining slots of the same primitive. Hits on A, B, A and a miss give one
        // call for A with slots 0 and 2 and one for B with slot 1; done keeps slot 2 from starting
        // a second call for A.
        for (int k = s; k < count; ++k)
            if (hits.hit[k] && hits.primitive[k] == prim && !done[std::size_t(k)]) {
                slots[std::size_t(n++)] = k;
                done[std::size_t(k)] = true;
            }
        try {
            prim->setIntersectionDataBunch(bunch, hits, out, slots.data(), n);
        } catch (const std::exception& e) {
            // Geometry that cannot fill bunch records (hair) is filled ray by ray.
            for (int i = 0; i < n; ++i) {
                // All slots of the group are filled again, including those the failed call may
                // have reached.
                const int k = slots[std::size_t(i)];
                prim->setIntersectionData(rays[std::size_t(k)], out[k], thread);
            }
        }
    }
    return hitCount;
}

int LumoCore::intersectScene(LumoContext& ctx, HitRecord& hit) {
    int thread = ctx.threadIndex;
    if (thread < 0 || thread >= int(threads_.size())) {
        log_.error("intersectScene: render thread %d is not one of the frame's", thread);
        return 0;
    }
    // Tracing works on a copy, so a miss leaves the context's ray as it was.
    RayRecord ray = ctx.ray;
    if (!traceRay(ray, thread))
        return 0;
    fillHit(ray, hit, thread);
    ctx.ray.hitT = ray.hitT;
    ctx.ray.hitPrimitive = ray.hitPrimitive;
    ctx.ray.hitTriangle = ray.hitTriangle;
    ctx.ray.hitNode = ray.hitNode;
    ctx.ray.hitId = ray.hitId;
    std::copy(ray.hitCoords, ray.hitCoords + 3, ctx.ray.hitCoords);
    std::copy(ray.hitVector0, ray.hitVector0 + 3, ctx.ray.hitVector0);
    std::copy(ray.hitVector1, ray.hitVector1 + 3, ctx.ray.hitVector1);
    std::copy(hit.point, hit.point + 3, ctx.lastHitPoint);
    ctx.lastHitSurface = hit.id;
    // The skip id keeps a continuing ray off the surface it leaves, so it may start at once.
    ctx.continuationDistance = 0;
    return 1;
}

void LumoCore::shadeHit(LumoContext& ctx) {
    // A hit without a shadeable of its own falls back to the core's surface shader.
    if (ctx.shadeable)
        ctx.shadeable->shade(ctx);
    else
        shader_->shade(ctx);
}

void LumoCore::computeEnvironment(LumoContext& ctx) {
    ctx.resultColor = environment_ ? environment_->lookup(ctx) : settings_.background;
    ctx.resultTransparency = Color();
}

// Averages weighted colours from the sampler until the estimate is steady or the maximum is
// reached, and returns the number of samples taken, 0 if no context was free. One secondary
// context serves all the samples.
int LumoCore::sampleAdaptive(LumoContext& rc, AdaptiveColorSampler& sampler, Color& result) {
    result = Color();
    LumoContext* s = rc.spawnSecondary(RayKind::Occlusion);
    if (!s) {
        log_.warning("sampleAdaptive: no secondary context left at ray depth %d", rc.rayDepth);
        return 0;
    }
    int minSamples = std::max(1, settings_.adaptiveMinSamples);
    // A maximum set below the minimum is raised to it, so at least one sample is always taken.
    int maxSamples = std::max(minSamples, settings_.adaptiveMaxSamples);
    Color sum;
    double weightSum = 0, lumSum = 0, lumSq = 0;
    int taken = 0;
    while (taken < maxSamples) {
        Color c;
        float weight = 1.0f;
        float u = rc.samples.next();
        sampler.sampleColor(c, rc, *s, u, weight);
        ++taken;
        // A zero, negative or non-finite weight adds no colour, but the sample still counts, which
        // keeps the loop finite.
        if (weight > 0 && std::isfinite(weight)) {
            sum += c * weight;
            weightSum += weight;
            double lum = (c.r + c.g + c.b) / 3.0;
            lumSum += lum;
            lumSq += lum * lum;
        }
        if (taken >= minSamples && weightSum > 0) {
            double n = double(taken);
            double mean = lumSum / n;
            // Rounding can push the difference slightly below zero, and its square root would then
            // be NaN and never pass the test.
            double variance = std::max(0.0, lumSq / n - mean * mean);
            // This is the standard error of the mean brightness: four samples of 0.4, 0.6, 0.4 and
            // 0.6 have a variance of 0.01, and the root of 0.01 / 4 is 0.05.
            if (std::sqrt(variance / n) < settings_.adaptiveThreshold)
                break;
        }
    }
    rc.releaseSecondary(s);
    if (weightSum > 0)
        result = sum * float(1.0 / weightSum);
    // The sampler may keep sums of its own, so it receives the same factor, or 0 when no sample
    // counted.
    sampler.multiplyResult(weightSum > 0 ? float(1.0 / weightSum) : 0.0f);
    return taken;
}

float LumoCore::getSampleValue(LumoContext& ctx, int dimension) {
    // Outside a run there is no sample index to spread values by, so the context's own sequence
    // supplies one.
    if (ctx.runCount <= 0)
        return ctx.samples.next();
    // A rank-1 lattice: sample i of the run takes i times an irrational step of the
    // dimension, turned by the run's own rotation. Each dimension's values then cover [0, 1)
    // evenly over the run, and pair with the run's stratified value without lining up.
    const double step = 0.6180339887498949 * double(std::max(1, dimension));
    // The dimension goes into the upper half of the seed, so each dimension of a run gets its own
    // rotation, the same one for all the run's samples.
    const std::uint64_t h = mixBits(ctx.runSeed ^ (std::uint64_t(std::uint32_t(dimension)) << 32));
    // The top 53 bits, as many as a double holds exactly, are scaled to [0, 1).
    const double rotation = double(h >> 11) * (1.0 / 9007199254740992.0);
    double v = double(ctx.runSample) * step + rotation;
    // Keeps the fraction: dimension 1, sample 2 and rotation 0.5 give about 1.736, so 0.736.
    v -= std::floor(v);
    // A double just below 1 can round up to 1.0f; the cap is the largest float below 1.
    return std::min(float(v), 0.99999994f);
}

// Finds a hit without installing it: the context's frame and normals stay as they were, and setHit
// can take over the traced record later.
int LumoCore::trace(LumoContext& ctx, HitRecord& hit) {
    ctx.traced = HitRecord();
    if (!intersectScene(ctx, ctx.traced)) {
        hit = HitRecord();
        return 0;
    }
    hit = ctx.traced;
    return 1;
}

LumoContext& LumoCore::rootContext(int thread) {
    // An index outside the frame's threads throws here, unlike in acquireContext, which returns
    // null.
    return *threads_.at(thread)->store[0];
}

ChannelWriter& LumoCore::channelWriter(int thread) {
    return threads_.at(thread)->writer;
}

LumoContext* LumoCore::acquireContext(int thread) {
    if (thread < 0 || thread >= int(threads_.size()))
        return nullptr;
    ThreadState& t = *threads_[thread];
    // An exhausted store is an ordinary outcome in deep ray trees, and callers have to handle the
    // null.
    if (t.used >= int(t.store.size()))
        return nullptr;
    return t.store[t.used++].get();
}

void LumoCore::releaseContext(LumoContext* ctx) {
    int thread = ctx->threadIndex;
    if (thread < 0 || thread >= int(threads_.size()))
        return;
    ThreadState& t = *threads_[thread];
    // With three contexts in use only the one at index 2 may go. Releasing index 1 first would let
    // acquireContext hand out index 2 while it is still in use, so the call is logged and nothing
    // is freed.
    if (ctx->storeIndex != t.used - 1 || t.store[ctx->storeIndex].get() != ctx) {
        log_.error("releaseSecondary: contexts must be released newest first");
        return;
    }
    --t.used;
}

}  // namespace LumoUtils
