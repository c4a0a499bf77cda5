/*
 * Grows and discards the hairs of one mesh face on demand, for a still and for a moving mesh. A
 * face is set up with init, which bounds its hairs, or takes a box found earlier. Expansion then
 * regenerates the hairs, copies each survivor into a knot block from the owner and registers a
 * strand that points into it; collapse gives the blocks back and deletes the strands. The id range
 * outlives a collapse, so a strand id minus firstStrandId is the hair's index, which is how a hit
 * is traced back to its root.
 */
#include "fur_face.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "child_list.h"
#include "hair_boxes.h"
#include "hair_math.h"
#include "lumocore/primitive_server.h"

namespace LumoUtils {

// Minimises the distance between origin + t * dir and k0 + s * D by solving the two
// perpendicularity equations for s, with t left unbounded. For the segment (0,0,0) to (0,0,2) and
// a ray from (0,-5,0.5) along +y: a = 1, b = 0, DD = 4, so s = 1 * 1 / 4 = 0.25.
float closestApproach(const double origin[3], const float dir[3], const Point3& k0,
                      const Point3& k1) {
    const Point3 d(dir[0], dir[1], dir[2]);
    const Point3 D = k1 - k0;
    const Point3 delta = Point3(float(origin[0]), float(origin[1]), float(origin[2])) - k0;
    const double a = dotD(d, d);
    const double b = dotD(D, d);
    const double DD = dotD(D, D);
    // Tolerances relative to the lengths, so that fine hairs (short segments) are treated
    // like coarse ones: only a ray (nearly) parallel to the segment has no closest point.
    const double den = DD * a - b * b;
    // den / (DD * a) is the squared sine of the angle between ray and segment, so the limit is
    // scale-free. The negated test also catches a segment of zero length, where both sides are 0,
    // and NaN, before the division.
    if (!(den > 1e-9 * DD * a))
        return 0.0f;
    const double s = (dotD(D, delta) * a - dotD(d, delta) * b) / den;
    return float(std::clamp(s, 0.0, 1.0));
}

namespace {

// The knot count a face generates with, bounded by the stack buffers.
int faceKnots(const HairGenerator& gen) {
    // Read afresh on each call; 0 tells the callers that there is no usable hair shape, and keeps
    // larger counts from overrunning their buffers.
    const int n = gen.getNumKnots();
    return n >= 2 && n <= kMaxFurKnots ? n : 0;
}

// The expansion both faces share, for hairs of n knots: every hair `generate(h)` grows into
// `buf` (false when culled) gets a knot block holding a copy of the buffer's `points` points
// and a strand that `attach(strand, block)` points at it. Bytes added to the memory account.
template <class Face, class Generate, class Attach>
int growStrands(Face& face, DynamicPrimitiveServer& server, int thread, int n, const Point3* buf,
                int points, Generate generate, Attach attach) {
    auto& gen = face.generator();
    int made = 0;
    try {
        for (int h = 0; h < face.strandCount; ++h) {
            // Generated into the stack buffer first, so that a culled hair takes neither a block
            // nor a strand.
            if (!generate(h))
                continue;
            Point3* block = gen.allocKnotBlock(thread);
            // Without a block the expansion ends early and keeps the strands already made.
            if (!block)
                break;
            std::copy(buf, buf + points, block);
            decltype(face.newStrand(0)) strand;
            try {
                // The id comes from the candidate index, not from the number made: culled hairs
                // leave gaps. With firstStrandId 100 and hair 1 culled, hairs 0 and 2 get 100 and
                // 102.
                strand = face.newStrand(face.firstStrandId + h);
            } catch (const std::bad_alloc&) {
                // No strand points at this block yet, so releaseStrands could never find it; it
                // has to go back here.
                gen.freeKnotBlock(block, thread);
                throw;
            }
            attach(*strand, block);
            ++made;
        }
    } catch (const std::bad_alloc&) {
        // Out of memory: the strands made so far are registered and accounted for.
    }
    addChildren(server, thread, face.strandHead);
    // Counts finished strands, the same sum collapsedBytes takes off later. A still face with 30
    // hairs of 4 knots reports 30 * (36 * 4 + 112) = 7680.
    return made * Face::strandBytes(n);
}

// Gives every strand's knot block (`blockOf(strand)`) back to the owner, unregisters the
// strands when a server is given, and deletes them.
template <class Face, class BlockOf>
void releaseStrands(Face& face, DynamicPrimitiveServer* server, int thread, BlockOf blockOf) {
    // The block pointers are read from the strands, so the blocks go back before the strands are
    // deleted. This calls the owner, also from the destructors, so an owner must outlive its
    // faces.
    if (face.owner)
        for (auto* s = face.strandHead; s; s = s->next)
            face.generator().freeKnotBlock(const_cast<Point3*>(blockOf(*s)), thread);
    // Unregistered while the strands still exist; the destructors pass no server and skip this
    // step.
    if (server)
        removeChildren(*server, thread, face.strandHead);
    deleteChildren(face.strandHead, face.strandTail);
}

// Bytes taken from the memory account by collapsing the face.
template <class Face>
int collapsedBytes(const Face& face) {
    // Walks the strand list, so it has to be called before the strands are released.
    return face.numStrands() * Face::strandBytes(face.owner ? faceKnots(face.generator()) : 0);
}

}  // namespace

int reserveStrandIds(DynamicPrimitiveServer& server, int count, int current, int* slot) {
    // -1 means no range yet. A range covers all candidates, culled ones included, so that an id
    // stays tied to its hair index. If the server returns -1, that is what is stored, and the next
    // expansion asks again.
    if (current == -1)
        current = server.reserveIds(count);
    if (slot)
        *slot = current;
    return current;
}

// ---------------------------------------------------------------- static face

StaticFurFace::~StaticFurFace() {
    freeStrands(nullptr, 0);
}

void StaticFurFace::init(StaticHairGenerator* furOwner, int faceId, int count, const Point3 c[3],
                         const Point3 n[3], const StaticBox* knownBox, int* idSlot) {
    owner = furOwner;
    id = faceId;
    strandCount = std::max(0, count);
    idSlot_ = idSlot;
    // A slot filled by an earlier face brings its id range along; -1 in it leaves the reservation
    // to the first expansion.
    firstStrandId = idSlot ? *idSlot : -1;
    std::copy(c, c + 3, corners);
    std::copy(n, n + 3, normals);
    // Starts empty and stays so when no hair survives or the knot count is unusable.
    box = StaticBox();
    if (knownBox) {
        box = *knownBox;
        return;
    }
    const HairGenerator& gen = generator();
    const int knots = faceKnots(gen);
    if (knots == 0)
        return;
    const float thick = gen.getThickness();
    Point3 buf[kMaxFurKnots];
    for (int h = 0; h < strandCount; ++h) {
        // The same id, index, corners and normals are used again at expansion, so the box bounds
        // the knots that will grow there.
        if (!gen.generateStrand(id, h, corners, normals, buf, nullptr, nullptr))
            continue;
        for (int k = 0; k < knots; ++k) {
            // The margin is the general thickness, on all axes. A hair that a map makes thicker
            // can reach beyond it and is cut to this box when its strand is made.
            extendBox(box, buf[k] - Point3(thick, thick, thick));
            extendBox(box, buf[k] + Point3(thick, thick, thick));
        }
    }
}

// Links a strand into the list without giving it knots; growStrands attaches those right after.
StaticHairStrand* StaticFurFace::newStrand(int hairId) {
    return pushChild<StaticHairStrand>(this, hairId, strandHead, strandTail);
}

int StaticFurFace::numStrands() const {
    return countChildren(strandHead);
}

void StaticFurFace::splitBBox(int axis, float position, StaticBox& left, StaticBox& right) const {
    splitContainerBox(box, axis, position, left, right);
}

int StaticFurFace::expandChildren(DynamicPrimitiveServer& server, int thread) {
    StaticHairGenerator& gen = generator();
    const int n = faceKnots(gen);
    // Reserved before any hair is generated, so a face whose hairs are all culled still holds its
    // full range.
    firstStrandId = reserveStrandIds(server, strandCount, firstStrandId, idSlot_);
    if (firstStrandId == -1 || n == 0)
        return 0;  // out of render ids (the server has said so) or no hair shape
    // Filled as three runs of n points: knots, side A, side B. The runs are packed by the actual
    // n, not the maximum, to match the block they are copied to.
    Point3 buf[3 * kMaxFurKnots];
    return growStrands(
        *this, server, thread, n, buf, 3 * n,
        [&](int h) {
            return gen.generateStrand(id, h, corners, normals, buf, buf + n, buf + 2 * n);
        },
        [&](StaticHairStrand& strand, Point3* block) {
            strand.generator = &gen;
            strand.knots = block;
            // Both side arrays lie in the block that starts at knots, so freeing knots releases
            // all three.
            strand.sideA = block + n;
            strand.sideB = block + 2 * n;
            strand.firstSegmentId = -1;
            strand.box = strandBox(strand.knots, strand.sideA, strand.sideB, n, box);
        });
}

void StaticFurFace::freeStrands(DynamicPrimitiveServer* server, int thread) {
    releaseStrands(*this, server, thread, [](const StaticHairStrand& s) { return s.knots; });
}

int StaticFurFace::collapseChildren(DynamicPrimitiveServer& server, int thread) {
    // Taken first, since freeing the strands empties what it counts.
    const int bytes = collapsedBytes(*this);
    freeStrands(&server, thread);
    return bytes;
}

Point3 StaticFurFace::getHitRoot(const RayRecord& ray, float& along) const {
    along = 0;
    const auto* seg = hitLeaf<StaticHairSegmentLine>(ray.hitPrimitive);
    if (!seg)
        return {};
    const StaticHairStrand& strand = seg->strand();
    const int i = seg->index();
    along = closestApproach(ray.origin, ray.dir, strand.knots[i], strand.knots[i + 1]);
    // The id difference is the hair index, which holds for strands of this face alone.
    return generator().getRootBarycentric(id, strand.id - firstStrandId);
}

// ---------------------------------------------------------------- moving face

MovingFurFace::~MovingFurFace() {
    freeStrands(nullptr, 0);
}

void MovingFurFace::init(MovingHairGenerator* furOwner, int faceId, int count, float time0,
                         const Point3 c0[3], const Point3 n0[3], float time1, const Point3 c1[3],
                         const Point3 n1[3], const MovingBox* knownBox, int* idSlot) {
    owner = furOwner;
    id = faceId;
    strandCount = std::max(0, count);
    idSlot_ = idSlot;
    firstStrandId = idSlot ? *idSlot : -1;
    t0 = time0;
    t1 = time1;
    std::copy(c0, c0 + 3, corners0);
    std::copy(n0, n0 + 3, normals0);
    std::copy(c1, c1 + 3, corners1);
    std::copy(n1, n1 + 3, normals1);
    box = MovingBox();
    if (knownBox) {
        box = *knownBox;
        return;
    }
    const int knots = faceKnots(generator());
    if (knots == 0)
        return;
    // Set just for a computed box; a known box brings its own interval.
    box.t0 = t0;
    box.t1 = t1;
    const float thick = generator().getThickness();
    Point3 buf[2 * kMaxFurKnots];
    for (int h = 0; h < strandCount; ++h) {
        if (!generateBothEnds(h, buf, nullptr, nullptr, buf + knots, nullptr, nullptr))
            continue;
        for (int k = 0; k < knots; ++k) {
            // After generateBothEnds, buf holds positions at time 0, not at t0, and the velocities
            // follow from buf + knots. The thickness margin goes into the position alone, as it
            // does not change with time.
            extendBox(box.position, buf[k] - Point3(thick, thick, thick));
            extendBox(box.position, buf[k] + Point3(thick, thick, thick));
            extendBox(box.velocity, buf[knots + k]);
        }
    }
}

int MovingFurFace::generateBothEnds(int hair, Point3* k0, Point3* a0, Point3* b0, Point3* kv,
                                    Point3* av, Point3* bv) const {
    const HairGenerator& gen = generator();
    const int n = faceKnots(gen);
    if (n == 0)
        return 0;
    const bool sides = a0 && b0 && av && bv;
    // A hair culled at either end is dropped altogether. The second arrays hold positions at t1
    // until split turns them into velocities.
    if (!gen.generateStrand(id, hair, corners0, normals0, k0, sides ? a0 : nullptr,
                            sides ? b0 : nullptr) ||
        !gen.generateStrand(id, hair, corners1, normals1, kv, sides ? av : nullptr,
                            sides ? bv : nullptr))
        return 0;
    // A zero-length interval has no velocity: the hair stands still at its first position.
    const float span = t1 - t0;
    // Rewrites two end positions in place as p(t) = first + second * t. For x from 0.1 at t0 = 0.3
    // to 5.3 at t1 = 0.7: v = 5.2 / 0.4 = 13 and first = 0.1 - 13 * 0.3 = -3.8, which gives 2.7 at
    // time 0.5.
    auto split = [&](Point3* first, Point3* second) {
        for (int k = 0; k < n; ++k) {
            const Point3 v = span > 0 ? (second[k] - first[k]) / span : Point3();
            first[k] = first[k] - v * t0;
            second[k] = v;
        }
    };
    split(k0, kv);
    if (sides) {
        split(a0, av);
        split(b0, bv);
    }
    return 1;
}

MovingHairStrand* MovingFurFace::newStrand(int hairId) {
    return pushChild<MovingHairStrand>(this, hairId, strandHead, strandTail);
}

int MovingFurFace::numStrands() const {
    return countChildren(strandHead);
}

void MovingFurFace::splitBBox(int split, float position, MovingBox& left, MovingBox& right) const {
    splitContainerBox(box, split, position, left, right);
}

int MovingFurFace::expandChildren(DynamicPrimitiveServer& server, int thread) {
    MovingHairGenerator& gen = generator();
    const int n = faceKnots(gen);
    firstStrandId = reserveStrandIds(server, strandCount, firstStrandId, idSlot_);
    if (firstStrandId == -1 || n == 0)
        return 0;
    // Six runs of n points: knots, side A and side B at time 0, then their velocities in the same
    // order.
    Point3 buf[6 * kMaxFurKnots];
    return growStrands(
        *this, server, thread, n, buf, 6 * n,
        [&](int h) {
            return generateBothEnds(h, buf, buf + n, buf + 2 * n, buf + 3 * n, buf + 4 * n,
                                    buf + 5 * n);
        },
        [&](MovingHairStrand& strand, Point3* block) {
            strand.init(&gen, t0, block, block + n, block + 2 * n, t1, block + 3 * n, block + 4 * n,
                        block + 5 * n, box);
        });
}

void MovingFurFace::freeStrands(DynamicPrimitiveServer* server, int thread) {
    // knots0 has to stay the start of the block, since that is the pointer the owner gets back.
    releaseStrands(*this, server, thread, [](const MovingHairStrand& s) { return s.knots0; });
}

int MovingFurFace::collapseChildren(DynamicPrimitiveServer& server, int thread) {
    const int bytes = collapsedBytes(*this);
    freeStrands(&server, thread);
    return bytes;
}

Point3 MovingFurFace::getHitRoot(const RayRecord& ray, float& along) const {
    along = 0;
    const auto* seg = hitLeaf<MovingHairSegmentLine>(ray.hitPrimitive);
    if (!seg)
        return {};
    const MovingHairStrand& strand = seg->strand();
    const int i = seg->index();
    // The knots are placed at the ray's own time, so the fraction refers to the segment where the
    // ray met it.
    along = closestApproach(ray.origin, ray.dir, strand.knotAt(i, ray.time),
                            strand.knotAt(i + 1, ray.time));
    return generator().getRootBarycentric(id, strand.id - firstStrandId);
}

void MovingFurFace::getCornersAt(float time, Point3 out[3]) const {
    const float span = t1 - t0;
    // Not clamped, so a time outside the interval extrapolates; an interval of zero length gives
    // the first corners.
    const float f = span != 0 ? (time - t0) / span : 0.0f;
    for (int c = 0; c < 3; ++c)
        out[c] = corners0[c] * (1 - f) + corners1[c] * f;  // exact at both ends
}

}  // namespace LumoUtils
