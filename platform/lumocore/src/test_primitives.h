// Small primitives for the tests: a sphere leaf, and a group that expands into a row of
// children (leaves or further groups) the way hair expands into strands and segments.
#pragma once

#include <atomic>
#include <cmath>
#include <memory>
#include <vector>

#include "lumocore/expansion_hints.h"
#include "lumocore/primitive_server.h"

namespace LumoUtils {

// A sphere that reports its hits through the RayRecord; getGeomNormal then reads the hit distance
// back from that same record, so it is meaningful after a successful intersectRay.
class SphereLeaf : public DynamicPrimitive<StaticBox> {
  public:
    SphereLeaf(Point3 c, float r) : c_(c), r_(r) {}
    void getBBox(StaticBox& b) const override {
        b = {{c_.x - r_, c_.y - r_, c_.z - r_}, {c_.x + r_, c_.y + r_, c_.z + r_}};
    }
    int getBBoxFlag() const override { return 1; }
    // Both halves get the whole box, whatever the axis and position. That is conservative: a split
    // cannot lose part of the sphere, though it gains no tightness.
    void splitBBox(int, float, StaticBox& l, StaticBox& r) const override {
        getBBox(l);
        getBBox(r);
    }
    int intersectRay(RayRecord& ray) const override {
        // Tested before any arithmetic, so a ray that names this sphere in skipId cannot hit it
        // again.
        if (ray.skipId == id)
            return 0;
        // Solves the quadratic in double, with no division by the squared length of the direction,
        // so ray.dir must be unit length. From 5 units away, aimed at the centre of a sphere of
        // radius 1: b = -5, cc = 24, disc = 1, t = 4.
        double oc[3] = {ray.origin[0] - c_.x, ray.origin[1] - c_.y, ray.origin[2] - c_.z};
        double b = oc[0] * ray.dir[0] + oc[1] * ray.dir[1] + oc[2] * ray.dir[2];
        double cc = oc[0] * oc[0] + oc[1] * oc[1] + oc[2] * oc[2] - double(r_) * r_;
        double disc = b * b - cc;
        if (disc < 0)
            return 0;
        // Takes the near root alone. From inside the sphere it is negative, so with a non-negative
        // tmin such a ray misses.
        double t = -b - std::sqrt(disc);
        // Written as a negation so that a NaN distance is also rejected.
        if (!(t > ray.tmin && t < ray.tmax))
            return 0;
        ray.hitT = t;
        ray.hitPrimitive = const_cast<SphereLeaf*>(this);
        ray.hitId = id;
        return 1;
    }
    Point3 getGeomNormal(const RayRecord& ray) const override {
        Point3 p(float(ray.origin[0] + ray.dir[0] * ray.hitT),
                 float(ray.origin[1] + ray.dir[1] * ray.hitT),
                 float(ray.origin[2] + ray.dir[2] * ray.hitT));
        return (p - c_).Normalize();
    }

  private:
    Point3 c_;
    float r_;
};

// Expands into `count` children spread along x over its box; at depth 0 they are leaves. With
// `flatLast` the groups of depth 0 ask to expand with their parent, as hair strands do.
class GroupPrimitive : public DynamicPrimitive<StaticBox> {
  public:
    static constexpr int kBytesPerChild = 48;

    GroupPrimitive(Point3 lo, Point3 hi, int count, int depth, bool flatLast = false)
        : lo_(lo), hi_(hi), count_(count), depth_(depth), flatLast_(flatLast) {}

