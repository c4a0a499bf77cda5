/*
 * Stores hair as flat point arrays with a layout that says where each strand's points begin, and
 * answers interpolated lookups by strand, segment and fraction. The lookups share resolve, which
 * checks the strand and clamps the segment before an array is read. buildSides derives two
 * width-scaled side vectors per point, so counts, points and widths must be set before it.
 * MovingHairBuffer::merge then turns two such buffers into start values and velocities, and takes
 * over the sides as they are, so they must be built by then.
 */
#include "hair_buffer.h"

#include <algorithm>
#include <cmath>
#include <functional>

#include "hair_math.h"

namespace LumoUtils {

namespace {

Point3 unit(const Point3& v) {
    double l = lengthD(v);
    return l > 0 ? v / float(l) : v;
}

// Two fixed directions not parallel to each other: the second serves when the tangent runs
// along the first.
constexpr Point3 kAxis1(0.6437820196151733f, 0.9843199849128723f, 0.3246319890022278f);
constexpr Point3 kAxis2(0.4329020082950592f, 0.43222999572753906f, 0.9089530110359192f);

}  // namespace

// Crossing the tangent with a fixed axis gives a perpendicular, and crossing again gives the third
// direction. Tangent (0, 0, 1) yields sideA of about (-0.837, 0.547, 0) and sideB of about
// (-0.547, -0.837, 0). A zero tangent yields two zero sides.
void hairSideFrame(const Point3& tangent, Point3& sideA, Point3& sideB) {
    Point3 a = crossD(tangent, kAxis1);
    if (a.LengthSquared() < 1e-12f)
        a = crossD(tangent, kAxis2);
    sideA = unit(a);
    sideB = unit(crossD(tangent, sideA));
}

// ---- layout

void HairLayout::setCounts(const std::vector<int>& raw) {
    const int strands = int(raw.size());
    // A strand of fewer than 2 points has no segment and takes no room, so the point arrays must
    // leave its points out. Raw counts 3, 1, 4 become counts 3, 0, 4 with offsets 0, 3, 3 and 7
    // points in total.
    auto kept = [](int c) { return c < 2 ? 0 : c; };
    strandTotal = strands;
    counts.clear();
    offsets.clear();
    uniform = std::adjacent_find(raw.begin(), raw.end(), std::not_equal_to<>()) == raw.end();
    // Equal counts are stored once and without offsets, since firstPoint can multiply instead. An
    // empty list also lands here and leaves a single count of 0.
    if (uniform) {
        int c = strands ? kept(raw[0]) : 0;
        counts = {c};
        pointTotal = strands * c;
        return;
    }
    int running = 0;
    for (int c : raw) {
        counts.push_back(kept(c));
        offsets.push_back(running);
        running += kept(c);
    }
    pointTotal = running;
}

int HairLayout::pointCount(int strand) const {
    if (strand < 0 || strand >= strandTotal || counts.empty())
        return 0;
    return uniform ? counts[0] : counts[std::size_t(strand)];
}

int HairLayout::firstPoint(int strand) const {
    // The strand is not range-checked here, so callers test it or the result before indexing.
    if (uniform)
        return strand * (counts.empty() ? 0 : counts[0]);
    return strand >= 0 && strand < int(offsets.size()) ? offsets[std::size_t(strand)] : 0;
}

bool HairLayout::resolve(int strand, int& segment, float& fraction, int& first, int& count) const {
    if (strand < 0 || strand >= strandTotal)
        return false;
    count = pointCount(strand);
    // A strand without a segment has no points to read.
    if (count < 2)
        return false;
    first = firstPoint(strand);
    if (first < 0 || first + count > pointTotal)
        return false;
    // A segment out of range moves to the nearer end of the strand: with 5 points, segment 4
    // becomes segment 3 at fraction 1. For a segment in range the fraction is left alone, even
    // outside 0 to 1.
    if (segment < 0) {
        segment = 0;
        fraction = 0;
    } else if (segment >= count - 1) {
        segment = count - 2;
        fraction = 1;
    }
    return true;
}

Point3 HairLayout::uvwAt(int strand, int segment, float fraction, int channel) const {
    int first = 0, count = 0;
    if (channel < 0 || channel >= channelCount() ||
        !resolve(strand, segment, fraction, first, count))
        return {};
    const std::vector<Point3>& uvw = uvws[std::size_t(channel)];
    if (int(uvw.size()) < first + count)
        return {};
    const Point3& u0 = uvw[std::size_t(first + segment)];
    const Point3& u1 = uvw[std::size_t(first + segment + 1)];
    Point3 u = u0 * (1 - fraction) + u1 * fraction;
    // W replaces the stored z and grows evenly by point index, not by length. With 5 points,
    // segment 2 at fraction 0.5 gives 0.5 * 0.5 + 0.75 * 0.5 = 0.625.
    if (wFlag) {
        float n = float(count - 1);
        u.z = float(segment) / n * (1 - fraction) + float(segment + 1) / n * fraction;
    }
    return u;
}

std::uint32_t HairLayout::materialIdAt(int strand) const {
    return strand >= 0 && strand < int(materialIds.size()) ? materialIds[std::size_t(strand)] : 0;
}

Point3 HairLayout::pointOn(const Point3* points, int strand, int segment, float fraction,
                           const Point3& outside) const {
    int first = 0, count = 0;
    if (!points || !resolve(strand, segment, fraction, first, count))
        return outside;
    const Point3* p = points + first;
    return p[segment] * (1 - fraction) + p[segment + 1] * fraction;
}

Point3 HairLayout::tangentOn(const Point3* points, int strand, int segment, float fraction,
                             const Point3& outside) const {
    int first = 0, count = 0;
    if (!points || !resolve(strand, segment, fraction, first, count))
        return outside;
    const Point3* p = points + first;
    int g = segment;
    // Each end of the segment takes the direction between its two neighbouring points, or the
    // segment's own at the strand's ends. The end of one segment thus equals the start of the
    // next, and the tangent does not jump at the joint.
    Point3 start = g > 0 ? p[g + 1] - p[g - 1] : p[1] - p[0];
    Point3 end = g + 2 < count ? p[g + 2] - p[g] : p[g + 1] - p[g];
    return unitIfLong(end) * fraction + unitIfLong(start) * (1 - fraction);
}

void HairLayout::clearLayout() {
    counts.clear();
    offsets.clear();
    uvws.clear();
    materialIds.clear();
    pointTotal = 0;
    strandTotal = 0;
    boxMargin = 0;
}

// ---- static buffer

void HairBuffer::clear() {
    clearLayout();
    points.clear();
    widths.clear();
    widthScales.clear();
    sideA.clear();
    sideB.clear();
}

void HairBuffer::buildSides() {
    if (points.empty())
        return;
    // Sized and zeroed before the strands are handed out, so that a strand writes just its own
    // points' slots and skipped points keep zero sides.
    sideA.assign(points.size(), Point3());
    sideB.assign(points.size(), Point3());
    auto strands = [this](int first, int last) {
        for (int s = first; s < last; ++s)
            buildStrandSides(s);
    };
    if (runner)
        runner(strandTotal, 1024, strands);
    else
        strands(0, strandTotal);
}

void HairBuffer::buildStrandSides(int s) {
    int c = pointCount(s), k0 = firstPoint(s);
    if (c < 2 || k0 < 0 || k0 + c > int(points.size()))
        return;
    const Point3* p = &points[std::size_t(k0)];
    float factor = s < int(widthScales.size()) ? widthScales[std::size_t(s)] : 1.0f;
    for (int j = 0; j < c; ++j) {
        Point3 t = j == 0 ? p[1] - p[0] : j == c - 1 ? p[c - 1] - p[c - 2] : p[j + 1] - p[j - 1];
        std::size_t k = std::size_t(k0 + j);
        if (lengthD(t) <= 1e-12)
            continue;  // both sides stay zero
        Point3 a, b;
        hairSideFrame(unit(t), a, b);
        float w = k < widths.size() ? widths[k] : 0.0f;
        // The floor keeps the sides from vanishing where the width is zero or missing. A width of
        // 0.1 with a strand factor of 2 gives sides 0.2 long.
        float scale = std::max(1e-6f, w * factor);
        sideA[k] = a * scale;
        sideB[k] = b * scale;
    }
}

// ---- moving buffer

void MovingHairBuffer::clear() {
    clearLayout();
    startPoints.clear();
    startSideA.clear();
    startSideB.clear();
    velocities.clear();
    sideAVelocities.clear();
    sideBVelocities.clear();
    firstFraction = secondFraction = 0;
}

// Writes each point as start + velocity * t, with the start moved back to t = 0. If x goes from 1
// at fa = 0.25 to 2 at fb = 0.75, the velocity is 2 and the start 0.5. Texture coordinates and
// material ids come from the first buffer alone.
void MovingHairBuffer::merge(const HairBuffer& a, const HairBuffer& b, float fa, float fb) {
    clear();
    strandTotal = a.strandTotal;
    uniform = a.uniform;
    counts = a.counts;
    offsets = a.offsets;
    pointTotal = a.pointTotal;
    uvws = a.uvws;
    materialIds = a.materialIds;
    firstFraction = fa;
    secondFraction = fb;
    boxMargin = 1.0f;
    wFlag = a.wFlag;
    const std::size_t n = a.points.size();
    // Index i must mean the same point in both buffers. If the layouts differ, or the interval has
    // no length to divide by, the hair stands still at the first buffer's points.
    const bool sameHair = b.strandTotal == a.strandTotal && b.uniform == a.uniform &&
                          b.counts == a.counts && b.offsets == a.offsets && b.points.size() == n &&
                          b.sideA.size() == a.sideA.size() && b.sideB.size() == a.sideB.size();
    const float d = fb - fa;
    const bool moves = sameHair && d != 0 && std::isfinite(d);
    startPoints.resize(n);
    startSideA.resize(a.sideA.size());
    startSideB.resize(a.sideB.size());
    velocities.assign(n, Point3());
    sideAVelocities.assign(a.sideA.size(), Point3());
    sideBVelocities.assign(a.sideB.size(), Point3());
    for (std::size_t i = 0; i < n; ++i) {
        if (moves)
            velocities[i] = (b.points[i] - a.points[i]) / d;
        startPoints[i] = a.points[i] - velocities[i] * fa;
    }
    // The sides have loops of their own because their arrays may be empty while there are points.
    for (std::size_t i = 0; i < a.sideA.size(); ++i) {
        if (moves)
            sideAVelocities[i] = (b.sideA[i] - a.sideA[i]) / d;
        startSideA[i] = a.sideA[i] - sideAVelocities[i] * fa;
    }
    for (std::size_t i = 0; i < a.sideB.size(); ++i) {
        if (moves)
            sideBVelocities[i] = (b.sideB[i] - a.sideB[i]) / d;
        startSideB[i] = a.sideB[i] - sideBVelocities[i] * fa;
    }
}

}  // namespace LumoUtils
