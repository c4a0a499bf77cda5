/*
 * Counts the users of one process-wide Ptex cache under a mutex. The first acquire creates the
 * cache and the release that brings the count to zero lets it go, so each acquire needs one
 * matching release.
 */
#include "ptex_cache_holder.h"

#include "debug_print.h"

namespace LumoUtils {

PtexCacheHolder& PtexCacheHolder::instance() {
    static PtexCacheHolder holder;
    return holder;
}

std::shared_ptr<Ptex::Cache> PtexCacheHolder::acquire(ProgressLog* log) {
    std::lock_guard lock(mutex_);
    if (!cache_) {
        cache_ = Ptex::Cache::create(kCacheBytes, false);
        if (log)
            log->info("Created Ptex cache with size %.2f MB", double(kCacheBytes) / 1048576.0);
    }
    ++users_;
    return cache_;
}

void PtexCacheHolder::release(ProgressLog* log) {
    std::lock_guard lock(mutex_);
    if (users_ <= 0)
        return;
    if (--users_ > 0)
        return;
    if (log)
        log->info("Releasing Ptex cache");
    else
        debugPrintf("Releasing Ptex cache\n");
    // Drops only the holder's reference: a caller that still keeps the pointer from acquire keeps
    // the cache alive.
    cache_.reset();
}

int PtexCacheHolder::users() const {
    std::lock_guard lock(mutex_);
    return users_;
}

bool PtexCacheHolder::hasCache() const {
    std::lock_guard lock(mutex_);
    return cache_ != nullptr;
}

}  // namespace LumoUtils
