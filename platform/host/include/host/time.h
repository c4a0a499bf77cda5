// Host time: ticks (4800 a second, 160 a frame at 30 frames a second) and validity intervals.
#pragma once

#include <algorithm>
#include <limits>

using TimeValue = int;

constexpr TimeValue TIME_TICKSPERSEC = 4800;
// These are the limits of int, so adding even one tick to TIME_PosInfinity overflows; compare with
// them, but do no arithmetic on them.
constexpr TimeValue TIME_NegInfinity = std::numeric_limits<int>::min();
constexpr TimeValue TIME_PosInfinity = std::numeric_limits<int>::max();
constexpr int GetTicksPerFrame() {
    return 160;
}
constexpr int GetFrameRate() {
    return TIME_TICKSPERSEC / GetTicksPerFrame();
}

class Interval {
  public:
    constexpr Interval() = default;  // empty
    constexpr Interval(TimeValue start, TimeValue end) : s(start), e(end) {}
    constexpr TimeValue Start() const { return s; }
    constexpr TimeValue End() const { return e; }
    constexpr void Set(TimeValue start, TimeValue end) { s = start, e = end; }
    constexpr void SetEmpty() { *this = Interval(); }
    constexpr void SetInfinite() { *this = Interval(TIME_NegInfinity, TIME_PosInfinity); }
    constexpr void SetInstant(TimeValue t) { s = e = t; }
    constexpr bool Empty() const { return s > e; }
    constexpr bool InInterval(TimeValue t) const { return t >= s && t <= e; }
    // Intersection, as the host's operator&.
    constexpr Interval operator&(const Interval& b) const {
        // Intervals that do not meet need no special case: [0, 10] and [20, 30] give [20, 10],
        // whose start is past its end, which is what Empty tests.
        return {std::max(s, b.s), std::min(e, b.e)};
    }
    constexpr Interval& operator&=(const Interval& b) { return *this = *this & b; }
    // Two empty intervals are equal whatever their ends, so a failed intersection such as [20, 10]
    // equals NEVER.
    constexpr bool operator==(const Interval& b) const {
        return (Empty() && b.Empty()) || (s == b.s && e == b.e);
    }

  private:
    // With the end at the lowest int and the start one above it, intersecting with another
    // interval can't make this one valid again.
    TimeValue s = TIME_NegInfinity + 1;
    TimeValue e = TIME_NegInfinity;
};

constexpr Interval FOREVER(TIME_NegInfinity, TIME_PosInfinity);
constexpr Interval NEVER{};
