// Dialog control ids of generated rollouts. Each source file that declares parameter blocks
// keeps one counter; every block takes its ids from it in declaration order, so the ids of a
// file's rollouts never collide and stay the same from one load to the next.
//
//   constinit LumoUtils::ControlIdCounter controlIds;     // before the block descriptors
//   const int mapButton = controlIds.take(1);             // 100
//   const int spinner = controlIds.take(2);               // 101 (edit box), 102 (spinner)
#pragma once

namespace LumoUtils {

class ControlIdCounter {
  public:
    static constexpr int kFirstId = 100;

    // The first of `count` consecutive ids; the counter moves past them.
    constexpr int take(int count) {
        int first = next_;
        next_ += count;
        return first;
    }
    constexpr int next() const { return next_; }

  private:
    int next_ = kFirstId;
};

}  // namespace LumoUtils
