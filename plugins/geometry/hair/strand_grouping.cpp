/*
 * Orders strands for spatial closeness by repeated splitting at a median. groupStrands turns each
 * usable strand into an entry holding its centre, Splitter partitions that one array in place, and
 * the strand indices are then copied out in the order it leaves. The left part of a split is
 * finished before the right, so run ends are pushed in ascending order and index the final order
 * directly.
 */
#include "strand_grouping.h"

#include <algorithm>

namespace LumoUtils {

namespace {

struct Entry {
    float centre[3];
    int strand;
};

struct Splitter {
    std::vector<Entry>& entries;
    std::vector<int>& runEnds;
    int maxPerRun;

    void split(int begin, int end) {
        if (end - begin <= maxPerRun) {
            runEnds.push_back(end);
            return;
        }
        float lo[3], hi[3];
        for (int a = 0; a < 3; ++a)
            lo[a] = hi[a] = entries[std::size_t(begin)].centre[a];
        for (int k = begin + 1; k < end; ++k)
            for (int a = 0; a < 3; ++a) {
                lo[a] = std::min(lo[a], entries[std::size_t(k)].centre[a]);
                hi[a] = std::max(hi[a], entries[std::size_t(k)].centre[a]);
            }
        int axis = 0;
        for (int a = 1; a < 3; ++a)
            if (hi[a] - lo[a] > hi[axis] - lo[axis])
                axis = a;
        // Halves of whole runs: a run never straddles a split when the count allows it.
        const int runs = (end - begin + maxPerRun - 1) / maxPerRun;
        // The left part gets the share of runs / 2 whole runs. With maxPerRun 4 and 10 entries,
        // runs is 3 and mid is begin + 3; the remaining 7 split again into 3 and 4. Here runs is
        // at least 2 and no more than the count, so neither side is empty and the recursion ends.
        const int mid = begin + int((long long)(end - begin) * (runs / 2) / runs);
        // Ties go by strand index, so the order is the same on every machine.
        std::nth_element(entries.begin() + begin, entries.begin() + mid, entries.begin() + end,
                         [axis](const Entry& a, const Entry& b) {
                             return a.centre[axis] < b.centre[axis] ||
                                    (a.centre[axis] == b.centre[axis] && a.strand < b.strand);
                         });
        split(begin, mid);
        split(mid, end);
    }
};

}  // namespace

void groupStrands(const HairLayout& hair, const Point3* points, int maxPerRun,
                  std::vector<int>& order, std::vector<int>& runEnds) {
    order.clear();
    runEnds.clear();
    if (!points || maxPerRun < 1)
        return;
    std::vector<Entry> entries;
    entries.reserve(std::size_t(std::max(0, hair.strandTotal)));
    for (int s = 0; s < hair.strandTotal; ++s) {
        const int n = hair.pointCount(s), first = hair.firstPoint(s);
        // A strand left out here is missing from the order, so the order can be shorter than
        // strandTotal.
        if (n < 2 || first < 0 || first + n > hair.pointTotal)
            continue;
        const Point3 c = (points[first] + points[first + n - 1]) * 0.5f;
        entries.push_back({{c.x, c.y, c.z}, s});
    }
    // Splitting an empty range would still push one run end of 0.
    if (entries.empty())
        return;
    Splitter{entries, runEnds, maxPerRun}.split(0, int(entries.size()));
    order.reserve(entries.size());
    for (const Entry& e : entries)
        order.push_back(e.strand);
}

}  // namespace LumoUtils
