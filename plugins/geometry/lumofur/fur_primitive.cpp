/*
 * Renders fur as a primitive that expands into one record for each face that grows hair, in a
 * static and a moving form. Setup resets the shared state, checks the hair counts against the
 * limits, and generates every strand once to box the faces. Expansion later prepares the same
 * faces again with those boxes and registers them with the primitive server, and collapsing undoes
 * it. Both passes go through prepareFace and the same face rules, so they have to agree on hair
 * counts and face indices. After a hit, the leaf segment leads back to its face record, from which
 * the hit record is filled.
 */
#include "fur_primitive.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <new>
#include <stdexcept>

#include <lumocore/core.h>
#include <lumorender/render_object.h>

#include "fur_shading.h"
#include "hair_boxes.h"

namespace LumoUtils {

// ---------------------------------------------------------------- knot arena

KnotArena::KnotArena() {
    lock_.init();
}

KnotArena::~KnotArena() {
    // freeAll takes the lock, so it has to run before the lock is freed.
    freeAll();
    lock_.free();
}

// The caller holds the lock. Elements still in use go with their blocks, so no strand may touch
// its knots afterwards.
void KnotArena::freeBlocksLocked() {
    while (blocks_) {
        Block* next = blocks_->next;
        std::free(blocks_);
        blocks_ = next;
    }
    // The free list runs through the freed blocks, so it must not survive them.
    free_ = nullptr;
}

// The old blocks go first because their elements have the old size. Sizes are rounded up to a
// multiple of 8 and to at least 8: 300 bytes become 304 and 4 become 8. Zero or less is stored as
// 0, which makes allocate return null.
void KnotArena::reset(int elementBytes) {
    CriticalSectionLock hold(lock_);
    freeBlocksLocked();
    // Elements hold a free-list link while unused, and keep the alignment of their floats.
    elementBytes_ = elementBytes > 0 ? (std::max(elementBytes, 8) + 7) / 8 * 8 : 0;
}

// Keeps the element size, so the arena can be used again without a reset, as happens when a
// collapsed fur is expanded once more.
void KnotArena::freeAll() {
    CriticalSectionLock hold(lock_);
    freeBlocksLocked();
}

// Takes a released element if there is one, else the next unused one of the newest block. Returns
// null when the element size is zero or memory runs out, so callers have to check.
void* KnotArena::allocate() {
    CriticalSectionLock hold(lock_);
    if (elementBytes_ == 0)
        return nullptr;
    if (free_) {
        void* element = free_;
        // The first bytes of a released element hold the pointer to the next one.
        free_ = *static_cast<void**>(element);
        return element;
    }
    // Rounded up to 16 so that the elements start as well aligned as the block itself: a 24-byte
    // header would take 32.
    constexpr std::size_t header = (sizeof(Block) + 15) / 16 * 16;
    // Only the block at the head of the list can have unused elements, as a new one is added just
    // when the head is full.
    if (!blocks_ || blocks_->used == kElementsPerBlock) {
        void* memory = std::malloc(header + std::size_t(elementBytes_) * kElementsPerBlock);
        if (!memory)
            return nullptr;
        blocks_ = new (memory) Block{blocks_, 0};
    }
    std::byte* first = reinterpret_cast<std::byte*>(blocks_) + header;
    return first + std::size_t(elementBytes_) * std::size_t(blocks_->used++);
}

// The element must come from this arena and from after its last reset or freeAll. Its memory stays
// in the block for the next allocate, so releasing does not shrink the arena.
void KnotArena::release(void* element) {
    if (!element)
        return;
    CriticalSectionLock hold(lock_);
    *static_cast<void**>(element) = free_;
    free_ = element;
}

int KnotArena::blockCount() const {
    CriticalSectionLock hold(lock_);
    int n = 0;
    for (const Block* b = blocks_; b; b = b->next)
        ++n;
    return n;
}

// ---------------------------------------------------------------- face rules

bool FurFaceRules::useReferenceAreas() const {
    // The areas are looked up by face index, so they only apply while the mesh has as many faces
    // as at the reference frame. Otherwise the current areas are used.
    return params.refFaceAreas && params.refFaceCount == mesh.getNumFaces();
}

bool FurFaceRules::leftOut(int face) const {
    // Written as a negated comparison so that a NaN area leaves the face out too, just like zero
    // or a negative one.
    return useReferenceAreas() && !(params.refFaceAreas[face] > 0);
}

bool FurFaceRules::placed(int face) const {
    switch (params.placement) {
        case 1:
            return mesh.faceSel[face];
        case 2:
            return int(mesh.faces[std::size_t(face)].getMatID()) == params.materialIndex;
        default:
            return true;
    }
}

// For hairs per area the product is cut to a whole number and one is added, so that even the
// smallest face grows a hair: area 12 at density 0.2 gives 2.4, then 2, then 3 hairs. A negative
// or NaN product gives 1.
int FurFaceRules::strandCount(int face, const Point3 c[3]) const {
    if (params.distribution != 1)
        return std::max(0, params.perFace);
    const double area = useReferenceAreas() ? double(params.refFaceAreas[face])
                                            : CrossProd(c[1] - c[0], c[2] - c[0]).Length() / 2.0;
    const double count = std::trunc(double(float(area) * params.perArea));
    // A hostile density cannot ask for more hairs than there are render ids.
    if (!(count >= 0))
        return 1;
    // Compared as a double before the conversion, because turning a double that is out of range
    // into an int is undefined.
    return count >= double(INT_MAX / 4) ? INT_MAX / 4 : int(count) + 1;
}

namespace {

// The face's corners and vertex normals in render space; false for a face whose vertices the
// mesh does not have.
bool renderCorners(const StaticTransformedMesh& tm, int f, Point3 corners[3], Point3 normals[3]) {
    const Mesh* mesh = tm.meshInfo ? tm.meshInfo->getMesh() : nullptr;
    if (!mesh || f < 0 || f >= mesh->getNumFaces())
        return false;
    const Face& face = mesh->faces[std::size_t(f)];
    for (int c = 0; c < 3; ++c) {
        // On failure the corners handled so far have already been written, so callers must not use
        // the output.
        if (face.v[c] >= std::uint32_t(mesh->getNumVerts()))
            return false;
        corners[c] = mesh->getVert(int(face.v[c])) * tm.objToRender;
        // Normals have a matrix of their own, as a non-uniform scale applied like that of the
        // points would tilt them off the surface.
        normals[c] = VectorTransform(tm.normalObjToRender, tm.meshInfo->getVertexNormal(f, c));
    }
    return true;
}

const Mesh* meshOf(const StaticTransformedMesh* tm) {
    return tm && tm->meshInfo ? tm->meshInfo->getMesh() : nullptr;
}

// Records for the faces the placement selects, an upper bound for the expansion.
int placedFaceBound(const FurParams& params, const Mesh& mesh) {
    // The bound may be too high, since faces without reference area are still counted, but it must
    // not be too low: expandFaces stops once this many records are filled.
    if (params.placement == 1)
        return mesh.faceSel.NumberSet();
    if (params.placement == 2) {
        FurFaceRules rules{params, mesh};
        int n = 0;
        for (int f = 0; f < mesh.getNumFaces(); ++f)
            n += rules.placed(f);
        return n;
    }
    return mesh.getNumFaces();
}

}  // namespace

// ---------------------------------------------------------------- shared base

template <class Box>
void FurPrimitiveBase<Box>::setIntersectionDataBunch(const RayBunch&, const BunchHits&, HitRecord*,
                                                     const int*, int) const {
    throw std::logic_error("Not implemented!");
}

template <class Box>
int FurPrimitiveBase<Box>::generateStrand(int faceId, int hair, const Point3* corners,
                                          const Point3* normals, Point3* knots, Point3* sideA,
                                          Point3* sideB) const {
    // There is no mapper before setup or when setup got no mesh, and then no strand grows.
    if (!mapper_)
        return 0;
    // Subtracting firstFaceId_ turns a render id back into a mesh face index. While boxes are
    // built firstFaceId_ is -1, so face 5 carries id 4; with ids from 100 on it carries 105. Both
    // give index 5, so the boxed strand and the expanded one are asked for the same face.
    return generateHairStrand(*this, *mapper_, faceId - firstFaceId_, hair, corners, normals, knots,
                              sideA, sideB);
}

template <class Box>
Point3 FurPrimitiveBase<Box>::getRootBarycentric(int faceId, int hair) const {
    return hairRootBarycentric(faceId - firstFaceId_, hair);
}

template <class Box>
void FurPrimitiveBase<Box>::splitBBox(int split, float position, Box& left, Box& right) const {
    splitContainerBox(box_, split, position, left, right);
}

// Resets what both kinds of setup share. The face records of an earlier setup must be gone by now,
// as their count is zeroed and the arena that holds their knots is emptied.
template <class Box>
void FurPrimitiveBase<Box>::setupCommon(const StaticTransformedMesh* roots, int arraysPerKnot) {
    firstFaceId_ = -1;
    registered_ = allocated_ = 0;
    // Cosine and sine of the four side directions, a quarter turn apart.
    for (int k = 0; k < 4; ++k) {
        const float angle = 6.2831855f * float(k) / 4;
        ringCos_[k] = std::cos(angle);
        ringSin_[k] = std::sin(angle);
    }
    // Knot counts beyond the per-hair stack buffers grow no hair rather than overrun them.
    knots_ = params.knots >= 2 && params.knots <= kMaxFurKnots ? params.knots : 0;
    // The mapper goes before the view it reads through, and is built after it.
    mapper_.reset();
    rootView_.reset();
    if (roots) {
        rootView_.emplace(*roots);
        const Point3 camera = core ? core->cameraData().position : Point3();
        mapper_.emplace(params, *rootView_, camera);
    }
    // One element holds all arrays of one strand: 8 knots with 3 arrays take 24 points. With zero
    // knots the arena hands out nothing.
    arena_.reset(knots_ * arraysPerKnot * int(sizeof(Point3)));
}

// Tells whether the fur may be expanded at all, and logs the reason if not. The memory test looks
// at each face on its own, while the hair limit applies to the sum over all faces. Without a core
// there is no budget to compare with, so everything passes.
template <class Box>
bool FurPrimitiveBase<Box>::facesFitBudget(const StaticTransformedMesh& roots, int arraysPerKnot,
                                           std::size_t strandBytes) {
    const Mesh* m = meshOf(&roots);
    if (!core || !m)
        return true;
    const std::int64_t budget = core->primitiveServer().memoryBudget();
    const FurFaceRules rules{params, *m};
    const std::int64_t perStrand =
        std::int64_t(knots_) * arraysPerKnot * std::int64_t(sizeof(Point3)) +
        std::int64_t(strandBytes);
    // Needs 64 bits: a single face can ask for INT_MAX / 4 hairs, so five such faces already
    // exceed an int.
    std::int64_t hairs = 0;
    Point3 corners[3], normals[3];
    for (int f = 0; f < m->getNumFaces(); ++f) {
        if (rules.leftOut(f) || !rules.placed(f) || !renderCorners(roots, f, corners, normals))
            continue;
        const std::int64_t count = rules.strandCount(f, corners);
        hairs += count;
        // A budget of zero or less turns the memory test off.
        if (budget > 0 && count * perStrand > budget) {
            core->progressLog().error(
                "Fur \"%s\" is not rendered: its face %d grows %lld hairs, %lld MB once "
                "expanded, more than the geometry memory budget of %lld MB",
                nodeName.c_str(), f, (long long)count, (long long)(count * perStrand >> 20),
                (long long)(budget >> 20));
            return false;
        }
    }
    if (hairs <= kMaxFurHairs)
        return true;
    core->progressLog().error(
        "Fur \"%s\" is not rendered: it grows %lld hairs, more than the %lld one fur may grow",
        nodeName.c_str(), (long long)hairs, (long long)kMaxFurHairs);
    return false;
}

template <class Box>
template <class Face, class Prepare>
void FurPrimitiveBase<Box>::boxFaces(const Mesh& m, std::vector<Box>& boxes, Prepare prepare) {
    const FurFaceRules rules{params, m};
    // Each call has its own Face, reused from one index to the next, and writes only the boxes of
    // its own range. That lets ranges run side by side without a lock, as long as the vector was
    // sized beforehand. Faces that are skipped keep their default box.
    auto range = [&](int first, int last) {
        Face face;
        for (int f = first; f < last; ++f) {
            // The box covers every face, whatever the placement.
            if (rules.leftOut(f) || !prepare(f, face))
                continue;
            boxes[std::size_t(f)] = face.box;
        }
    };
    // Every hair is generated here once: on all render threads when the renderer lends them.
    if (core)
        core->runParallel(m.getNumFaces(), 8, range);
    else
        range(0, m.getNumFaces());
}

template <class Box>
template <class Face, class Prepare>
int FurPrimitiveBase<Box>::expandFaces(DynamicPrimitiveServer& server, int thread, const Mesh* m,
                                       std::unique_ptr<Face[]>& faces, Prepare prepare) {
    registered_ = 0;
    if (!m)
        return 0;
    // Ids are reserved once after each setup and kept when the fur collapses, so a face has the
    // same id each time it is expanded. A reservation that fails leaves -1, and nothing is
    // expanded.
    if (firstFaceId_ == -1)
        firstFaceId_ = server.reserveIds(m->getNumFaces());
    if (firstFaceId_ == -1)
        return 0;
    const FurFaceRules rules{params, *m};
    allocated_ = placedFaceBound(params, *m);
    // Allocated at full size at once, because the server is given pointers to the records and they
    // must not move.
    faces = std::make_unique<Face[]>(std::size_t(allocated_));
    for (int f = 0; f < m->getNumFaces() && registered_ < allocated_; ++f) {
        if (!rules.placed(f) || rules.leftOut(f))
            continue;
        Face& face = faces[std::size_t(registered_)];
        // A face that cannot be prepared does not advance registered_, so the next one takes over
        // its record.
        if (!prepare(f, face))
            continue;
        server.addPrimitive(thread, &face, this, face.id);
        ++registered_;
    }
    // Counts the allocated records, not just the registered ones, so that it matches what
    // collapsing reports as freed.
    return allocated_ * int(sizeof(Face));
}

// The order matters: records are unregistered while they still exist, then destroyed, and the
// arena with their knots is emptied last. Setup and the destructors pass no server, in which case
// nothing is unregistered.
template <class Box>
template <class Face>
void FurPrimitiveBase<Box>::freeFaceRecords(DynamicPrimitiveServer* server, int thread,
                                            std::unique_ptr<Face[]>& faces) {
    if (server)
        for (int i = 0; i < registered_; ++i)
            server->removePrimitive(thread, &faces[std::size_t(i)]);
    faces.reset();
    registered_ = 0;
    arena_.freeAll();
}

template <class Box>
template <class Face>
int FurPrimitiveBase<Box>::collapseFaces(DynamicPrimitiveServer& server, int thread,
                                         std::unique_ptr<Face[]>& faces) {
    // Worked out before allocated_ is cleared. Collapsing a second time therefore reports 0 bytes.
    const int bytes = allocated_ * int(sizeof(Face));
    freeFaceRecords(&server, thread, faces);
    allocated_ = 0;
    return bytes;
}

// Fills what static and moving hits have in common and returns the face record for the rest. If
// the ray did not hit a segment of the given type, it returns null and leaves the hit untouched.
template <class Box>
template <class Segment, class Face>
const Face* FurPrimitiveBase<Box>::fillHairHit(const RayRecord& ray, HitRecord& hit,
                                               RenderShadeable* shadeable,
                                               RenderShadeInstance* shadeInstance,
                                               RenderShadeData* shadeData,
                                               RenderSurfaceProperties* surface) const {
    const auto* segment = hitLeaf<Segment>(ray.hitPrimitive);
    if (!segment)
        return nullptr;
    const auto* face = static_cast<const Face*>(segment->strand().owner);
    hit.primitive = ray.hitPrimitive;
    hit.shadeable = shadeable;
    hit.shadeInstance = shadeInstance;
    hit.shadeData = shadeData;
    hit.volume = nullptr;
    hit.surfaceProperties = surface;
    hit.id = ray.hitId;
    hit.distance = ray.hitT;
    // The direction is widened first so that the product is computed in double, which keeps points
    // far from the origin accurate.
    for (int a = 0; a < 3; ++a)
        hit.point[a] = ray.origin[a] + double(ray.dir[a]) * ray.hitT;
    hit.smoothNormal = this->getSmoothNormal(ray);
    hit.geomNormal = this->getGeomNormal(ray);
    hit.faceIndex = face->id - firstFaceId_;
    // getHitRoot returns the hair's root on the face and also sets the position along the segment,
    // which getBasePoint needs later.
    float along = 0;
    hit.bary = face->getHitRoot(ray, along);
    hit.segmentFraction = along;
    return face;
}

// The member templates are defined in this file, so these two box types are the ones that other
// files can link against.
template class FurPrimitiveBase<StaticBox>;
template class FurPrimitiveBase<MovingBox>;

// ---------------------------------------------------------------- static primitive

StaticFurPrimitive::~StaticFurPrimitive() {
    freeFaces(nullptr, 0);
}

// Fills one face record for both passes. Boxing passes false for useKnownBox because the boxes are
// just being made; expansion passes true and hands over the finished one. The id slot belongs to
// the primitive and not to the record, so it outlives a collapse.
bool StaticFurPrimitive::prepareFace(int f, StaticFurFace& face, bool useKnownBox) {
    Point3 corners[3], normals[3];
    if (!renderCorners(*mesh_, f, corners, normals))
        return false;
    const FurFaceRules rules{params, *meshOf(mesh_)};
    const StaticBox* known = useKnownBox && f < int(faceBoxes_.size()) ? &faceBoxes_[f] : nullptr;
    int* ids = f < int(strandIds_.size()) ? &strandIds_[std::size_t(f)] : nullptr;
    face.init(this, f + firstFaceId_, rules.strandCount(f, corners), corners, normals, known, ids);
    return true;
}

void StaticFurPrimitive::setup(const StaticTransformedMesh* mesh, RenderShadeable* shadeable,
                               RenderSurfaceProperties* surface, RenderShadeData* shadeData,
                               RenderShadeInstance* shadeInstance) {
    freeFaces(nullptr, 0);
    mesh_ = mesh;
    shadeable_ = shadeable;
    surface_ = surface;
    shadeData_ = shadeData;
    shadeInstance_ = shadeInstance;
    setupCommon(mesh, 3);
    box_ = StaticBox();
    faceBoxes_.clear();
    const Mesh* m = meshOf(mesh);
    if (!m)
        return;
    faceBoxes_.resize(std::size_t(m->getNumFaces()));
    strandIds_.assign(std::size_t(m->getNumFaces()), -1);
    // Over the limits, the box stays as empty as it was set above.
    if (!facesFitBudget(*mesh, 3, sizeof(StaticHairStrand)))
        return;
    boxFaces<StaticFurFace>(
        *m, faceBoxes_, [&](int f, StaticFurFace& face) { return prepareFace(f, face, false); });
    // Merged on one thread after the parallel pass, so box_ needs no lock.
    for (const StaticBox& b : faceBoxes_)
        box_.extend(b);
}

int StaticFurPrimitive::expandChildren(DynamicPrimitiveServer& server, int thread) {
    return expandFaces(server, thread, meshOf(mesh_), faces_,
                       [&](int f, StaticFurFace& face) { return prepareFace(f, face, true); });
}

void StaticFurPrimitive::freeFaces(DynamicPrimitiveServer* server, int thread) {
    freeFaceRecords(server, thread, faces_);
}

int StaticFurPrimitive::collapseChildren(DynamicPrimitiveServer& server, int thread) {
    return collapseFaces(server, thread, faces_);
}

void StaticFurPrimitive::setIntersectionData(const RayRecord& ray, HitRecord& hit, int) const {
    const auto* face = fillHairHit<StaticHairSegmentLine, StaticFurFace>(
        ray, hit, shadeable_, shadeInstance_, shadeData_, surface_);
    if (!face)
        return;
    hit.faceBase = face->corners[0];
    hit.faceEdge1 = face->corners[1] - face->corners[0];
    hit.faceEdge2 = face->corners[2] - face->corners[0];
}

// ---------------------------------------------------------------- moving primitive

MovingFurPrimitive::MovingFurPrimitive() : shadeData(std::make_unique<FurShadeData>()) {}

MovingFurPrimitive::~MovingFurPrimitive() {
    freeFaces(nullptr, 0);
}

RenderShadeData* MovingFurPrimitive::getShadeData(const RayRecord&, const HitRecord&, int) const {
    return shadeData.get();
}

bool MovingFurPrimitive::prepareFace(int f, MovingFurFace& face, bool useKnownBox) {
    Point3 c0[3], n0[3], c1[3], n1[3];
    if (!renderCorners(*start_, f, c0, n0))
        return false;
    // An end snapshot that lost the face holds it still.
    if (!end_ || !renderCorners(*end_, f, c1, n1)) {
        std::copy(c0, c0 + 3, c1);
        std::copy(n0, n0 + 3, n1);
    }
    // The hair count comes from the start corners alone, so a face that stretches during the
    // interval has the same number of hairs at both ends.
    const FurFaceRules rules{params, *meshOf(start_)};
    const MovingBox* known = useKnownBox && f < int(faceBoxes_.size()) ? &faceBoxes_[f] : nullptr;
    int* ids = f < int(strandIds_.size()) ? &strandIds_[std::size_t(f)] : nullptr;
    face.init(this, f + firstFaceId_, rules.strandCount(f, c0), t0_, c0, n0, t1_, c1, n1, known,
              ids);
    return true;
}

void MovingFurPrimitive::setup(LumoRenderInstance* instance, const StaticTransformedMesh* start,
                               const StaticTransformedMesh* end, float intervalStart,
                               float intervalEnd, RenderShadeable* shadeable,
                               RenderSurfaceProperties* surface,
                               const StaticTransformedMesh* firstSample) {
    freeFaces(nullptr, 0);
    instance_ = instance;
    start_ = start;
    end_ = end;
    first_ = firstSample;
    t0_ = intervalStart;
    t1_ = intervalEnd;
    shadeable_ = shadeable;
    surface_ = surface;
    // Twice the arrays of the static fur, because a moving strand is described at both ends of the
    // interval.
    setupCommon(start, 6);
    box_ = MovingBox();
    faceBoxes_.clear();
    const Mesh* m = meshOf(start);
    if (!m)
        return;
    faceBoxes_.resize(std::size_t(m->getNumFaces()));
    strandIds_.assign(std::size_t(m->getNumFaces()), -1);
    if (!facesFitBudget(*start, 6, sizeof(MovingHairStrand)))
        return;
    boxFaces<MovingFurFace>(
        *m, faceBoxes_, [&](int f, MovingFurFace& face) { return prepareFace(f, face, false); });
    for (const MovingBox& fb : faceBoxes_) {
        // A face that was left out has no meaningful times, which would otherwise enter the
        // minimum and maximum below.
        if (fb.isEmpty())
            continue;
        // The first box is copied whole, so the times start from real values and not from those of
        // an empty box.
        if (box_.isEmpty()) {
            box_ = fb;
            continue;
        }
        box_.t0 = std::min(box_.t0, fb.t0);
        box_.t1 = std::max(box_.t1, fb.t1);
        box_.position.extend(fb.position);
        box_.velocity.extend(fb.velocity);
    }
}

int MovingFurPrimitive::expandChildren(DynamicPrimitiveServer& server, int thread) {
    return expandFaces(server, thread, meshOf(start_), faces_,
                       [&](int f, MovingFurFace& face) { return prepareFace(f, face, true); });
}

void MovingFurPrimitive::freeFaces(DynamicPrimitiveServer* server, int thread) {
    freeFaceRecords(server, thread, faces_);
}

int MovingFurPrimitive::collapseChildren(DynamicPrimitiveServer& server, int thread) {
    return collapseFaces(server, thread, faces_);
}

void MovingFurPrimitive::setIntersectionData(const RayRecord& ray, HitRecord& hit, int) const {
    // The primitive serves as the shade instance of its own hits. The cast is needed because this
    // method is const while the hit record takes a non-const pointer.
    const auto* face = fillHairHit<MovingHairSegmentLine, MovingFurFace>(
        ray, hit, shadeable_, const_cast<MovingFurPrimitive*>(this), shadeData.get(), surface_);
    if (!face)
        return;
    Point3 corners[3];
    // The corners are those at the ray's time, so the reported face matches the moment the hair
    // was hit.
    face->getCornersAt(ray.time, corners);
    hit.faceBase = corners[0];
    hit.faceEdge1 = corners[1] - corners[0];
    hit.faceEdge2 = corners[2] - corners[0];
}

// The ray's place in the interval: with 2 to 4 and a ray at 2.5 it is 0.25. An interval of no
// length gives 0, the start. The result is not clamped, so a time outside the interval
// extrapolates.
float MovingFurPrimitive::blend(const LumoContext& ctx) const {
    const float span = t1_ - t0_;
    return span != 0 ? (ctx.ray.time - t0_) / span : 0.0f;
}

// Transforms the point with both snapshots and blends the two results. Without an end snapshot the
// start's result is used for both, and without any snapshot the point comes back unchanged. The
// other conversions below follow the same pattern.
Point3 MovingFurPrimitive::renderToObjectPoint(LumoContext& ctx, const Point3& p) {
    const float u = blend(ctx);
    const Point3 a = start_ ? p * start_->renderToObj : p;
    const Point3 b = end_ ? p * end_->renderToObj : a;
    return a * (1 - u) + b * u;
}

Point3 MovingFurPrimitive::renderToObjectVector(LumoContext& ctx, const Point3& v) {
    const float u = blend(ctx);
    const Point3 a = start_ ? VectorTransform(start_->renderToObj, v) : v;
    const Point3 b = end_ ? VectorTransform(end_->renderToObj, v) : a;
    return a * (1 - u) + b * u;
}

Point3 MovingFurPrimitive::objectToRenderPoint(LumoContext& ctx, const Point3& p) {
    const float u = blend(ctx);
    const Point3 a = start_ ? p * start_->objToRender : p;
    const Point3 b = end_ ? p * end_->objToRender : a;
    return a * (1 - u) + b * u;
}

Point3 MovingFurPrimitive::objectToRenderVector(LumoContext& ctx, const Point3& v) {
    const float u = blend(ctx);
    const Point3 a = start_ ? VectorTransform(start_->objToRender, v) : v;
    const Point3 b = end_ ? VectorTransform(end_->objToRender, v) : a;
    return a * (1 - u) + b * u;
}

Point3 MovingFurPrimitive::getObjectHitPoint(LumoContext& ctx) {
    const double* p = ctx.hit.point;
    return renderToObjectPoint(ctx, Point3(float(p[0]), float(p[1]), float(p[2])));
}

Point3 MovingFurPrimitive::getVelocity(LumoContext& ctx) {
    const float u = blend(ctx);
    const Point3 a = start_ ? start_->getVelocity(ctx.hit.faceIndex, ctx.hit.bary) : Point3();
    const Point3 b = end_ ? end_->getVelocity(ctx.hit.faceIndex, ctx.hit.bary) : a;
    return a * (1 - u) + b * u;
}

DoublePoint3 MovingFurPrimitive::getHitPoint(LumoContext& ctx) {
    return {ctx.hit.point[0], ctx.hit.point[1], ctx.hit.point[2]};
}

// Gives the point on the hair's segment at the hit's fraction instead of the point on its surface.
// It goes to object space first, then by the first sample's transform for space 1 and by the
// instance's auxTM for other values. A hit on something else falls back to the hit point in object
// space.
Point3 MovingFurPrimitive::getBasePoint(LumoContext& ctx, int space) {
    const auto* segment = hitLeaf<MovingHairSegmentLine>(ctx.hit.primitive);
    if (!segment)
        return getObjectHitPoint(ctx);
    const Point3 obj =
        renderToObjectPoint(ctx, segment->getPointAt(ctx.hit.segmentFraction, ctx.ray.time));
    if (space == 1)
        return first_ ? obj * first_->objToRender : obj;
    return instance_ ? obj * instance_->auxTM : obj;
}

// Passes through object space at the ray's time and then out with one fixed transform, so the
// ray's own time no longer affects the space of the result.
Point3 MovingFurPrimitive::shadingVector(LumoContext& ctx, const Point3& v, int space) {
    const Point3 obj = renderToObjectVector(ctx, v);
    Point3 r = obj;
    if (space == 1)
        r = first_ ? VectorTransform(first_->objToRender, obj) : obj;
    else if (instance_)
        r = VectorTransform(instance_->auxTM, obj);
    const float len = r.Length();
    // The transforms can scale, so the length is brought back to one. A vector close to zero is
    // returned as it is, to avoid dividing by almost nothing.
    return len < 1e-6f ? r : r / len;
}

Point3 MovingFurPrimitive::getSmoothNormal(LumoContext& ctx, int space) {
    return shadingVector(ctx, ctx.hit.smoothNormal, space);
}

Point3 MovingFurPrimitive::getShadingNormal(LumoContext& ctx, int space) {
    return shadingVector(ctx, ctx.shadingNormal, space);
}

Point3 MovingFurPrimitive::getGeomNormal(LumoContext& ctx, int space) {
    return shadingVector(ctx, ctx.hit.geomNormal, space);
}

}  // namespace LumoUtils
