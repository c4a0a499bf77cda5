// Reclamation of cache blocks without reference counts. A reader announces itself for the span
// of a lookup by writing its own per-thread record, never a line other readers write, and a
// block taken out of the cache is dropped only once every reader that could still see it has
// left. Lookups of resident data thus scale with threads; only eviction pays for the bookkeeping.
#pragma once

#include <cstddef>

namespace Ptex::epoch {

// Blocks reached while a guard lives stay valid until it ends. Guards nest; only the outermost
// one on a thread announces or ends the read.
class ReadGuard {
  public:
    ReadGuard();
    ~ReadGuard();
    ReadGuard(const ReadGuard&) = delete;
    ReadGuard& operator=(const ReadGuard&) = delete;
};

// True while the calling thread holds a guard.
bool reading();

// Hands over p, already unreachable for readers that start from now on, to be dropped once
// every reader that began before this call has left.
void retire(void* p, void (*drop)(void*));

// Drops what no reader can see any more; returns how many were dropped.
size_t reclaim();

}  // namespace Ptex::epoch
