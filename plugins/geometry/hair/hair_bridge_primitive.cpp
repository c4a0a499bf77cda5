/*
 * Builds strand primitives over a hair buffer on demand and turns hits on their segments back into
 * strand and segment numbers. update sets the box and forgets all ids; the first expansion
 * afterwards reserves them, and they last through collapses, so a strand that is regrown gets its
 * old id. Up to kGroupStrands strands hang directly under the bridge; above that it makes groups,
 * which create their strands later and have the bridge set them up. Strands point into the
 * buffer's arrays and at the bridge as their generator, so both must outlive them.
 */
#include "hair_bridge_primitive.h"

#include <cmath>
#include <stdexcept>
#include <utility>

#include "child_list.h"
#include "hair_boxes.h"
#include "hair_math.h"
#include "leaf_forwarding.h"
#include "strand_grouping.h"

namespace LumoUtils {

// The parameter along p0 to p1 of the point nearest to the ray's line. For p0 (0,0,0), p1 (0,0,2),
// origin (0.1,-1,0.5) and direction (0,1,0), uu is 4, dd 1, ud 0 and u.w 1, which gives 0.25. The
// result is not clamped: an origin at z = 3 gives 1.5.
float segmentFraction(const double origin[3], const float dir[3], const Point3& p0,
                      const Point3& p1) {
    const double u[3] = {double(p1.x) - p0.x, double(p1.y) - p0.y, double(p1.z) - p0.z};
    const double w[3] = {origin[0] - p0.x, origin[1] - p0.y, origin[2] - p0.z};
    const double d[3] = {dir[0], dir[1], dir[2]};
    const double c[3] = {u[1] * d[2] - u[2] * d[1], u[2] * d[0] - u[0] * d[2],
                         u[0] * d[1] - u[1] * d[0]};
    // The cross product's length nears zero when ray and segment are almost parallel, and also
    // when the segment is very short; no point is then clearly nearest, and the segment's start is
    // taken.
    if (float(std::sqrt(c[0] * c[0] + c[1] * c[1] + c[2] * c[2])) < 0.001f)
        return 0;
    auto dot = [](const double* a, const double* b) {
        return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
    };
    const float uu = float(dot(u, u)), dd = float(dot(d, d)), ud = float(dot(u, d));
    const float a = uu * dd - ud * ud;
    // In exact arithmetic a is the squared length of c, but here it comes from rounded floats, so
    // the divisor gets a test of its own.
    if (std::abs(a) < 1e-6f)
        return 0;
    return float((dot(u, w) * dd - dot(d, w) * ud) / a);
}

namespace {

StaticBox pointBox(const Point3* p, int n, float margin) {
    StaticBox box;
    for (int i = 0; i < n; ++i) {
        extendBox(box, p[i] - Point3(margin, margin, margin));
        extendBox(box, p[i] + Point3(margin, margin, margin));
    }
    return box;
}

// Made from the knots alone, so boxMargin has to cover the reach of the side vectors: the
// children's boxes are clipped to this one.
void makeBox(StaticBox& box, const HairBuffer& hair) {
    box = pointBox(hair.points.data(), int(hair.points.size()), hair.boxMargin);
}

void makeBox(MovingBox& box, const MovingHairBuffer& hair) {
    box = MovingBox();
    box.t0 = hair.firstFraction;
    box.t1 = hair.secondFraction;
    box.position = pointBox(hair.startPoints.data(), int(hair.startPoints.size()), hair.boxMargin);
    // No margin here: the position box has it already, and on the velocities it would count again
    // as the box moves.
    box.velocity = pointBox(hair.velocities.data(), int(hair.velocities.size()), 0);
}

// The strand gets pointers into the buffer and no copies, so the buffer's arrays must not be
// resized while strands exist.
void setUp(StaticHairStrand& s, const HairGeneratorBase* generator, const HairBuffer& hair,
           int first, const StaticBox& parent) {
    s.generator = generator;
    s.knots = hair.points.data() + first;
    s.sideA = hair.sideA.data() + first;
    s.sideB = hair.sideB.data() + first;
    s.firstSegmentId = -1;
    // Comes last, as it is computed from the pointers set above.
    s.box = strandBox(s.knots, s.sideA, s.sideB, s.numKnots(), parent);
}

void setUp(MovingHairStrand& s, const HairGeneratorBase* generator, const MovingHairBuffer& hair,
           int first, const MovingBox& parent) {
    s.init(generator, hair.firstFraction, hair.startPoints.data() + first,
           hair.startSideA.data() + first, hair.startSideB.data() + first, hair.secondFraction,
           hair.velocities.data() + first, hair.sideAVelocities.data() + first,
           hair.sideBVelocities.data() + first, parent);
}

const Point3* positionsOf(const HairBuffer& hair) {
    return hair.points.data();
}
// Moving strands are grouped by where they are at the start of their interval; how they move has
// no part in it.
const Point3* positionsOf(const MovingHairBuffer& hair) {
    return hair.startPoints.data();
}

// The box of the cross-section corners K +- A +- B of points first to first + count - 1: on
// each axis they reach K -+ (|A| + |B|), without forming the four corners.
StaticBox cornerBounds(const Point3* k, const Point3* a, const Point3* b, int first, int count) {
    StaticBox box;
    for (int i = first; i < first + count; ++i)
        for (int x = 0; x < 3; ++x) {
            // With K = 1, A = 0.2 and B = -0.1 on an axis, r is 0.3 and the corners reach from 0.7
            // to 1.3, whatever the signs of A and B.
            const float r = std::fabs(a[i][x]) + std::fabs(b[i][x]);
            box.min[x] = std::min(box.min[x], k[i][x] - r);
            box.max[x] = std::max(box.max[x], k[i][x] + r);
        }
    return box;
}

// By a little more than the rounding of the corners' own sums: a group's box must hold its
// strands' boxes, which are clipped to it.
void widen(StaticBox& box) {
    if (box.isEmpty())
        return;
    for (int x = 0; x < 3; ++x) {
        // Relative, because float rounding grows with the size of the coordinates: bounds of 0 and
        // 30 are padded by 0.0003 at both ends. The tiny constant keeps the pad above zero for a
        // box at the origin.
        const float pad = 1e-5f * std::max(std::fabs(box.min[x]), std::fabs(box.max[x])) + 1e-30f;
        box.min[x] -= pad;
        box.max[x] += pad;
    }
}

void growByStrand(StaticBox& box, const HairBuffer& hair, int first, int count) {
    box.extend(
        cornerBounds(hair.points.data(), hair.sideA.data(), hair.sideB.data(), first, count));
}
void growByStrand(MovingBox& box, const MovingHairBuffer& hair, int first, int count) {
    box.t0 = hair.firstFraction;
    box.t1 = hair.secondFraction;
    box.position.extend(cornerBounds(hair.startPoints.data(), hair.startSideA.data(),
                                     hair.startSideB.data(), first, count));
    // A corner K +- A +- B moves at the same combination of the three velocities, so the same
    // bound serves for them.
    box.velocity.extend(cornerBounds(hair.velocities.data(), hair.sideAVelocities.data(),
                                     hair.sideBVelocities.data(), first, count));
}
void widen(MovingBox& box) {
    widen(box.position);
    widen(box.velocity);
}

// Ignores the time, which is there so that setIntersectionData can call both overloads alike.
Point3 knotOf(const StaticHairSegmentLine& seg, int k, float) {
    return seg.strand().knots[k];
}
Point3 knotOf(const MovingHairSegmentLine& seg, int k, float tau) {
    return seg.strand().knotAt(k, tau);
}

// Names the segment type to look for in a hit on a given strand type. The general template has no
// body, so an unsupported strand type fails to compile.
template <class Strand>
struct SegmentOf;
template <>
struct SegmentOf<StaticHairStrand> {
    using type = StaticHairSegmentLine;
};
template <>
struct SegmentOf<MovingHairStrand> {
    using type = MovingHairSegmentLine;
};

}  // namespace

template <class Buffer, class Strand, class Box>
HairBridgePrimitive<Buffer, Strand, Box>::~HairBridgePrimitive() {
    // The strands belong to the server's account until it collapses this primitive; what is
    // left over goes back to the pools without touching the server.
    deleteChildren(head_, tail_);
}

// Neither collapses nor renumbers existing children, so it is meant for a bridge that has none.
// With null hair the box is a default one and expansion yields nothing.
template <class Buffer, class Strand, class Box>
void HairBridgePrimitive<Buffer, Strand, Box>::update(const HairBridgeShading& shading,
                                                      const Buffer* hair) {
    shading_ = shading;
    hair_ = hair;
    firstStrandId_ = firstSegmentId_ = firstGroupId_ = -1;
    if (hair)
        makeBox(box_, *hair);
    else
        box_ = Box();
}

template <class Buffer, class Strand, class Box>
int HairBridgePrimitive<Buffer, Strand, Box>::getStrandNumKnots(int strandId) const {
    return hair_ ? hair_->pointCount(strandId - firstStrandId_) : 0;
}

template <class Buffer, class Strand, class Box>
void HairBridgePrimitive<Buffer, Strand, Box>::setIntersectionDataBunch(const RayBunch&,
                                                                        const BunchHits&,
                                                                        HitRecord*, const int*,
                                                                        int) const {
    throw std::runtime_error("Not implemented!");
}

template <class Buffer, class Strand, class Box>
void HairBridgePrimitive<Buffer, Strand, Box>::setIntersectionData(const RayRecord& ray,
                                                                   HitRecord& hit, int) const {
    using Segment = typename SegmentOf<Strand>::type;
    const auto* seg = hitLeaf<Segment>(ray.hitPrimitive);
    // A leaf of another kind leaves the hit record untouched.
    if (!seg)
        return;
    const auto& strand = static_cast<const Strand&>(seg->strand());
    hit.primitive = ray.hitPrimitive;
    hit.shadeable = shading_.shadeable;
    hit.shadeInstance = shading_.shadeInstance;
    hit.shadeData = shading_.shadeData;
    hit.volume = nullptr;
    hit.surfaceProperties = shading_.surface;
    hit.id = ray.hitId;
    hit.distance = ray.hitT;
    for (int a = 0; a < 3; ++a)
        hit.point[a] = ray.origin[a] + double(ray.dir[a]) * ray.hitT;
    hit.smoothNormal = seg->getSmoothNormal(ray);
    hit.geomNormal = seg->getGeomNormal(ray);
    hit.faceIndex = strandIndex(strand);
    int i = seg->index();
    // The knots are taken at the ray's own time, so on moving hair the fraction refers to the
    // segment as the ray met it.
    float f = segmentFraction(ray.origin, ray.dir, knotOf(*seg, i, ray.time),
                              knotOf(*seg, i + 1, ray.time));
    // bridgeHitOf reads the fraction back from here.
    hit.bary = Point3(f, 0, 0);
    hit.faceBase = hit.faceEdge1 = hit.faceEdge2 = Point3();
    hit.segmentFraction = f;
}

template <class Buffer, class Strand, class Box>
void HairBridgePrimitive<Buffer, Strand, Box>::splitBBox(int split, float position, Box& left,
                                                         Box& right) const {
    splitContainerBox(box_, split, position, left, right);
}

template <class Buffer, class Strand, class Box>
void HairBridgePrimitive<Buffer, Strand, Box>::setUpStrand(Strand& strand,
                                                           const Box& parent) const {
    // The strand's id must be set already: less the first strand id it is the strand's index in
    // the buffer, and that gives its first point.
    const int first = hair_->firstPoint(strand.id - firstStrandId_);
    setUp(strand, this, *hair_, first, parent);
    // Numbering by first point keeps the ranges apart, since a strand has fewer segments than
    // points. With a base of 1000 and strands of 3 points, strand 2 starts at point 6 and gets
    // 1006, and strand 3 gets 1009. The base is reserved only when the bridge makes groups.
    if (firstSegmentId_ >= 0)
        strand.firstSegmentId = firstSegmentId_ + first;
}

template <class Buffer, class Strand, class Box>
int HairBridgePrimitive<Buffer, Strand, Box>::expandChildren(DynamicPrimitiveServer& server,
                                                             int thread) {
    // Already expanded or without hair: nothing is added, so no bytes are reported.
    if (!hair_ || head_ || groupCount_ > 0)
        return 0;
    const int n = hair_->strandTotal;
    if (n <= 0)
        return 0;
    // One id for each strand of the buffer, even one too short to be grouped, so that id less
    // first id is always the buffer index. The value -1 means not reserved yet.
    if (firstStrandId_ == -1)
        firstStrandId_ = server.reserveIds(n);
    if (firstStrandId_ < 0)
        return 0;
    // Exactly kGroupStrands strands still expand directly.
    return n > kGroupStrands ? expandGroups(server, thread) : expandStrands(server, thread);
}

template <class Buffer, class Strand, class Box>
int HairBridgePrimitive<Buffer, Strand, Box>::expandStrands(DynamicPrimitiveServer& server,
                                                            int thread) {
    const int n = hair_->strandTotal;
    for (int i = 0; i < n; ++i) {
        Strand* s = pushChild<Strand>(this, firstStrandId_ + i, head_, tail_);
        // Set up before the server gets the strand, so that it is never registered without its
        // knots and box.
        setUpStrand(*s, box_);
        server.addPrimitive(thread, s, this, s->id);
    }
    // The memory charged for the children; collapseChildren reports it back at the same rate per
    // strand.
    return kStrandBytes * n;
}

template <class Buffer, class Strand, class Box>
std::vector<Box> HairBridgePrimitive<Buffer, Strand, Box>::groupBoxes(
    const std::vector<int>& ends) const {
    // One pass over the buffer in its own order: the groups' strands lie all over it.
    std::vector<int> groupOf(std::size_t(hair_->strandTotal), -1);
    // k runs on from one group to the next. With ends {2, 5} the strands at positions 0 and 1 of
    // the order belong to group 0 and those at 2 to 4 to group 1. Strands left out of the order
    // keep -1 and add to no box.
    for (std::size_t g = 0, k = 0; g < ends.size(); ++g)
        for (; k < std::size_t(ends[g]); ++k)
            groupOf[std::size_t(order_[k])] = int(g);
    std::vector<Box> boxes(ends.size());
    for (int s = 0; s < hair_->strandTotal; ++s)
        if (const int g = groupOf[std::size_t(s)]; g >= 0)
            growByStrand(boxes[std::size_t(g)], *hair_, hair_->firstPoint(s), hair_->pointCount(s));
    for (Box& box : boxes) {
        // Widened first and clipped second, so that the padding can't push a group's box beyond
        // the bridge's.
        widen(box);
        clipBox(box, box_);
    }
    return boxes;
}

template <class Buffer, class Strand, class Box>
int HairBridgePrimitive<Buffer, Strand, Box>::expandGroups(DynamicPrimitiveServer& server,
                                                           int thread) {
    std::vector<int> ends;
    groupStrands(*hair_, positionsOf(*hair_), kGroupStrands, order_, ends);
    const int groups = int(ends.size());
    // The grouping is the same at every expansion of the frame, and so are these ids.
    if (firstSegmentId_ == -1)
        firstSegmentId_ = server.reserveIds(hair_->pointTotal);
    // Kept apart from the strand and segment ids, so a group never shares an id with what it
    // expands into.
    if (firstGroupId_ == -1)
        firstGroupId_ = server.reserveIds(groups);
    // Nothing has been registered yet, and groupCount_ is still 0, so a later expansion can try
    // again.
    if (groups == 0 || firstSegmentId_ < 0 || firstGroupId_ < 0) {
        order_ = {};
        return 0;
    }
    const std::vector<Box> boxes = groupBoxes(ends);
    // Allocated once at its final size: the server and the groups' strands keep the groups'
    // addresses, which must not move.
    groups_ = std::make_unique<Group[]>(std::size_t(groups));
    int first = 0;
    for (int g = 0; g < groups; ++g) {
        Group& group = groups_[std::size_t(g)];
        // The ends are exclusive: with ends {700, 1400} group 1 starts at 700 and has 1400 - 700 =
        // 700 strands.
        group.init(this, firstGroupId_ + g, first, ends[std::size_t(g)] - first,
                   boxes[std::size_t(g)]);
        server.addPrimitive(thread, &group, this, firstGroupId_ + g);
        first = ends[std::size_t(g)];
    }
    groupCount_ = groups;
    // order_ is counted too, since it has to stay for as long as the groups do: they look up their
    // strands by position when they expand. The sum is stored so that the collapse gives back
    // exactly what was charged.
    groupBytes_ = int(sizeof(Group)) * groups + int(sizeof(int) * order_.size());
    return groupBytes_;
}

template <class Buffer, class Strand, class Box>
int HairBridgePrimitive<Buffer, Strand, Box>::collapseChildren(DynamicPrimitiveServer& server,
                                                               int thread) {
    if (groupCount_ > 0) {
        // Every group leaves the server before the array is freed, or the server would be left
        // with dangling pointers.
        for (int g = 0; g < groupCount_; ++g)
            server.removePrimitive(thread, &groups_[std::size_t(g)]);
        groups_.reset();
        groupCount_ = 0;
        order_ = {};
        // Returns the bytes charged at expansion and zeroes the record of them. The reserved ids
        // stay, for the next expansion.
        return std::exchange(groupBytes_, 0);
    }
    // Strands are taken from the server and counted while the list still stands; only then are
    // they deleted.
    int n = removeChildren(server, thread, head_);
    deleteChildren(head_, tail_);
    return kStrandBytes * n;
}

// ---- group ----

template <class Buffer, class Strand, class Box>
HairBridgeGroup<Buffer, Strand, Box>::~HairBridgeGroup() {
    deleteChildren(head_, tail_);
}

template <class Buffer, class Strand, class Box>
void HairBridgeGroup<Buffer, Strand, Box>::init(Bridge* bridge, int id, int first, int count,
                                                const Box& box) {
    // The groups are default constructed as an array, so init supplies what a constructor would
    // have been given.
    this->owner = bridge;
    this->id = id;
    bridge_ = bridge;
    first_ = first;
    count_ = count;
    box_ = box;
}

template <class Buffer, class Strand, class Box>
void HairBridgeGroup<Buffer, Strand, Box>::splitBBox(int split, float position, Box& left,
                                                     Box& right) const {
    splitContainerBox(box_, split, position, left, right);
}

template <class Buffer, class Strand, class Box>
int HairBridgeGroup<Buffer, Strand, Box>::expandChildren(DynamicPrimitiveServer& server,
                                                         int thread) {
    if (!bridge_ || head_)
        return 0;
    // Ids follow the strand's index in the buffer, not its place in the group: with first id 100,
    // strand 42 is 142 in whichever group it lies. Hits therefore map back the same way with or
    // without groups.
    const int firstId = bridge_->firstStrandId();
    pushChildren<Strand>(
        this, count_, [&](int i) { return firstId + bridge_->strandAt(first_ + i); }, head_, tail_);
    for (Strand* s = head_; s; s = s->next) {
        // The bridge is only read here, through a const pointer, so groups can expand on several
        // threads at once. The strand's box is clipped to the group's box, not to the whole
        // hair's.
        bridge_->setUpStrand(*s, box_);
        server.addPrimitive(thread, s, this, s->id);
    }
    return Bridge::kStrandBytes * count_;
}

template <class Buffer, class Strand, class Box>
int HairBridgeGroup<Buffer, Strand, Box>::collapseChildren(DynamicPrimitiveServer& server,
                                                           int thread) {
    // The bridge keeps the order and the ids, so a group that expands again builds the same
    // strands with the same ids.
    const int n = removeChildren(server, thread, head_);
    deleteChildren(head_, tail_);
    return Bridge::kStrandBytes * n;
}

// Needs a hit that setIntersectionData has filled, as the leaf and the fraction come from there.
// On false, strand, segment and fraction are unchanged, but primitive may have been set to null.
template <class Primitive>
bool bridgeHitOf(const HitRecord& hit, const Primitive*& primitive, int& strand, int& segment,
                 float& fraction) {
    using Segment =
        std::conditional_t<Primitive::kMoving, MovingHairSegmentLine, StaticHairSegmentLine>;
    const auto* seg = hitLeaf<Segment>(hit.primitive);
    if (!seg)
        return false;
    const auto& s = seg->strand();
    // The strand's owner is the primitive or one of its groups; its generator is the primitive.
    primitive = dynamic_cast<const Primitive*>(s.generator);
    if (!primitive)
        return false;
    strand = s.id - primitive->firstStrandId();
    segment = seg->index();
    fraction = hit.bary.x;
    return true;
}

// The member templates are defined in this source file only, so each combination used elsewhere
// has to be instantiated here; a new one would otherwise fail to link.
template class HairBridgePrimitive<HairBuffer, StaticHairStrand, StaticBox>;
template class HairBridgePrimitive<MovingHairBuffer, MovingHairStrand, MovingBox>;
template class HairBridgeGroup<HairBuffer, StaticHairStrand, StaticBox>;
template class HairBridgeGroup<MovingHairBuffer, MovingHairStrand, MovingBox>;
template bool bridgeHitOf(const HitRecord&, const StaticHairBridgePrimitive*&, int&, int&, float&);
template bool bridgeHitOf(const HitRecord&, const MovingHairBridgePrimitive*&, int&, int&, float&);

}  // namespace LumoUtils
