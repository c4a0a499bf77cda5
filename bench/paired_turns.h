// Two pieces of work timed in turns on the same inputs, in one thread: both meet the same load
// from the rest of the machine, so their ratio holds where rates taken seconds apart move with
// it. Each goes first every other turn, as the second may read what the first brought into the
// processor's caches. The ratio of the sums and the median of the turns' ratios are reported;
// a burst of load that hits one side of a turn moves the first, seldom the second.
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

class PairedTurns {
  public:
    using Clock = std::chrono::steady_clock;

    // One turn: a() and b(), each timed apart, in the order this turn's parity gives.
    template <class A, class B>
    void turn(A&& a, B&& b) {
        Clock::duration ta{}, tb{};
        auto timed = [](auto&& work, Clock::duration& into) {
            auto t0 = Clock::now();
            work();
            into = Clock::now() - t0;
        };
        if (aFirst_) {
            timed(a, ta);
            timed(b, tb);
        } else {
            timed(b, tb);
            timed(a, ta);
        }
        aFirst_ = !aFirst_;
        inA_ += ta;
        inB_ += tb;
        ratios_.push_back(double(ta.count()) / double(std::max<Clock::rep>(1, tb.count())));
    }

    // Counters: nameA and nameB, each side's time per item in units of `unit` seconds (1e-9 for
    // ns), and ratio (A's time over B's) with "median_" before it for the median turn.
    void report(benchmark::State& state, double items, const std::string& nameA,
                const std::string& nameB, const std::string& ratio, double unit) {
        if (ratios_.empty() || items <= 0)
            return;
        using Seconds = std::chrono::duration<double>;
        state.counters[nameA] = Seconds(inA_).count() / unit / items;
        state.counters[nameB] = Seconds(inB_).count() / unit / items;
        state.counters[ratio] =
            double(inA_.count()) / double(std::max<Clock::rep>(1, inB_.count()));
        auto middle = ratios_.begin() + std::ptrdiff_t(ratios_.size() / 2);
        std::nth_element(ratios_.begin(), middle, ratios_.end());
        state.counters["median_" + ratio] = *middle;
    }

  private:
    bool aFirst_ = true;
    Clock::duration inA_{}, inB_{};
    std::vector<double> ratios_;
};
