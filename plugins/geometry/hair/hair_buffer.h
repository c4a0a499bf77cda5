// The hair of one frame copied from an outside hair plug-in: every point of every strand in
// render space, stored strand after strand in flat arrays that the bridge primitives point
// straight into, with per-point widths, texture coordinates and side vectors and optional
// per-strand width factors and material ids. With motion blur two buffers read at the ends of
// a shutter interval merge into a moving buffer of start positions and velocities.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include <host/point3.h>

namespace LumoUtils {

// Where the strands lie in the arrays, their texture coordinates (one array per map channel;
// the Ornatrix bridge keeps one) and material ids, and the queries that need no positions.
class HairLayout {
  public:
    // Points per strand: one entry when the counts are uniform, else one per strand; 0 for a
    // strand that has no points (it had fewer than 2).
    std::vector<int> counts;
    std::vector<int> offsets;  // each strand's first point; empty when uniform
    std::vector<std::vector<Point3>> uvws;
    std::vector<std::uint32_t> materialIds;  // one per strand, or empty
    int pointTotal = 0;
    int strandTotal = 0;
    int uniform = 1;
    float boxMargin = 0;
    int wFlag = 0;  // 1: W is the position along the strand

    // Lays the strands out from their point counts as the plug-in gives them: one count when
    // all agree, else a count and an offset per strand; a strand of fewer than 2 points keeps
    // none, and only points kept are counted.
    void setCounts(const std::vector<int>& pointCounts);
    int pointCount(int strand) const;
    int firstPoint(int strand) const;
    // Channel 0 is the only one of a single-channel buffer; a channel it lacks gives 0.
    Point3 uvwAt(int strand, int segment, float fraction, int channel = 0) const;
    std::uint32_t materialIdAt(int strand) const;
    int channelCount() const { return static_cast<int>(uvws.size()); }

  protected:
    // The segment and fraction a query reads: a negative segment is the root, one past the
    // last the tip. False for a strand out of range or without a segment.
    bool resolve(int strand, int& segment, float& fraction, int& first, int& count) const;
    Point3 pointOn(const Point3* points, int strand, int segment, float fraction,
                   const Point3& outside) const;
    Point3 tangentOn(const Point3* points, int strand, int segment, float fraction,
                     const Point3& outside) const;
    void clearLayout();
};

// Runs task(first, last) over chunks of `chunk` items of [0, count), each once, perhaps on
// several threads at once: the renderer's set-up threads.
using SetUpRunner =
    std::function<void(int count, int chunk, const std::function<void(int, int)>& task)>;

class HairBuffer : public HairLayout {
  public:
    std::vector<Point3> points;
    std::vector<float> widths;
    std::vector<float> widthScales;  // one per strand, or empty
    std::vector<Point3> sideA, sideB;
    // What buildSides hands its strands to; none: the calling thread does them all.
    SetUpRunner runner;

    // Frees every array; the uniform and W flags and the runner keep their values.
    void clear();
    // The two side vectors of every point: perpendicular to the strand and to each other, as
    // long as the point's width (times the strand's factor), at least 1e-6. Each strand's
    // sides depend on that strand alone, so they come out the same however the strands are
    // shared out.
    void buildSides();
    Point3 pointAt(int strand, int segment, float fraction, const Point3& outside) const {
        return pointOn(points.data(), strand, segment, fraction, outside);
    }
    Point3 tangentAt(int strand, int segment, float fraction) const {
        return tangentOn(points.data(), strand, segment, fraction, Point3(0, 0, 1));
    }

  private:
    void buildStrandSides(int strand);
};

class MovingHairBuffer : public HairLayout {
  public:
    // At interval fraction 0; the position at f is start + velocity * f.
    std::vector<Point3> startPoints, startSideA, startSideB;
    std::vector<Point3> velocities, sideAVelocities, sideBVelocities;
    float firstFraction = 0, secondFraction = 0;

    void clear();
    // The interval between a at fraction fa and b at fraction fb. When b does not hold the
    // same strands and points as a (a sample that failed to read, or changed), or the
    // fractions coincide, a's hair stands still over the interval.
    void merge(const HairBuffer& a, const HairBuffer& b, float fa, float fb);
    Point3 pointAt(int strand, int segment, float fraction, const Point3& outside) const {
        return pointOn(startPoints.data(), strand, segment, fraction, outside);
    }
    Point3 tangentAt(int strand, int segment, float fraction) const {
        return tangentOn(startPoints.data(), strand, segment, fraction, Point3());
    }
};

// Two unit sides perpendicular to a unit tangent (double-precision products).
void hairSideFrame(const Point3& tangent, Point3& sideA, Point3& sideB);

}  // namespace LumoUtils
