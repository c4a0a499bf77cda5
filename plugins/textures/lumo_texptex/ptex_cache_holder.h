// The one Ptex cache of the library, shared by every Ptex map of the process: made by the
// first map that loads a file, released when the last one lets go.
#pragma once

#include <memory>
#include <mutex>

#include <ptex/cache.h>

#include "lumocore/progress_log.h"

namespace LumoUtils {

class PtexCacheHolder {
  public:
    static constexpr std::size_t kCacheBytes = 104857600;  // fixed: cache_size does not set it

    static PtexCacheHolder& instance();
    // Counts one more user and answers the cache, making it for the first.
    std::shared_ptr<Ptex::Cache> acquire(ProgressLog* log);
    // One user fewer; the last one releases the cache. Reports to `log` when it is given (it
    // must still live), else to the debugger output.
    void release(ProgressLog* log);
    int users() const;
    bool hasCache() const;

  private:
    mutable std::mutex mutex_;
    std::shared_ptr<Ptex::Cache> cache_;
    int users_ = 0;
};

}  // namespace LumoUtils
