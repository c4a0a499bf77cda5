// Bounded formatting for debug traces: nothing here can write past its buffer.
#pragma once

#include <cstddef>

namespace LumoUtils {

inline constexpr int kDebugTextSize = 512;

// Formats at most 511 characters and sends them to the debugger output; adds no line end.
void debugPrintf(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Formats into buffer (size bytes), always terminated in its last byte. Answers the formatted
// length, -1 when the text and its terminator did not fit, and 0 (writing nothing) for size <= 0.
int safeSnprintf(char* buffer, int size, const char* format, ...)
    __attribute__((format(printf, 3, 4)));

}  // namespace LumoUtils
