/*
 * Opens textures by path and hands the same shared object to every later caller. A known path is
 * answered under a shared lock, a new one is opened under the exclusive lock and its outcome,
 * texture or error text, is kept. The memory accounting lives in a core passed on to the textures,
 * so it can outlive the cache.
 */
#include "ptex/cache.h"

#include <shared_mutex>
#include <unordered_map>

#include "cache_core.h"
#include "texture_impl.h"

namespace Ptex {

struct Cache::Files {
    struct Entry {
        std::shared_ptr<Texture> texture;
        std::string error;
    };
    std::shared_mutex mutex;
    std::unordered_map<std::string, Entry> byPath;
};

std::shared_ptr<Cache> Cache::create(size_t maxMemory, bool premultiply, size_t hardLimit) {
    return std::shared_ptr<Cache>(new Cache(maxMemory, premultiply, hardLimit));
}

Cache::Cache(size_t maxMemory, bool premultiply, size_t hardLimit)
    : core_(std::make_shared<Core>(maxMemory, premultiply, hardLimit)),
      files_(std::make_unique<Files>()) {}

Cache::~Cache() = default;

std::shared_ptr<Texture> Cache::get(const std::string& path, std::string& error) {
    {
        std::shared_lock<std::shared_mutex> lock(files_->mutex);
        auto it = files_->byPath.find(path);
        if (it != files_->byPath.end()) {
            error = it->second.error;
            return it->second.texture;
        }
    }
    std::unique_lock<std::shared_mutex> lock(files_->mutex);
    Files::Entry& entry = files_->byPath[path];
    // Another thread may have filled the entry between the two locks. A recorded error counts as
    // filled, so a failed path is not retried.
    if (!entry.texture && entry.error.empty()) {
        if (auto source = openFileSource(path, entry.error)) {
            ++core_->filesOpened;
            if (auto impl = openTexture(std::move(source), path, core_, entry.error)) {
                entry.texture = std::make_shared<Texture>(std::move(impl));
            }
        }
    }
    error = entry.error;
    return entry.texture;
}

CacheStats Cache::stats() const {
    return core_->stats();
}

size_t Cache::maxMemory() const {
    return core_->maxMemory;
}

size_t Cache::hardLimit() const {
    return core_->hardLimit;
}

}  // namespace Ptex
