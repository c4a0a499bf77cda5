#include "win/debug.h"

#include <cstdio>
#include <mutex>

namespace {

std::mutex sinkMutex;
win::LogSink& sink() {
    static win::LogSink s;
    return s;
}

}  // namespace

namespace win {

void setLogSink(LogSink s) {
    std::lock_guard lock(sinkMutex);
    sink() = std::move(s);
}

void log(const std::string& line) {
    std::lock_guard lock(sinkMutex);
    if (sink())
        sink()(line);
    else
        std::fprintf(stderr, "%s\n", line.c_str());
}

}  // namespace win

void OutputDebugStringA(LPCSTR text) {
    std::string line = text ? text : "";
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
        line.pop_back();
    win::log(line);
}

int MessageBoxA(HWND, LPCSTR text, LPCSTR caption, UINT type) {
    win::log(std::string(caption ? caption : "") + ": " + (text ? text : ""));
    return (type & 0xf) == MB_YESNO ? IDYES : IDOK;
}
