/*
 * Copies one hair object of a Hair Farm interface into a HairBuffer. readHairFarmHair sizes the
 * buffer from the strand and segment counts first, then walks the strands segment by segment, with
 * segmentOf and uvwOf making the queries and pointOf converting positions for the transform. The
 * buffer's sides are built last, once the points and widths they follow are in place.
 */
#include "hairfarm_reader.h"

#include <algorithm>

namespace LumoUtils {

namespace {

Point3 pointOf(const float p[3]) {
    return Point3(p[0], p[1], p[2]);
}

// The interface leaves a record as it was when a query fails: each query starts from zeros,
// so a failure reads as zeros rather than as the previous segment.
HairFarmSegment segmentOf(HairFarmInterface* iface, int h, int s, int g) {
    HairFarmSegment r{};
    iface->getSegment(h, s, g, &r);
    return r;
}

// U and V belong to the whole strand; W varies along it, with position 0 at the start of segment g
// and 1 at its end.
Point3 uvwOf(HairFarmInterface* iface, int h, int s, int g, float position, int channel) {
    float uv[2] = {0, 0};
    iface->getStrandUV(uv, h, s, channel);
    return Point3(uv[0], uv[1], iface->getStrandW(h, s, g, position, channel));
}

}  // namespace

bool readHairFarmHair(HairFarmInterface* iface, int h, int wFlag, HairBuffer& out,
                      const Matrix3& tm) {
    out.clear();
    if (!iface)
        return false;
    out.wFlag = wFlag;
    const int strands = std::max(0, iface->getStrandCount(h));
    std::vector<int> raw(static_cast<std::size_t>(strands));
    // A strand of n segments has n + 1 points; a negative segment count is taken as 0 and so asks
    // for one point.
    for (int s = 0; s < strands; ++s)
        raw[std::size_t(s)] = std::max(0, iface->getStrandSegmentCount(h, s)) + 1;
    out.setCounts(raw);
    const int channels = std::max(0, iface->getMapChannelCount(h));
    out.points.assign(std::size_t(out.pointTotal), Point3());
    out.widths.assign(std::size_t(out.pointTotal), 0.0f);
    out.uvws.assign(std::size_t(channels), std::vector<Point3>(std::size_t(out.pointTotal)));
    out.boxMargin = 1.0f;
    for (int s = 0; s < strands; ++s) {
        const int c = out.pointCount(s);
        if (c == 0)
            continue;
        std::size_t k = std::size_t(out.firstPoint(s));
        // With 5 points g runs from 0 to 3, and at g = 3 the test g + 2 == c also writes point 4.
        // A strand of one point makes no query and keeps the zeros assigned above.
        for (int g = 0; g + 1 < c; ++g, ++k) {
            HairFarmSegment r = segmentOf(iface, h, s, g);
            out.points[k] = pointOf(r.start) * tm;
            out.widths[k] = r.startThickness;
            for (int ch = 0; ch < channels; ++ch)
                out.uvws[std::size_t(ch)][k] = uvwOf(iface, h, s, g, 0.0f, ch);
            if (g + 2 == c) {
                // The tip: the end of the last segment.
                out.points[k + 1] = pointOf(r.end) * tm;
                out.widths[k + 1] = r.endThickness;
                for (int ch = 0; ch < channels; ++ch)
                    out.uvws[std::size_t(ch)][k + 1] = uvwOf(iface, h, s, g, 1.0f, ch);
            }
        }
    }
    out.buildSides();
    return true;
}

}  // namespace LumoUtils
