/*
 * Provides the Windows lock, sleep, clock and system calls on top of the C++ and POSIX ones. A
 * CRITICAL_SECTION points to a recursive mutex on the heap, so it must be initialised before use
 * and deleted only when no thread holds or awaits it.
 */
#include "win/sync.h"

#include <pthread.h>
#include <sched.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

namespace {

// A recursive lock, as Windows critical sections are: the owner may enter again.
struct CriticalSection {
    std::recursive_mutex mutex;
    std::atomic<DWORD> spinCount{0};
};

CriticalSection* impl(LPCRITICAL_SECTION cs) {
    return static_cast<CriticalSection*>(cs->impl);
}

}  // namespace

void InitializeCriticalSection(LPCRITICAL_SECTION cs) {
    InitializeCriticalSectionAndSpinCount(cs, 0);
}

BOOL InitializeCriticalSectionAndSpinCount(LPCRITICAL_SECTION cs, DWORD spinCount) {
    if (!cs)
        return FALSE;
    auto* section = new CriticalSection;
    // Kept twice: EnterCriticalSection reads the atomic copy, which may change while threads are
    // entering, and cs->spinCount shows the same number in the public struct.
    section->spinCount = spinCount;
    cs->impl = section;
    cs->spinCount = spinCount;
    return TRUE;
}

DWORD SetCriticalSectionSpinCount(LPCRITICAL_SECTION cs, DWORD spinCount) {
    DWORD old = impl(cs)->spinCount.exchange(spinCount);
    cs->spinCount = spinCount;
    return old;
}

void EnterCriticalSection(LPCRITICAL_SECTION cs) {
    // The count is read once per entry; with 0 the loop is skipped and the thread blocks at once
    // if the lock is taken.
    CriticalSection* section = impl(cs);
    // Spin first: most holders release within a few hundred cycles on the render path.
    for (DWORD i = section->spinCount.load(std::memory_order_relaxed); i > 0; --i)
        if (section->mutex.try_lock())
            return;
    section->mutex.lock();
}

BOOL TryEnterCriticalSection(LPCRITICAL_SECTION cs) {
    return impl(cs)->mutex.try_lock() ? TRUE : FALSE;
}

void LeaveCriticalSection(LPCRITICAL_SECTION cs) {
    // Other threads get in only after the owner has left as often as it entered.
    impl(cs)->mutex.unlock();
}

void DeleteCriticalSection(LPCRITICAL_SECTION cs) {
    delete impl(cs);
    cs->impl = nullptr;
}

void Sleep(DWORD milliseconds) {
    if (milliseconds == 0)
        sched_yield();
    else
        std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

DWORD GetTickCount() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    // 5 s and 250000000 ns give 5250. The cast keeps the low 32 bits, so the count starts again
    // from 0 after about 49.7 days.
    return static_cast<DWORD>(ts.tv_sec * 1000u + ts.tv_nsec / 1000000u);
}

DWORD GetCurrentThreadId() {
    return static_cast<DWORD>(gettid());
}

void GetSystemInfo(SYSTEM_INFO* info) {
    if (!info)
        return;
    long n = sysconf(_SC_NPROCESSORS_ONLN);
    // sysconf gives -1 on failure; one processor is reported then.
    info->dwNumberOfProcessors = n > 0 ? static_cast<DWORD>(n) : 1;
    info->dwPageSize = static_cast<DWORD>(sysconf(_SC_PAGESIZE));
}
