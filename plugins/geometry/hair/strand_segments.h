// What the static and the moving hair strand share: expansion into one segment line per pair
// of consecutive knots, collapse, and the hit records their segment lines fill.
#pragma once

#include <cstdint>

#include "child_list.h"
#include "hair_ribbon.h"
#include "lumocore/ray.h"
#include "static_hair_strand.h"

namespace LumoUtils {

// The strand has n >= 2 knots. Bytes added to the memory account, 0 when out of render ids.
template <class Segment, class Strand>
int expandSegments(Strand& strand, DynamicPrimitiveServer& server, int thread, int n) {
    // Reserved once: a re-expansion after a collapse gives the segments the same ids.
    if (strand.firstSegmentId < 0) {
        int first = server.reserveIds(n - 1);
        if (first < 0)
            return 0;
        strand.firstSegmentId = first;
    }
    const int first = strand.firstSegmentId;
    pushChildren<Segment>(
        &strand, n - 1, [first](int i) { return first + i; }, strand.segmentHead,
        strand.segmentTail);
    return kHairSegmentBytes * addChildren(server, thread, strand.segmentHead);
}

// Bytes taken from the memory account.
template <class Strand>
int collapseSegments(Strand& strand, DynamicPrimitiveServer& server, int thread) {
    const int removed = removeChildren(server, thread, strand.segmentHead);
    deleteChildren(strand.segmentHead, strand.segmentTail);
    return kHairSegmentBytes * removed;
}

inline Point3 bunchDir(const RayBunch& b, int slot) {
    return {b.dir[0][slot], b.dir[1][slot], b.dir[2][slot]};
}

// A ribbon hit on `leaf` of the hair with render id `id`, as the ray keeps it.
inline void recordRibbonHit(RayRecord& ray, const RibbonHit& hit, GeometryGenerator* leaf,
                            std::int64_t id) {
    ray.hitT = hit.t;
    ray.hitPrimitive = leaf;
    ray.hitCoords[0] = hit.across;
    ray.hitCoords[1] = hit.along;
    ray.hitCoords[2] = 0;
    ray.hitId = id;
    for (int a = 0; a < 3; ++a) {
        ray.hitVector0[a] = hit.w0[a];
        ray.hitVector1[a] = hit.w1[a];
    }
}

// The same for the ray in bunch slot `slot`.
inline void recordRibbonHit(BunchHits& hits, int slot, const RibbonHit& hit,
                            GeometryGenerator* leaf, std::int64_t id) {
    hits.t[slot] = hit.t;
    hits.primitive[slot] = leaf;
    hits.coords[slot][0] = hit.across;
    hits.coords[slot][1] = hit.along;
    hits.coords[slot][2] = 0;
    hits.id[slot] = id;
    for (int a = 0; a < 3; ++a) {
        hits.vector0[slot][a] = hit.w0[a];
        hits.vector1[slot][a] = hit.w1[a];
    }
    hits.hit[slot] = 1;
}

}  // namespace LumoUtils
