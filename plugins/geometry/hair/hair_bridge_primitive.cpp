#include "hair_bridge_primitive.h"

#include <cmath>
#include <stdexcept>

#include "child_list.h"
#include "hair_boxes.h"
#include "hair_math.h"
#include "leaf_forwarding.h"

namespace LumoUtils {

float segmentFraction(const double origin[3], const float dir[3], const Point3& p0,
                      const Point3& p1) {
    const double u[3] = {double(p1.x) - p0.x, double(p1.y) - p0.y, double(p1.z) - p0.z};
    const double w[3] = {origin[0] - p0.x, origin[1] - p0.y, origin[2] - p0.z};
    const double d[3] = {dir[0], dir[1], dir[2]};
    const double c[3] = {u[1] * d[2] - u[2] * d[1], u[2] * d[0] - u[0] * d[2],
                         u[0] * d[1] - u[1] * d[0]};
    if (float(std::sqrt(c[0] * c[0] + c[1] * c[1] + c[2] * c[2])) < 0.001f)
        return 0;
    auto dot = [](const double* a, const double* b) {
        return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
    };
    const float uu = float(dot(u, u)), dd = float(dot(d, d)), ud = float(dot(u, d));
    const float a = uu * dd - ud * ud;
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

void makeBox(StaticBox& box, const HairBuffer& hair) {
    box = pointBox(hair.points.data(), int(hair.points.size()), hair.boxMargin);
}

void makeBox(MovingBox& box, const MovingHairBuffer& hair) {
    box = MovingBox();
    box.t0 = hair.firstFraction;
    box.t1 = hair.secondFraction;
    box.position = pointBox(hair.startPoints.data(), int(hair.startPoints.size()), hair.boxMargin);
    box.velocity = pointBox(hair.velocities.data(), int(hair.velocities.size()), 0);
}

void setUp(StaticHairStrand& s, const HairGeneratorBase* generator, const HairBuffer& hair,
           int first, const StaticBox& parent) {
    s.generator = generator;
    s.knots = hair.points.data() + first;
    s.sideA = hair.sideA.data() + first;
    s.sideB = hair.sideB.data() + first;
    s.firstSegmentId = -1;
    s.box = strandBox(s.knots, s.sideA, s.sideB, s.numKnots(), parent);
}

void setUp(MovingHairStrand& s, const HairGeneratorBase* generator, const MovingHairBuffer& hair,
           int first, const MovingBox& parent) {
    s.init(generator, hair.firstFraction, hair.startPoints.data() + first,
           hair.startSideA.data() + first, hair.startSideB.data() + first, hair.secondFraction,
           hair.velocities.data() + first, hair.sideAVelocities.data() + first,
           hair.sideBVelocities.data() + first, parent);
}

Point3 knotOf(const StaticHairSegmentLine& seg, int k, float) {
    return seg.strand().knots[k];
}
Point3 knotOf(const MovingHairSegmentLine& seg, int k, float tau) {
    return seg.strand().knotAt(k, tau);
}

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

template <class Buffer, class Strand, class Box>
void HairBridgePrimitive<Buffer, Strand, Box>::update(const HairBridgeShading& shading,
                                                      const Buffer* hair) {
    shading_ = shading;
    hair_ = hair;
    firstStrandId_ = -1;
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
    float f = segmentFraction(ray.origin, ray.dir, knotOf(*seg, i, ray.time),
                              knotOf(*seg, i + 1, ray.time));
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
int HairBridgePrimitive<Buffer, Strand, Box>::expandChildren(DynamicPrimitiveServer& server,
                                                             int thread) {
    if (!hair_ || head_)
        return 0;
    const int n = hair_->strandTotal;
    if (n <= 0)
        return 0;
    if (firstStrandId_ == -1)
        firstStrandId_ = server.reserveIds(n);
    if (firstStrandId_ < 0)
        return 0;
    int made = 0;
    for (int i = 0; i < n; ++i) {
        Strand* s = pushChild<Strand>(this, firstStrandId_ + i, head_, tail_);
        setUp(*s, this, *hair_, hair_->firstPoint(i), box_);
        server.addPrimitive(thread, s, this, s->id);
        ++made;
    }
    return kStrandBytes * made;
}

template <class Buffer, class Strand, class Box>
int HairBridgePrimitive<Buffer, Strand, Box>::collapseChildren(DynamicPrimitiveServer& server,
                                                               int thread) {
    int n = removeChildren(server, thread, head_);
    deleteChildren(head_, tail_);
    return kStrandBytes * n;
}

template <class Primitive>
bool bridgeHitOf(const HitRecord& hit, const Primitive*& primitive, int& strand, int& segment,
                 float& fraction) {
    using Segment =
        std::conditional_t<Primitive::kMoving, MovingHairSegmentLine, StaticHairSegmentLine>;
    const auto* seg = hitLeaf<Segment>(hit.primitive);
    if (!seg)
        return false;
    const auto& s = seg->strand();
    primitive = dynamic_cast<const Primitive*>(s.owner);
    if (!primitive)
        return false;
    strand = s.id - primitive->firstStrandId();
    segment = seg->index();
    fraction = hit.bary.x;
    return true;
}

template class HairBridgePrimitive<HairBuffer, StaticHairStrand, StaticBox>;
template class HairBridgePrimitive<MovingHairBuffer, MovingHairStrand, MovingBox>;
template bool bridgeHitOf(const HitRecord&, const StaticHairBridgePrimitive*&, int&, int&, float&);
template bool bridgeHitOf(const HitRecord&, const MovingHairBridgePrimitive*&, int&, int&, float&);

}  // namespace LumoUtils
