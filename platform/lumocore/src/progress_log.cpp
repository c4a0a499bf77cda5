/*
 * Filters messages by level, passes the accepted ones to a sink or to stderr, and keeps them for
 * later reading. The printf-style methods format through vlog and end in log, where one mutex
 * covers both delivery and the stored history.
 */
#include "lumocore/progress_log.h"

#include <cstdarg>
#include <cstdio>

namespace LumoUtils {

namespace {

const char* levelName(LogLevel level) {
    switch (level) {
        case LogLevel::Detail:
            return "detail";
        case LogLevel::Info:
            return "info";
        case LogLevel::Warning:
            return "warning";
        case LogLevel::Error:
            return "error";
    }
    return "log";
}

}  // namespace

void ProgressLog::log(LogLevel level, int code, const char* text) {
    if (level < level_)
        return;
    LogLine line{level, code, text ? text : ""};
    // Held while the sink runs, so lines arrive one at a time and in stored order; a sink that
    // calls back into this log would block on the same mutex.
    std::lock_guard<std::mutex> lock(mutex_);
    if (sink_)
        sink_(line);
    else
        std::fprintf(stderr, "lumocore %s %d: %s\n", levelName(level), code, line.text.c_str());
    lines_.push_back(std::move(line));
}

void ProgressLog::log(int level, int code, const char* text) {
    // Out-of-range numbers are clamped, so only 1 and 2 reach the cast: -5 becomes Detail and 7
    // becomes Error.
    LogLevel l = level <= 0 ? LogLevel::Detail : level >= 3 ? LogLevel::Error : LogLevel(level);
    log(l, code, text);
}

void ProgressLog::vlog(LogLevel level, const char* format, va_list args) {
    if (level < level_)
        return;
    // Longer messages are cut to 1023 characters plus the terminator.
    char buffer[1024];
    std::vsnprintf(buffer, sizeof buffer, format ? format : "", args);
    log(level, 0, buffer);
}

#define LUMO_LOG_FORWARD(name, level)                 \
    void ProgressLog::name(const char* format, ...) { \
        va_list args;                                 \
        va_start(args, format);                       \
        vlog(level, format, args);                    \
        va_end(args);                                 \
    }
LUMO_LOG_FORWARD(detail, LogLevel::Detail)
LUMO_LOG_FORWARD(info, LogLevel::Info)
LUMO_LOG_FORWARD(warning, LogLevel::Warning)
LUMO_LOG_FORWARD(error, LogLevel::Error)
#undef LUMO_LOG_FORWARD

void ProgressLog::setLevel(LogLevel level) {
    level_ = level;
}

void ProgressLog::setSink(Sink sink) {
    std::lock_guard<std::mutex> lock(mutex_);
    sink_ = std::move(sink);
}

std::vector<LogLine> ProgressLog::lines() const {
    // The copy is made under the lock, so callers can walk it while other threads log.
    std::lock_guard<std::mutex> lock(mutex_);
    return lines_;
}

void ProgressLog::clear() {
    std::lock_guard<std::mutex> lock(mutex_);
    lines_.clear();
}

}  // namespace LumoUtils
