// The server of lazily built geometry. A dynamic primitive is expanded the first time a ray
// enters its box, exactly once however many render threads arrive together; its children are
// registered here during the expansion and traced through their own small BVH. Under a memory
// budget the server collapses expanded primitives again, oldest first, deepest first.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "lumocore/primitive.h"

namespace LumoUtils {

class ProgressLog;
struct DynNode;
struct Pending;
class PrimitiveSet;

class DynamicPrimitiveServer {
  public:
    explicit DynamicPrimitiveServer(ProgressLog& log);
    ~DynamicPrimitiveServer();
    DynamicPrimitiveServer(const DynamicPrimitiveServer&) = delete;
    DynamicPrimitiveServer& operator=(const DynamicPrimitiveServer&) = delete;

    // Called by primitives while the server expands or collapses them on that thread.
    void onCollapse(int thread, GeometryGenerator* primitive);
    void addPrimitive(int thread, StaticDynamicPrimitive* child, GeometryGenerator* owner, int id);
    void addPrimitive(int thread, MovingDynamicPrimitive* child, GeometryGenerator* owner, int id);
    void removePrimitive(int thread, GeometryGenerator* child);
    // The first of count consecutive render ids, unique in the frame; -1 when they run out.
    int reserveIds(int count);

    // Renderer side.
    int newPrimitiveID() { return reserveIds(1); }
    void resetIds(int next = 0) { nextId_.store(next); }
    void setThreadCount(int threads);
    int threadCount() const { return static_cast<int>(slots_.size()); }
    void setMemoryBudget(std::int64_t bytes) { budget_ = bytes; }
    std::int64_t memoryBudget() const { return budget_; }
    std::int64_t bytesInUse() const { return bytesInUse_.load(std::memory_order_relaxed); }
    bool overBudget() const { return budget_ > 0 && bytesInUse() > budget_; }
    // Whether expanded leaves that offer capsules are traced in packed capsule leaves (the
    // default) or one box per leaf, as leaves that offer none; for comparisons.
    void setPackedLeaves(bool packed) { packedLeaves_ = packed; }

    // These two require that no ray is being traced: callers hold every render thread still.
    // Collapses the oldest expansions until the use is at most three quarters of the budget.
    void collapseToBudget(int thread);
    // Collapses everything that is expanded.
    void collapseAll(int thread);

    // Counters of the lifetime of this server, for tests and statistics.
    std::int64_t expansions() const { return expansions_.load(); }
    std::int64_t collapses() const { return collapses_.load(); }

    // The tracer's entry: expands the node if nobody has yet, or waits for the thread that does.
    void ensureExpanded(DynNode& node, int thread);
    // Builds a node for a top-level dynamic primitive; the server owns it.
    DynNode* newTopLevelNode(GeometryGenerator* primitive, bool moving);
    void forgetTopLevelNodes();

  private:
    struct Slot;
    void addChild(int thread, GeometryGenerator* child, GeometryGenerator* owner, int id,
                  bool moving);
    void expandNode(DynNode& node, int thread);
    std::int64_t collapseNode(DynNode& node, int thread);
    // One primitive's own expansion on this thread, what it registers appended to `pending`;
    // the bytes it answered.
    int runExpansion(GeometryGenerator& primitive, int thread, std::vector<Pending>& pending);
    // One primitive's own collapse on this thread, which should free `expectedBytes` and
    // remove `expectedChildren`; the bytes it answered.
    int runCollapse(GeometryGenerator& primitive, int thread, std::int64_t expectedBytes,
                    int expectedChildren);
    Slot* slot(int thread, const char* operation);

    ProgressLog& log_;
    std::vector<std::unique_ptr<Slot>> slots_;
    std::vector<std::unique_ptr<DynNode>> topLevel_;
    std::atomic<int> nextId_{0};
    std::atomic<std::int64_t> bytesInUse_{0};
    std::atomic<std::uint64_t> expansionClock_{0};
    std::atomic<std::int64_t> expansions_{0};
    std::atomic<std::int64_t> collapses_{0};
    std::int64_t budget_ = 0;
    bool packedLeaves_ = true;
};

}  // namespace LumoUtils
