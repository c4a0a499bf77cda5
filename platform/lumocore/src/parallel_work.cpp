// The renderer's thread manager for set-up work: chunks handed out from one counter to the
// frame's render threads. Threads are made per call; set-up runs once a frame.
#include <algorithm>
#include <atomic>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include "lumocore/core.h"

namespace LumoUtils {

void LumoCore::runParallel(int count, int chunk, const std::function<void(int, int)>& task) {
    if (count <= 0)
        return;
    chunk = std::max(1, chunk);
    const int chunks = (count + chunk - 1) / chunk;
    const int threads = std::clamp(frame_.renderThreads, 1, chunks);
    std::atomic<int> next{0};
    std::mutex progressMutex;
    long long done = 0;
    auto work = [&] {
        for (int c; (c = next.fetch_add(1, std::memory_order_relaxed)) < chunks;) {
            const int first = c * chunk, last = std::min(count, first + chunk);
            try {
                task(first, last);
            } catch (const std::exception& e) {
                log_.error("A set-up task failed: %s", e.what());
            } catch (...) {
                log_.error("A set-up task failed");
            }
            if (setupProgress_) {
                std::lock_guard<std::mutex> lock(progressMutex);
                done += last - first;
                setupProgress_(done, count);
            }
        }
    };
    std::vector<std::thread> helpers;
    for (int t = 1; t < threads; ++t) {
        try {
            helpers.emplace_back(work);
        } catch (const std::system_error&) {
            break;  // no more threads to be had: those running, and this one, do the rest
        }
    }
    work();
    for (std::thread& h : helpers)
        h.join();
}

}  // namespace LumoUtils
