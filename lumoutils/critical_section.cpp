/*
 * Takes a system critical section in three stages of rising cost; init() must precede the first
 * lock() and free() must follow the last unlock.
 */
#include "critical_section.h"

namespace LumoUtils {

namespace {
constexpr DWORD kSpinCount = 2000;
constexpr int kTries = 1500;
}  // namespace

void CriticalSection::init() {
    InitializeCriticalSectionAndSpinCount(&cs_, kSpinCount);
}

void CriticalSection::lock() {
    for (int i = 0; i < kTries; ++i)
        if (TryEnterCriticalSection(&cs_))
            return;
    for (int i = 0; i < kTries; ++i) {
        if (TryEnterCriticalSection(&cs_))
            return;
        Sleep(0);
    }
    // On a multiprocessor this spins up to kSpinCount times more before it waits.
    EnterCriticalSection(&cs_);
}

void CriticalSection::free() {
    DeleteCriticalSection(&cs_);
}

}  // namespace LumoUtils
