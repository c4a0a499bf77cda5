/*
 * Tests the critical section under contention and on re-entry, and that a message box becomes a
 * log line.
 */
#include <gtest/gtest.h>
#include <windows.h>

#include <thread>
#include <vector>

namespace {

TEST(CriticalSection, SerialisesWritersUnderContention) {
    CRITICAL_SECTION cs;
    ASSERT_TRUE(InitializeCriticalSectionAndSpinCount(&cs, 4000));
    long counter = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 20000; ++i) {
                EnterCriticalSection(&cs);
                // Reading and writing are separate steps, so two threads inside at once could lose
                // an increment and miss the 160000.
                long seen = counter;
                counter = seen + 1;
                LeaveCriticalSection(&cs);
            }
        });
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(counter, 8 * 20000);
    DeleteCriticalSection(&cs);
}

TEST(CriticalSection, OwnerMayEnterAgain) {
    CRITICAL_SECTION cs;
    InitializeCriticalSection(&cs);
    EnterCriticalSection(&cs);
    EXPECT_TRUE(TryEnterCriticalSection(&cs));
    // Two entries succeeded, so two leaves are due before the section may be deleted.
    LeaveCriticalSection(&cs);
    LeaveCriticalSection(&cs);
    EXPECT_EQ(SetCriticalSectionSpinCount(&cs, 10), 0u);
    DeleteCriticalSection(&cs);
}

TEST(MessageBox, BecomesALogLine) {
    std::string seen;
    win::setLogSink([&](const std::string& line) { seen = line; });
    EXPECT_EQ(MessageBoxA(nullptr, "Something failed", "LumoFur", MB_OK | MB_ICONERROR), IDOK);
    // The sink refers to the local string, so it is removed before the string goes out of scope.
    win::setLogSink(nullptr);
    EXPECT_EQ(seen, "LumoFur: Something failed");
}

}  // namespace
