/*
 * Formats printf-style text into fixed buffers, one bound for the debugger output and one supplied
 * by the caller; a null format yields an empty text and never reaches vsnprintf.
 */
#include "debug_print.h"

#include <cstdarg>
#include <cstdio>

#include <windows.h>

namespace LumoUtils {

void debugPrintf(const char* format, ...) {
    char text[kDebugTextSize];
    text[0] = '\0';
    va_list args;
    va_start(args, format);
    if (format)
        std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    text[kDebugTextSize - 1] = '\0';
    OutputDebugStringA(text);
}

int safeSnprintf(char* buffer, int size, const char* format, ...) {
    if (size <= 0 || !buffer)
        return 0;
    int n = -1;
    if (format) {
        va_list args;
        va_start(args, format);
        n = std::vsnprintf(buffer, static_cast<size_t>(size), format, args);
        va_end(args);
    } else {
        buffer[0] = '\0';
        n = 0;
    }
    // Set whatever vsnprintf answered, as a failed call need not leave a terminated text.
    buffer[size - 1] = '\0';
    // A text that filled every byte lost its last character to the terminator.
    if (n < 0 || n >= size)
        return -1;
    return n;
}

}  // namespace LumoUtils