    int canExpand() const override { return 1; }
    void getBBox(StaticBox& b) const override {
        b = {{lo_.x, lo_.y, lo_.z}, {hi_.x, hi_.y, hi_.z}};
    }
    int getBBoxFlag() const override { return 1; }
    void splitBBox(int, float, StaticBox& l, StaticBox& r) const override {
        getBBox(l);
        getBBox(r);
    }
    int expandChildren(DynamicPrimitiveServer& server, int thread) override;
    int expandChildrenImpl(DynamicPrimitiveServer& server, int thread) {
        // Counts the threads now inside this method. A second one entering before the first has
        // left sees 2 and sets `overlapped`, which stays set.
        int concurrent = ++inside_;
        if (concurrent != 1)
            overlapped = true;
        ++expansions;
        // Ids are reserved on the first expansion and kept through a collapse, so child i gets the
        // same id each time the group is expanded again.
        if (firstChildId < 0) {
            firstChildId = server.reserveIds(count_);
            ++reservations;
        }
        // Equal slices along x: a box from 0 to 4 with 4 children gives w = 1, and child 2 spans 2
        // to 3.
        float w = (hi_.x - lo_.x) / float(count_);
        for (int i = 0; i < count_; ++i) {
            Point3 clo(lo_.x + w * float(i), lo_.y, lo_.z),
                chi(lo_.x + w * float(i + 1), hi_.y, hi_.z);
            std::unique_ptr<DynamicPrimitive<StaticBox>> child;
            if (depth_ == 0) {
                Point3 c = (clo + chi) * 0.5f;
                // Below half the shortest side, so neighbouring spheres do not touch: unit cells
                // give radius 0.45 and a gap of 0.1.
                float r = 0.45f * std::min({chi.x - clo.x, chi.y - clo.y, chi.z - clo.z});
                child = std::make_unique<SphereLeaf>(c, r);
            } else {
                child = makeGroup(clo, chi, depth_ - 1);
            }
            // Owner and id are filled in before addPrimitive, so the server receives a child that
            // is already identified.
            static_cast<GenericPrimitive*>(child.get())->owner = this;
            static_cast<GenericPrimitive*>(child.get())->id = firstChildId + i;
            // The server is handed a raw pointer while children_ keeps ownership, so the child has
            // to live until collapseChildren has removed it.
            server.addPrimitive(thread, child.get(), this, firstChildId + i);
            children_.push_back(std::move(child));
        }
        --inside_;
        return kBytesPerChild * count_;
    }
    // Takes the children out of the server first and destroys them afterwards. The result equals
    // what the expansion returned, as both are kBytesPerChild times the number of children.
    int collapseChildren(DynamicPrimitiveServer& server, int thread) override {
        int removed = 0;
        for (auto& c : children_) {
            server.removePrimitive(thread, c.get());
            ++removed;
        }
        children_.clear();
        ++collapses;
        return kBytesPerChild * removed;
    }
    std::vector<int> childIds() const {
        std::vector<int> ids;
        for (auto& c : children_)
            ids.push_back(static_cast<const GenericPrimitive*>(c.get())->id);
        return ids;
    }
    // No range check, and the child may just as well be a group; childGroup tells them apart by
    // returning null for a leaf.
    const GeometryGenerator* childLeaf(int i) const { return children_[i].get(); }
    GroupPrimitive* childGroup(int i) const {
        return dynamic_cast<GroupPrimitive*>(children_[i].get());
    }
    bool isExpanded() const { return !children_.empty(); }
    bool flatLast() const { return flatLast_; }

    std::atomic<int> expansions{0};
    std::atomic<bool> overlapped{false};
    int collapses = 0;
    int reservations = 0;
    // Negative until the first expansion reserves a range.
    int firstChildId = -1;

  private:
    std::unique_ptr<DynamicPrimitive<StaticBox>> makeGroup(Point3 lo, Point3 hi, int depth) const;

    Point3 lo_, hi_;
    int count_, depth_;
    bool flatLast_;
    std::atomic<int> inside_{0};
    std::vector<std::unique_ptr<DynamicPrimitive<StaticBox>>> children_;
};

// Behaves exactly as its base; the extra base class is the mark that asks for expansion together
// with the parent.
class FlatGroupPrimitive : public GroupPrimitive, public ExpandsWithParent {
  public:
    using GroupPrimitive::GroupPrimitive;
};

inline int GroupPrimitive::expandChildren(DynamicPrimitiveServer& server, int thread) {
    return expandChildrenImpl(server, thread);
}

// Passes count and flatLast down unchanged. With depth 2, count 3 and flatLast, the top group
// makes 3 plain groups, those make 9 flat ones, and these make 27 spheres. A group constructed
// directly at depth 0 is not turned into a flat one.
inline std::unique_ptr<DynamicPrimitive<StaticBox>> GroupPrimitive::makeGroup(Point3 lo, Point3 hi,
                                                                              int depth) const {
    if (flatLast_ && depth == 0)
        return std::make_unique<FlatGroupPrimitive>(lo, hi, count_, depth, true);
    return std::make_unique<GroupPrimitive>(lo, hi, count_, depth, flatLast_);
}

}  // namespace LumoUtils
