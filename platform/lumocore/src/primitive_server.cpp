/*
 * Expands primitives into children when a ray first needs them and collapses them again to free
 * memory. One thread wins the step from kCollapsed to kExpanding and runs the primitive's expand,
 * whose addPrimitive calls land in that thread's slot; it then builds the child set and publishes
 * it as kExpanded. Collapsing goes bottom-up and takes the freed bytes off the shared total.
 * Threads may expand at the same time, but collapsing takes no lock on the children it drops, so
 * no ray may be in them meanwhile.
 */
#include "lumocore/primitive_server.h"

#include <algorithm>
#include <climits>
#include <exception>

#include "lumocore/expansion_hints.h"
#include "lumocore/progress_log.h"
#include "primitive_set.h"

namespace LumoUtils {

void notifyCollapse(DynamicPrimitiveServer& server, int thread, GeometryGenerator* primitive) {
    server.onCollapse(thread, primitive);
}

// A child as reported by addPrimitive, held until expand has returned, because the child set is
// built from the complete list.
struct Pending {
    GeometryGenerator* child;
    GeometryGenerator* owner;
    int id;
    bool moving;
};

// What one render thread is doing to the server right now.
struct DynamicPrimitiveServer::Slot {
    // Where addPrimitive puts children; null unless this thread is running an expansion.
    std::vector<Pending>* pending = nullptr;
    GeometryGenerator* collapsing = nullptr;
    bool collapseNotified = false;
    int removed = 0;
};

DynamicPrimitiveServer::DynamicPrimitiveServer(ProgressLog& log) : log_(log) {
    setThreadCount(1);
}

DynamicPrimitiveServer::~DynamicPrimitiveServer() = default;

// Replaces every slot, so no thread may be expanding or collapsing: runExpansion and runCollapse
// hold a raw pointer to theirs.
void DynamicPrimitiveServer::setThreadCount(int threads) {
    threads = std::max(1, threads);
    slots_.clear();
    for (int i = 0; i < threads; ++i)
        slots_.push_back(std::make_unique<Slot>());
}

DynamicPrimitiveServer::Slot* DynamicPrimitiveServer::slot(int thread, const char* operation) {
    if (thread < 0 || thread >= int(slots_.size())) {
        log_.error("%s: render thread %d is not one of the %d threads of the frame", operation,
                   thread, int(slots_.size()));
        return nullptr;
    }
    return slots_[thread].get();
}

int DynamicPrimitiveServer::reserveIds(int count) {
    if (count < 0) {
        log_.error("reserveIds: a count of %d ids cannot be reserved", count);
        return -1;
    }
    // A compare-exchange loop, unlike fetch_add, leaves the counter alone when a request is
    // refused, so a smaller one can still succeed: at 0x7ffffff0, 0x20 ids are refused but 15 fit.
    // The limit is tested by subtraction because first + count could overflow, and again after
    // each failed exchange, which reloads first.
    int first = nextId_.load(std::memory_order_relaxed);
    do {
        if (first > INT_MAX - count) {
            log_.error("reserveIds: the frame has run out of render ids");
            return -1;
        }
    } while (!nextId_.compare_exchange_weak(first, first + count, std::memory_order_relaxed));
    return first;
}

void DynamicPrimitiveServer::addPrimitive(int thread, StaticDynamicPrimitive* child,
                                          GeometryGenerator* owner, int id) {
    addChild(thread, child, owner, id, false);
}

void DynamicPrimitiveServer::addPrimitive(int thread, MovingDynamicPrimitive* child,
                                          GeometryGenerator* owner, int id) {
    addChild(thread, child, owner, id, true);
}

void DynamicPrimitiveServer::addChild(int thread, GeometryGenerator* child,
                                      GeometryGenerator* owner, int id, bool moving) {
    Slot* s = slot(thread, "addPrimitive");
    if (!s)
        return;
    if (!s->pending || !child) {
        log_.error("addPrimitive: primitive %d is added outside the expansion of its parent", id);
        return;
    }
    s->pending->push_back({child, owner, id, moving});
}

void DynamicPrimitiveServer::onCollapse(int thread, GeometryGenerator* primitive) {
    Slot* s = slot(thread, "onCollapse");
    if (!s)
        return;
    if (!s->collapsing || s->collapsing != primitive) {
        log_.warning("onCollapse: a primitive reports a collapse the server did not ask for");
        return;
    }
    s->collapseNotified = true;
}

void DynamicPrimitiveServer::removePrimitive(int thread, GeometryGenerator* child) {
    Slot* s = slot(thread, "removePrimitive");
    if (!s)
        return;
    if (!s->collapsing || !child) {
        log_.error("removePrimitive: a child is removed outside the collapse of its parent");
        return;
    }
    // Removal is only counted here, for the check in runCollapse; collapseNode drops the child set
    // as a whole.
    ++s->removed;
}

DynNode* DynamicPrimitiveServer::newTopLevelNode(GeometryGenerator* primitive, bool moving) {
    // Nodes are allocated one by one, so the returned pointer stays valid as the list grows.
    topLevel_.push_back(std::make_unique<DynNode>());
    topLevel_.back()->primitive = primitive;
    topLevel_.back()->moving = moving;
    return topLevel_.back().get();
}

void DynamicPrimitiveServer::forgetTopLevelNodes() {
    topLevel_.clear();
}

void DynamicPrimitiveServer::ensureExpanded(DynNode& node, int thread) {
    // This acquire pairs with the release store at the end of expandNode: a thread that sees
    // kExpanded also sees the finished children.
    if (node.state.load(std::memory_order_acquire) != kExpanded)
        expandNode(node, thread);
}

void DynamicPrimitiveServer::expandNode(DynNode& node, int thread) {
    std::uint32_t seen = kCollapsed;
    // On failure the exchange leaves the current state in seen, which is what the wait below
    // starts from.
    if (!node.state.compare_exchange_strong(seen, kExpanding, std::memory_order_acq_rel,
                                            std::memory_order_acquire)) {
        // Another thread expands it: wait for its children rather than build them twice.
        while (seen != kExpanded) {
            node.state.wait(seen, std::memory_order_acquire);
            seen = node.state.load(std::memory_order_acquire);
        }
        return;
    }
    std::vector<Pending> pending;
    const int bytes = runExpansion(*node.primitive, thread, pending);
    // Children that expand with their parent do so now; their leaves take their place.
    std::vector<Pending> leaves;
    leaves.reserve(pending.size());
    std::int64_t flattenedBytes = 0;
    std::vector<FlattenedChild> flattened;
    for (const Pending& p : pending) {
        // Flattening goes one level deep. What such a child adds goes straight to leaves, and an
        // expandable one among them gets a node of its own even if it is marked to expand with its
        // parent.
        if (p.child->canExpand() && dynamic_cast<const ExpandsWithParent*>(p.child)) {
            const std::size_t before = leaves.size();
            const int childBytes = runExpansion(*p.child, thread, leaves);
            flattened.push_back({p.child, childBytes, int(leaves.size() - before)});
            flattenedBytes += childBytes;
            expansions_.fetch_add(1, std::memory_order_relaxed);
        } else {
            leaves.push_back(p);
        }
    }
    if (!flattened.empty()) {
        node.flattened = std::make_unique<FlattenedChild[]>(flattened.size());
        std::copy(flattened.begin(), flattened.end(), node.flattened.get());
        node.flattenedCount = std::uint32_t(flattened.size());
    }
    // Expandable children side by side, so rays passing from one to the next stay on few pages.
    std::size_t expandable = 0;
    for (const Pending& p : leaves)
        expandable += p.child->canExpand() ? 1 : 0;
    // Allocated once at full size, since the items keep raw pointers into the array.
    if (expandable > 0)
        node.childStore = std::make_unique<DynNode[]>(expandable);
    node.childCount = 0;
    for (const Pending& p : leaves) {
        PrimItem item{p.child, nullptr, p.owner, p.id};
        // The bound keeps the index inside the array should canExpand say yes more often than in
        // the count above.
        if (p.child->canExpand() && node.childCount < expandable) {
            item.node = &node.childStore[node.childCount++];
            item.node->primitive = p.child;
            item.node->moving = p.moving;
        }
        node.children.add(item, primitiveBounds(p.child, p.moving));
    }
    node.children.build(1, packedLeaves_);
    node.bytes = bytes;
    // A lower stamp means an older expansion, which is the order collapseToBudget uses; expanding
    // again gives a new stamp.
    node.stamp = expansionClock_.fetch_add(1, std::memory_order_relaxed) + 1;
    bytesInUse_.fetch_add(bytes + flattenedBytes, std::memory_order_relaxed);
    expansions_.fetch_add(1, std::memory_order_relaxed);
    // The children must be complete before this store, as other threads enter them without a lock
    // once they see it.
    node.state.store(kExpanded, std::memory_order_release);
    node.state.notify_all();
}

int DynamicPrimitiveServer::runExpansion(GeometryGenerator& primitive, int thread,
                                         std::vector<Pending>& pending) {
    Slot* s = slot(thread, "expand");
    if (!s)
        return 0;
    // The previous list is put back afterwards, so an expansion started inside another on this
    // thread does not take over its children.
    std::vector<Pending>* outer = s->pending;
    s->pending = &pending;
    int bytes = 0;
    try {
        // If expand throws, bytes stays 0 and the children added so far are kept. The node still
        // becomes expanded, which releases the threads waiting for it.
        bytes = primitive.expand(nullptr, thread, *this);
    } catch (const std::exception& e) {
        log_.error("A primitive failed to expand: %s", e.what());
    } catch (...) {
        log_.error("A primitive failed to expand");
    }
    s->pending = outer;
    return bytes;
}

int DynamicPrimitiveServer::runCollapse(GeometryGenerator& primitive, int thread,
                                        std::int64_t expectedBytes, int expectedChildren) {
    Slot* s = slot(thread, "collapse");
    if (!s)
        return 0;
    s->collapsing = &primitive;
    s->collapseNotified = false;
    s->removed = 0;
    int freed = 0;
    try {
        freed = primitive.collapse(nullptr, thread, *this);
    } catch (const std::exception& e) {
        log_.error("A primitive failed to collapse: %s", e.what());
    } catch (...) {
        log_.error("A primitive failed to collapse");
    }
    s->collapsing = nullptr;
    // A mismatch is logged but not corrected: the total drops by what collapse reports, not by
    // what the expansion added.
    if (freed != expectedBytes)
        log_.warning("A collapse freed %d bytes where its expansion added %lld", freed,
                     static_cast<long long>(expectedBytes));
    if (s->removed != expectedChildren)
        log_.detail("A collapse removed %d of its %d children", s->removed, expectedChildren);
    bytesInUse_.fetch_sub(freed, std::memory_order_relaxed);
    collapses_.fetch_add(1, std::memory_order_relaxed);
    return freed;
}

std::int64_t DynamicPrimitiveServer::collapseNode(DynNode& node, int thread) {
    if (node.state.load(std::memory_order_acquire) != kExpanded)
        return 0;
    // Children go first: a primitive may free its children only once their own are gone.
    std::int64_t total = 0;
    for (std::uint32_t i = 0; i < node.childCount; ++i)
        total += collapseNode(node.childStore[i], thread);
    // Without a slot the primitive's collapse cannot be called, so the node stays expanded and
    // keeps its children.
    if (!slot(thread, "collapse"))
        return total;
    // The set holds the leaves of flattened children in place of those children, so the
    // primitive's own count is worked back. With 4 children, 2 of them flattened into 3 leaves
    // each, the set has 8 items, and 8 + 2 * (1 - 3) = 4.
    int ownChildren = int(node.children.size());
    for (std::uint32_t i = 0; i < node.flattenedCount; ++i) {
        const FlattenedChild& f = node.flattened[i];
        total += runCollapse(*f.primitive, thread, f.bytes, f.leaves);
        ownChildren += 1 - f.leaves;
    }
    total += runCollapse(*node.primitive, thread, node.bytes, ownChildren);
    node.children.clear();
    node.childStore.reset();
    node.childCount = 0;
    node.flattened.reset();
    node.flattenedCount = 0;
    node.bytes = 0;
    node.state.store(kCollapsed, std::memory_order_release);
    return total;
}

namespace {

// Expanded nodes none of whose children is expanded: the deepest expansions.
void collectFrontier(DynNode& node, std::vector<DynNode*>& out) {
    if (node.state.load(std::memory_order_relaxed) != kExpanded)
        return;
    bool childExpanded = false;
    for (std::uint32_t i = 0; i < node.childCount; ++i) {
        DynNode* child = &node.childStore[i];
        if (child->state.load(std::memory_order_relaxed) == kExpanded) {
            childExpanded = true;
            collectFrontier(*child, out);
        }
    }
    if (!childExpanded)
        out.push_back(&node);
}

}  // namespace

void DynamicPrimitiveServer::collapseToBudget(int thread) {
    if (budget_ <= 0)
        return;
    // Going down to three quarters of the budget leaves room before it is reached again: a budget
    // of 1000 gives a target of 750.
    const std::int64_t target = budget_ - budget_ / 4;
    // Each pass takes the deepest expansions, oldest first. Parents left without expanded children
    // join the frontier of the next pass.
    while (bytesInUse() > target) {
        std::vector<DynNode*> frontier;
        for (auto& node : topLevel_)
            collectFrontier(*node, frontier);
        if (frontier.empty())
            return;
        std::sort(frontier.begin(), frontier.end(),
                  [](const DynNode* a, const DynNode* b) { return a->stamp < b->stamp; });
        for (DynNode* node : frontier) {
            if (bytesInUse() <= target)
                return;
            collapseNode(*node, thread);
        }
    }
}

void DynamicPrimitiveServer::collapseAll(int thread) {
    for (auto& node : topLevel_)
        collapseNode(*node, thread);
}

}  // namespace LumoUtils
