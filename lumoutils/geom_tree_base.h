// What owners of a spatial tree over faces ask of it, whatever the face type.
#pragma once

#include <cstdint>

namespace LumoUtils {

class GeomTreeBase {
  public:
    virtual ~GeomTreeBase() = default;
    virtual void freeMem() = 0;
    virtual std::int64_t getMemoryUsage() = 0;
    // Builds on the calling thread; numThreadRecords per-thread scratch records are kept.
    virtual void build(int numThreadRecords) = 0;
};

}  // namespace LumoUtils
