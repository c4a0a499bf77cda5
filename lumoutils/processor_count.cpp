/*
 * Asks the system for its processor count once, during static initialisation, and answers calls
 * from the stored value.
 */
#include "processor_count.h"

#include <windows.h>

namespace LumoUtils {

namespace {

int readProcessorCount() {
    SYSTEM_INFO info{};
    GetSystemInfo(&info);
    return static_cast<int>(info.dwNumberOfProcessors);
}

const int processorCount = readProcessorCount();

}  // namespace

int getNumProcessors() {
    return processorCount;
}

}  // namespace LumoUtils
