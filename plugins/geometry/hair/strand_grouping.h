// The order in which a large hair's strands are handed to the renderer in parts: runs of
// strands that lie close together, so that each run's box is small and overlaps its
// neighbours' little, and a ray that reaches one part of the hair builds only that part.
#pragma once

#include <vector>

#include "hair_buffer.h"

namespace LumoUtils {

// Every strand of `hair` with at least two points, once, in `order`; `runEnds` gets the end
// (one past the last position in `order`) of each run of at most `maxPerRun` strands. A run
// is what a split of the strands' centres (midway between first and last point) at the median
// of their widest axis, repeated, leaves together; the runs follow each other as the splits
// do, so neighbouring runs lie side by side. `points` holds the hair's positions.
void groupStrands(const HairLayout& hair, const Point3* points, int maxPerRun,
                  std::vector<int>& order, std::vector<int>& runEnds);

}  // namespace LumoUtils
