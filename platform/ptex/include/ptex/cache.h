// The cache through which Ptex files are opened: each path once, face data on demand, least
// recently used face data dropped when the memory limit is passed. A texture some filter still
// holds is in use: its face data stays beyond the limit (up to a hard limit), so a texture
// larger than the limit is not reloaded block by block while it is being rendered. Safe to
// share between threads.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "ptex/texture.h"

namespace Ptex {

struct CacheStats {
    size_t memoryUsed = 0;  // bytes of face data held now
    size_t peakMemory = 0;  // most ever held after an eviction pass (or while none was needed)
    uint64_t blocksLoaded = 0;
    uint64_t blocksEvicted = 0;
    uint64_t filesOpened = 0;
};

class Cache {
  public:
    // maxMemory in bytes (0: unlimited) binds the face data of textures no filter holds.
    // Textures in use keep theirs beyond it until all face data reaches hardLimit (0: the
    // larger of twice maxMemory and maxMemory + 64 MB; never below maxMemory), past which
    // their least recently used blocks go too. With premultiply, texels are kept multiplied
    // by alpha, so filters blend premultiplied values; otherwise every level is kept
    // unmultiplied.
    static std::shared_ptr<Cache> create(size_t maxMemory, bool premultiply = false,
                                         size_t hardLimit = 0);
    ~Cache();

    // The texture at path, opened on first request. Null with error set when it cannot be read;
    // the failure is remembered so a broken path is not re-read by every caller.
    std::shared_ptr<Texture> get(const std::string& path, std::string& error);

    CacheStats stats() const;
    size_t maxMemory() const;
    size_t hardLimit() const;

    struct Core;

  private:
    Cache(size_t maxMemory, bool premultiply, size_t hardLimit);
    struct Files;
    std::shared_ptr<Core> core_;
    std::unique_ptr<Files> files_;
};

}  // namespace Ptex
