/*
 * Checks runParallel for full coverage, failure logging and progress reports, using tasks that
 * throw on purpose. Both tests set the thread count before beginFrame and give the log a sink that
 * does nothing.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <vector>

#include "lumocore/core.h"

namespace LumoUtils {
namespace {

TEST(RunParallel, EveryIndexOnceOnTheFrameThreadsAndFailuresLogged) {
    LumoCore core;
    core.frameData().renderThreads = 6;
    core.beginFrame();
    core.progressLog().setSink([](const LogLine&) {});
    std::vector<std::atomic<int>> seen(1001);
    // 1001 items in chunks of 7 make 143 chunks. The one starting at 14 throws after counting its
    // items, so their counts are still 1.
    core.runParallel(1001, 7, [&](int first, int last) {
        for (int i = first; i < last; ++i)
            ++seen[std::size_t(i)];
        if (first == 14)
            throw std::runtime_error("chunk from 14");
    });
    for (const auto& s : seen)
        EXPECT_EQ(s.load(), 1);
    ASSERT_EQ(core.progressLog().lines().size(), 1u);
    EXPECT_NE(core.progressLog().lines()[0].text.find("chunk from 14"), std::string::npos);
    core.runParallel(0, 7, [](int, int) { FAIL() << "nothing to run"; });
}

// Set-up progress counts the items of each finished chunk, failed ones too, up to the count.
TEST(RunParallel, ReportsTheItemsDoneAfterEveryChunk) {
    LumoCore core;
    core.frameData().renderThreads = 4;
    core.beginFrame();
    core.progressLog().setSink([](const LogLine&) {});
    std::vector<long long> done;
    // The plain vector needs no lock, since runParallel makes these calls under its own mutex.
    core.setSetupProgress([&](long long d, long long total) {
        EXPECT_EQ(total, 100);
        done.push_back(d);
    });
    core.runParallel(100, 8, [](int first, int) {
        if (first == 16)
            throw std::runtime_error("chunk from 16");
    });
    // 100 items in chunks of 8 give 12 full chunks and one of 4.
    ASSERT_EQ(done.size(), 13u);
    for (std::size_t i = 1; i < done.size(); ++i)
        EXPECT_LT(done[i - 1], done[i]);
    EXPECT_EQ(done.back(), 100);

    done.clear();
    core.setSetupProgress(nullptr);
    core.runParallel(100, 8, [](int, int) {});
    EXPECT_TRUE(done.empty());
}

}  // namespace
}  // namespace LumoUtils
