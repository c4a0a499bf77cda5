// Critical sections with a spin count: spin on the lock, then block.
#pragma once

#include "win/types.h"

struct CRITICAL_SECTION {
    void* impl = nullptr;  // owned by the calls below
    DWORD spinCount = 0;
};
using LPCRITICAL_SECTION = CRITICAL_SECTION*;

void InitializeCriticalSection(LPCRITICAL_SECTION cs);
BOOL InitializeCriticalSectionAndSpinCount(LPCRITICAL_SECTION cs, DWORD spinCount);
DWORD SetCriticalSectionSpinCount(LPCRITICAL_SECTION cs, DWORD spinCount);
void EnterCriticalSection(LPCRITICAL_SECTION cs);
BOOL TryEnterCriticalSection(LPCRITICAL_SECTION cs);
void LeaveCriticalSection(LPCRITICAL_SECTION cs);
void DeleteCriticalSection(LPCRITICAL_SECTION cs);

void Sleep(DWORD milliseconds);
DWORD GetTickCount();
DWORD GetCurrentThreadId();

struct SYSTEM_INFO {
    DWORD dwNumberOfProcessors;
    DWORD dwPageSize;
};
void GetSystemInfo(SYSTEM_INFO* info);
