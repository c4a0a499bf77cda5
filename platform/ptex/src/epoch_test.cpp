// Reclamation without reference counts: a retired object must outlive every reader that began
// before it was retired, and only those.
#include "epoch.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace Ptex::epoch {
namespace {

std::atomic<int> dropped{0};
void countDrop(void*) {
    ++dropped;
}

// Runs a reader thread that holds a guard until told to let go.
class Reader {
  public:
    Reader()
        : thread_([this] {
              ReadGuard reading;
              std::unique_lock<std::mutex> lock(mutex_);
              inside_ = true;
              changed_.notify_all();
              changed_.wait(lock, [&] { return leave_; });
          }) {
        std::unique_lock<std::mutex> lock(mutex_);
        changed_.wait(lock, [&] { return inside_; });
    }
    void leave() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            leave_ = true;
        }
        changed_.notify_all();
        thread_.join();
    }
    ~Reader() {
        if (thread_.joinable()) {
            leave();
        }
    }

  private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool inside_ = false;
    bool leave_ = false;
    std::thread thread_;
};

TEST(Epoch, RetiredObjectWaitsForReadersThatBeganBefore) {
    reclaim();
    dropped = 0;
    int object = 0;
    Reader reader;
    retire(&object, countDrop);
    reclaim();
    EXPECT_EQ(dropped, 0) << "dropped while a reader that may see it is still inside";
    reader.leave();
    reclaim();
    EXPECT_EQ(dropped, 1);
}

TEST(Epoch, ReadersThatBeganAfterDoNotHoldItBack) {
    reclaim();
    dropped = 0;
    int object = 0;
    retire(&object, countDrop);
    Reader late;  // cannot reach the object: it was unlinked before this reader began
    reclaim();
    EXPECT_EQ(dropped, 1);
}

TEST(Epoch, NestedGuardsProtectUntilTheOutermostEnds) {
    reclaim();
    dropped = 0;
    int object = 0;
    {
        ReadGuard outer;
        {
            ReadGuard inner;
            EXPECT_TRUE(reading());
        }
        EXPECT_TRUE(reading());
        // Retired from inside a read of this thread's own, as an evicting lookup does.
        retire(&object, countDrop);
        reclaim();
        EXPECT_EQ(dropped, 0);
    }
    EXPECT_FALSE(reading());
    reclaim();
    EXPECT_EQ(dropped, 1);
}

TEST(Epoch, ThreadsThatEndedLeaveNothingBehind) {
    reclaim();
    dropped = 0;
    for (int i = 0; i < 4; ++i) {
        std::thread([] { ReadGuard reading; }).join();
    }
    int object = 0;
    retire(&object, countDrop);
    reclaim();
    EXPECT_EQ(dropped, 1);
}

}  // namespace
}  // namespace Ptex::epoch
