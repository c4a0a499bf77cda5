/*
 * Bakes the light reaching the selected nodes into bitmaps laid out by their map channel 1. For
 * each selected node with baking enabled, its faces are rasterised in UV space into a grid of
 * world-space points and normals, the covered grid cells are lit on the core's render threads, and
 * each enabled lighting element gets a bitmap made from the result. The grid, the light values and
 * the bitmap share one row-by-row layout, y * width + x, with row 0 at the top of the texture (v
 * near 1). Each thread works through its own root context of the core, so texels are lit without
 * locking.
 */
#include "bake_pass.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <exception>
#include <mutex>
#include <thread>

#include "host/inode.h"
#include "host/render.h"
#include "lumocore/context.h"
#include "lumocore/core.h"
#include "lumorender/bake.h"
#include "lumorender/lambert_bsdf.h"

namespace LumoUtils {

namespace {

// The normal's transform is the inverse transpose: n' has n . row j of the inverse as its
// j-th component.
Point3 normalToWorld(const Matrix3& worldToObj, const Point3& n) {
    // Under a scale of 2 in x, row 0 of the inverse is (0.5, 0, 0), so the normal (1, 1, 0)
    // becomes (0.5, 1, 0) before normalising and stays perpendicular to the stretched surface.
    Point3 r(DotProd(n, worldToObj.GetRow(0)), DotProd(n, worldToObj.GetRow(1)),
             DotProd(n, worldToObj.GetRow(2)));
    float len = r.Length();
    // A zero normal, as when opposite vertex normals cancel, falls back to +Z instead of dividing
    // by zero.
    return len > 0 ? r / len : Point3(0, 0, 1);
}

// Barycentric coordinates of q in the triangle (a, b, c) of the plane; false when the
// triangle has no area.
bool barycentric(float qx, float qy, const Point3& a, const Point3& b, const Point3& c,
                 Point3& bary) {
    // Twice the signed area. Its sign cancels in the divisions below, so mirrored UV faces work
    // too. With a = (0, 0), b = (1, 0), c = (0, 1) and q = (0.25, 0.25), d is 1 and the result is
    // (0.5, 0.25, 0.25). The negated test also rejects NaN coordinates.
    double d = double(b.x - a.x) * (c.y - a.y) - double(c.x - a.x) * (b.y - a.y);
    if (!(std::fabs(d) > 1e-20))
        return false;
    double l1 = (double(qx - a.x) * (c.y - a.y) - double(c.x - a.x) * (qy - a.y)) / d;
    double l2 = (double(b.x - a.x) * (qy - a.y) - double(qx - a.x) * (b.y - a.y)) / d;
    bary = Point3(float(1 - l1 - l2), float(l1), float(l2));
    return true;
}

// The light before any clamping; total includes direct, so one lighting pass serves both kinds of
// element.
struct BakedLight {
    Color direct, total;
};

// The root context of the thread placed on the texel: its hit is the surface point, seen
// from the normal's side, so the light loop and child rays start there. The point is lifted
// off the surface by the secondary-ray offset, as the plane need not be in the scene.
LumoContext& texelContext(LumoCore& core, int thread, const BakeTexel& texel, int x, int y,
                          std::uint64_t seed) {
    // The thread reuses this context from texel to texel, so the path, sample stream, ray and hit
    // are all set anew here.
    LumoContext& root = core.rootContext(thread);
    root.startPath(RayKind::Other, 0, 0, 0, x, y, 0);
    // The stream is picked by texel and seed, not by thread, so the draws do not depend on how the
    // texels were shared out.
    root.samples = SampleStream::forPixel(x, y, 0, seed);
    const Point3 lifted = texel.point + texel.normal * core.getSecondaryRayOffset();
    // The eye sits one normal length above the lifted point and looks back down, which is why the
    // hit distance below is 1.
    double eye[3] = {lifted.x + texel.normal.x, lifted.y + texel.normal.y,
                     lifted.z + texel.normal.z};
    float toSurface[3] = {-texel.normal.x, -texel.normal.y, -texel.normal.z};
    root.setRay(eye, toSurface, 0.0, 1e18);
    HitRecord hit;
    hit.id = kNoSkipId;  // no surface of the scene is the one baked
    hit.distance = 1;
    hit.point[0] = lifted.x;
    hit.point[1] = lifted.y;
    hit.point[2] = lifted.z;
    hit.smoothNormal = hit.geomNormal = texel.normal;
    root.takeHit(1, hit, kSetHitOutward);
    return root;
}

BakedLight lightTexel(LumoCore& core, int thread, const BakeTexel& texel, int x, int y,
                      int giSamples, std::uint64_t seed) {
    LumoContext& root = texelContext(core, thread, texel, x, y, seed);
    LambertBSDF white(Color(1, 1, 1), texel.normal);
    BakedLight out;
    out.direct = core.computeDirectLight(root, white);
    out.total = out.direct;
    if (giSamples <= 0)
        return out;
    // Stratified over a square grid of the hemisphere's sample space.
    const int side = std::max(1, int(std::ceil(std::sqrt(double(giSamples)))));
    // For 16 samples the grid is 4 by 4, and sample 6 falls in cell (2, 1): u from 0.5 to 0.75, v
    // from 0.25 to 0.5.
    Color sum;
    int taken = 0;
    for (int i = 0; i < giSamples; ++i) {
        float u = (float(i % side) + root.samples.next()) / float(side);
        float v = (float((i / side) % side) + root.samples.next()) / float(side);
        // Adding the random offset can round v up to 1; the limit is the largest float below 1.
        Point3 dir = cosineHemisphereDirection(texel.normal, u, std::min(v, 0.99999994f));
        LumoContext* ray = root.newChild(2, Color(1, 1, 1), kRayGI, dir);
        if (!ray)
            break;
        // The child is released before the next one is requested, so only one is held at a time.
        sum += ray->traceAndShade();
        ray->release();
        ++taken;
    }
    // Directions follow the cosine and the surface is white, so the plain mean is the indirect
    // light. It divides by the rays really taken, since the loop ends early when no child context
    // is available.
    if (taken > 0)
        out.total += sum * (1.0f / float(taken));
    return out;
}

// Runs body(thread, texel) over every texel on the core's render threads.
template <class Body>
bool forEachTexel(LumoCore& core, int count, Body&& body) {
    // The inner max keeps the upper bound at 1 or more, as std::clamp needs; with no texels, one
    // worker starts and finishes at once.
    const int threads = std::clamp(core.getNumThreads(), 1, std::max(1, count));
    // Each index is handed out once, so the body may write its own texel's slot without a lock.
    std::atomic<int> next{0};
    std::atomic<bool> failed{false};
    std::mutex failureMutex;
    std::string failure;
    auto work = [&](int thread) {
        // An exception leaving a std::thread's function would end the program, so it is turned
        // into a flag that stops the other workers before their next texel.
        try {
            for (int i; !failed.load() && (i = next.fetch_add(1)) < count;)
                body(thread, i);
        } catch (const std::exception& e) {
            std::lock_guard<std::mutex> lock(failureMutex);
            // Only the first failure stores its message.
            if (!failed.exchange(true))
                failure = e.what();
        }
    };
    std::vector<std::thread> pool;
    for (int t = 1; t < threads; ++t)
        pool.emplace_back(work, t);
    // The calling thread works as thread 0, and the pool takes the numbers from 1 up.
    work(0);
    // The workers hold references to the locals above, so they must be joined before the failure
    // is read or the function returns.
    for (std::thread& t : pool)
        t.join();
    if (failed)
        core.progressLog().error("The bake stopped: %s", failure.c_str());
    return !failed;
}

Color clamped(const Color& c) {
    return {std::clamp(c.r, 0.0f, 1.0f), std::clamp(c.g, 0.0f, 1.0f), std::clamp(c.b, 0.0f, 1.0f)};
}

// The element's bitmap of the texels' light: direct or total, alpha 1 where covered.
Bitmap* elementBitmap(LumoLightingBakeElement& element, const BakeSettings& settings,
                      const std::vector<BakeTexel>& texels, const std::vector<BakedLight>& light) {
    BitmapInfo info;
    info.SetType(BMM_FLOAT_RGBA_32);
    info.SetWidth(settings.width);
    info.SetHeight(settings.height);
    info.SetFlags(MAP_HAS_ALPHA);
    Bitmap* map = TheManager->Create(&info);
    // Null is passed on to the caller, which gives it to the element in place of a bitmap.
    if (!map)
        return nullptr;
    const bool direct = element.directOnly();
    const bool clamp = element.clampOutput(settings.time);
    std::vector<BMM_Color_fl> row(std::size_t(settings.width));
    for (int y = 0; y < settings.height; ++y) {
        for (int x = 0; x < settings.width; ++x) {
            const std::size_t i = std::size_t(y) * std::size_t(settings.width) + std::size_t(x);
            Color c = direct ? light[i].direct : light[i].total;
            if (clamp)
                c = clamped(c);
            // Alpha tells an uncovered texel from a covered one that is merely dark; clamping
            // leaves it alone.
            row[std::size_t(x)] = {c.r, c.g, c.b, texels[i].covered ? 1.0f : 0.0f};
        }
        map->PutPixels(0, y, settings.width, row.data());
    }
    return map;
}

}  // namespace

std::vector<BakeTexel> bakeTexels(const Mesh& source, const Matrix3& objToWorld, int width,
                                  int height) {
    // Negative sizes count as zero. Without map channel 1 the grid is returned with nothing
    // covered.
    std::vector<BakeTexel> texels(std::size_t(std::max(0, width)) *
                                  std::size_t(std::max(0, height)));
    const MeshMap* map = source.mapSupport(1) ? source.getMap(1) : nullptr;
    if (texels.empty() || !map)
        return texels;
    // The mesh's own vertex normals where it has them (a caller may have set them), else
    // the smoothed ones.
    Mesh smoothed;
    const Mesh* mesh = &source;
    // The source is const, so normals are built on a copy, which must outlive the loop that reads
    // it through the pointer. The map still belongs to the source, and one face index is used for
    // both.
    if (source.numVertexNormals() < source.getNumVerts()) {
        smoothed = source;
        smoothed.buildNormals();
        mesh = &smoothed;
    }
    const Matrix3 worldToObj = Inverse(objToWorld);
    const int nv = mesh->getNumVerts();
    const std::size_t ntv = map->tv.size();
    constexpr float kEdge = -1e-5f;  // centres on an edge belong to the face
    for (int f = 0; f < mesh->getNumFaces() && std::size_t(f) < map->tf.size(); ++f) {
        const Face& face = mesh->faces[std::size_t(f)];
        const TVFace& tf = map->tf[std::size_t(f)];
        bool valid = true;
        // Faces with an index outside the vertices or map vertices are skipped whole.
        for (int c = 0; c < 3; ++c)
            valid = valid && face.v[c] < std::uint32_t(nv) && tf.t[c] < ntv;
        if (!valid)
            continue;
        const Point3 uv[3] = {map->tv[tf.t[0]], map->tv[tf.t[1]], map->tv[tf.t[2]]};
        float umin = std::min({uv[0].x, uv[1].x, uv[2].x}),
              umax = std::max({uv[0].x, uv[1].x, uv[2].x});
        float vmin = std::min({uv[0].y, uv[1].y, uv[2].y}),
              vmax = std::max({uv[0].y, uv[1].y, uv[2].y});
        // Texel x has its centre at u = (x + 0.5) / width, row y at v = 1 - (y + 0.5) / height.
        const int x0 = std::max(0, int(std::ceil(umin * float(width) - 0.5f - 1e-3f)));
        const int x1 = std::min(width - 1, int(std::floor(umax * float(width) - 0.5f + 1e-3f)));
        // Rows run against v, so the largest v gives the first row.
        const int y0 = std::max(0, int(std::ceil((1 - vmax) * float(height) - 0.5f - 1e-3f)));
        const int y1 =
            std::min(height - 1, int(std::floor((1 - vmin) * float(height) - 0.5f + 1e-3f)));
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x) {
                BakeTexel& texel = texels[std::size_t(y) * std::size_t(width) + std::size_t(x)];
                Point3 b;
                // Where faces overlap in UV space or share an edge, the first one in face order
                // keeps the texel.
                if (texel.covered ||
                    !barycentric((float(x) + 0.5f) / float(width),
                                 1.0f - (float(y) + 0.5f) / float(height), uv[0], uv[1], uv[2],
                                 b) ||
                    b.x < kEdge || b.y < kEdge || b.z < kEdge)
                    continue;
                Point3 p, n;
                for (int c = 0; c < 3; ++c) {
                    p += mesh->getVert(int(face.v[c])) * b[c];
                    n += mesh->getNormal(int(face.v[c])) * b[c];
                }
                // The weights that placed the texel in UV space also place it on the face, and
                // normalToWorld restores the blended normal to unit length.
                texel.point = objToWorld.PointTransform(p);
                texel.normal = normalToWorld(worldToObj, n);
                texel.covered = true;
            }
    }
    return texels;
}

