// The renderer's progress log: lines with a level and a code, from any render thread.
#pragma once

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace LumoUtils {

// Told the work done and the work there is: pixels of an image, items of a set-up step.
using ProgressFn = std::function<void(long long done, long long total)>;

enum class LogLevel { Detail = 0, Info = 1, Warning = 2, Error = 3 };

// The code of a line that reports a user's file (a texture, a profile, a list) that could not be
// read: the render goes on without it, and the host tells its user in the end.
constexpr int kLogUnreadableFile = 2;

struct LogLine {
    LogLevel level;
    int code;
    std::string text;
};

class ProgressLog {
  public:
    using Sink = std::function<void(const LogLine&)>;

    void log(LogLevel level, int code, const char* text);
    void log(int level, int code, const char* text);
    [[gnu::format(printf, 2, 3)]] void detail(const char* format, ...);
    [[gnu::format(printf, 2, 3)]] void info(const char* format, ...);
    [[gnu::format(printf, 2, 3)]] void warning(const char* format, ...);
    [[gnu::format(printf, 2, 3)]] void error(const char* format, ...);

    // Lines below the level are dropped; the default keeps info and above.
    void setLevel(LogLevel level);
    // Where lines go besides the kept list (stderr when none is set).
    void setSink(Sink sink);
    std::vector<LogLine> lines() const;
    void clear();
    // The user's stop: long steps (and file writes at the end of a prepass) ask before going on.
    bool abortRequested() const { return abort_.load(std::memory_order_relaxed); }
    void requestAbort(bool on = true) { abort_.store(on, std::memory_order_relaxed); }

  private:
    void vlog(LogLevel level, const char* format, __builtin_va_list args);

    mutable std::mutex mutex_;
    std::vector<LogLine> lines_;
    Sink sink_;
    LogLevel level_ = LogLevel::Info;
    std::atomic<bool> abort_{false};
};

}  // namespace LumoUtils
