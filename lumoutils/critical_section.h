// The suite's common lock: a system critical section taken by spinning, then yielding, then
// blocking, so the short holds of the render path never reach a kernel wait.
#pragma once

#include <windows.h>

namespace LumoUtils {

class CriticalSection {
  public:
    void init();
    void lock();
    void unlock() { LeaveCriticalSection(&cs_); }
    void free();

  private:
    CRITICAL_SECTION cs_{};
};

// Holds a CriticalSection for a scope.
class CriticalSectionLock {
  public:
    explicit CriticalSectionLock(CriticalSection& cs) : cs_(cs) { cs_.lock(); }
    ~CriticalSectionLock() { cs_.unlock(); }
    CriticalSectionLock(const CriticalSectionLock&) = delete;
    CriticalSectionLock& operator=(const CriticalSectionLock&) = delete;

  private:
    CriticalSection& cs_;
};

}  // namespace LumoUtils