// Returns how many nodes were baked. Nodes without enabled lighting elements, a mesh or map
// channel 1 are passed over.
int bakeSelectedNodes(Interface* ip, LumoCore& core, const BakeSettings& settings) {
    int baked = 0;
    for (int s = 0; s < ip->GetSelNodeCount(); ++s) {
        INode* node = ip->GetSelNode(s);
        auto* props = node ? static_cast<INodeBakeProperties*>(
                                 node->GetInterface(NODE_BAKE_PROPERTIES_INTERFACE))
                           : nullptr;
        if (!props || !props->GetBakeEnabled())
            continue;
        std::vector<LumoLightingBakeElement*> elements;
        for (int i = 0; i < props->GetNBakeElements(); ++i)
            if (auto* e = dynamic_cast<LumoLightingBakeElement*>(props->GetBakeElement(i)))
                if (e->enabled(settings.time))
                    elements.push_back(e);
        if (elements.empty())
            continue;
        ObjectState os = node->EvalWorldState(settings.time);
        auto* geom = dynamic_cast<GeomObject*>(os.obj);
        BOOL needDelete = FALSE;
        Mesh* mesh = geom ? geom->GetRenderMesh(settings.time, node, needDelete) : nullptr;
        if (!mesh) {
            core.progressLog().warning("Node \"%s\" has no mesh to bake", node->GetName());
            continue;
        }
        // Read now, because the mesh may be deleted before the answer is used.
        const bool mapped = mesh->mapSupport(1);
        std::vector<BakeTexel> texels =
            bakeTexels(*mesh, node->GetObjectTM(settings.time), settings.width, settings.height);
        // The texels hold their own points and normals, so the mesh can go before lighting starts.
        if (needDelete)
            delete mesh;
        if (!mapped) {
            core.progressLog().warning("Node \"%s\" has no map channel 1 to bake into",
                                       node->GetName());
            continue;
        }
        std::vector<BakedLight> light(texels.size());
        // Counts baked nodes, not selected ones, so a skipped node does not change the noise of
        // those after it, while successive baked nodes get different streams.
        const std::uint64_t seed = std::uint64_t(baked) * 0x9e3779b97f4a7c15ull;
        // The index is split back into a position: with width 4, index 6 is x = 2, y = 1.
        bool ok = forEachTexel(core, int(texels.size()), [&](int thread, int i) {
            if (texels[std::size_t(i)].covered)
                light[std::size_t(i)] =
                    lightTexel(core, thread, texels[std::size_t(i)], i % settings.width,
                               i / settings.width, settings.giSamples, seed);
        });
        // Nodes finished earlier keep their new bitmaps; this node's elements are left as they
        // were.
        if (!ok)
            return baked;
        for (LumoLightingBakeElement* e : elements)
            e->SetRenderBitmap(elementBitmap(*e, settings, texels, light));
        ++baked;
    }
    return baked;
}

}  // namespace LumoUtils
