// The deliverable's own allocation operators, compiled into its module only (bound there, so
// neither the host nor a test program takes them). A failed allocation is traced with the C
// run-time heap's state and thrown as a std::bad_alloc that carries the message. Blocks come
// from the process's own allocator (its no-throw form), not from malloc directly: the host frees
// what the module allocates (and the other way round), so both sides must use one allocator.
#include <windows.h>

#include <cstdio>
#include <new>

#include <debug_print.h>

namespace {

class HeapAllocationFailure : public std::bad_alloc {
  public:
    explicit HeapAllocationFailure(std::size_t requested) {
        // Kept in the exception itself: it outlives the frame that threw it.
        std::size_t total = 0, freeBytes = 0;
        unsigned blocks = 0;
        _HEAPINFO entry;
        int status;
        while ((status = _heapwalk(&entry)) == _HEAPOK)
            total += entry._size;
        LumoUtils::debugPrintf("[getFreeHeapMemory] Getting free heap memory.\n");
        entry = _HEAPINFO();
        while ((status = _heapwalk(&entry)) == _HEAPOK) {
            ++blocks;
            if (entry._useflag == _FREEENTRY)
                freeBytes += entry._size;
        }
        LumoUtils::debugPrintf("[getFreeHeapMemory] heapstatus=%i\n", status);
        LumoUtils::debugPrintf("[getFreeHeapMemory] Number of blocks visited: %u\n", blocks);
        int n = std::snprintf(text_, sizeof text_,
                              "Memory allocation failure; %zu bytes requested; %zu bytes already "
                              "in heap; %zu bytes free heap space.",
                              requested, total, freeBytes);
        if (n >= 0 && std::size_t(n) < sizeof text_ && _heapchk() != _HEAPOK)
            std::snprintf(text_ + n, sizeof text_ - std::size_t(n), " Heap is reported damaged.\n");
    }
    const char* what() const noexcept override { return text_; }

  private:
    char text_[512];
};

}  // namespace

void* operator new(std::size_t size) {
    if (void* p = ::operator new(size, std::nothrow))
        return p;
    LumoUtils::debugPrintf("[operator new] failed (size is %zu)\n", size);
    throw HeapAllocationFailure(size);
}

void operator delete(void* p) noexcept {
    ::operator delete(p, std::nothrow);
}

void operator delete(void* p, std::size_t) noexcept {
    ::operator delete(p, std::nothrow);
}
