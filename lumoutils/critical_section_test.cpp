/*
 * Runs sixteen threads against one lock to show that it excludes them from each other, and
 * compares the processor count with the standard library's.
 */
#include "critical_section.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "processor_count.h"

namespace LumoUtils {
namespace {

TEST(CriticalSection, SpinYieldBlockKeepsWritersApart) {
    CriticalSection cs;
    cs.init();
    long counter = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < 16; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 10000; ++i) {
                CriticalSectionLock hold(cs);
                // This plain read and write is not atomic; two holders at once could lose
                // increments and end below 160000.
                counter = counter + 1;
            }
        });
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(counter, 160000);
    cs.free();
}

TEST(ProcessorCount, MatchesTheSystem) {
    EXPECT_EQ(getNumProcessors(), static_cast<int>(std::thread::hardware_concurrency()));
}

}  // namespace
}  // namespace LumoUtils
