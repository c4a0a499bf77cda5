// The singly linked child lists of the expanding hair primitives (a strand's segment lines, a
// fur face's strands): children come from their pool, are pushed at the head and are
// registered with and removed from the renderer's primitive server as one list.
#pragma once

#include <algorithm>
#include <new>

#include "chunk_pool.h"
#include "lumocore/primitive_server.h"

namespace LumoUtils {

// A new child owned by `owner` with render id `id`, pushed at the head of the list.
template <class Child, class Owner>
Child* pushChild(Owner* owner, int id, Child*& head, Child*& tail) {
    auto* child = new Child;  // from the child's pool; bad_alloc leaves the list as it was
    child->owner = owner;
    child->id = id;
    child->next = head;
    head = child;
    if (!tail)
        tail = child;
    return child;
}

// `count` new children owned by `owner`, child i with render id idOf(i), pushed at the head
// in turn as `count` pushChild calls would push them. Their records come from the child's
// pool a batch at a time, so that threads expanding side by side seldom meet at its lock.
template <class Child, class Owner, class IdOf>
void pushChildren(Owner* owner, int count, IdOf idOf, Child*& head, Child*& tail) {
    constexpr int kBatch = 64;
    void* records[kBatch];
    for (int first = 0; first < count; first += kBatch) {
        const int n = std::min(kBatch, count - first);
        ChunkPoolOf<Child>::pool().allocateMany(records, n);  // bad_alloc: nothing taken
        for (int i = 0; i < n; ++i) {
            auto* child = ::new (records[i]) Child;  // goes back to the pool on delete
            child->owner = owner;
            child->id = idOf(first + i);
            child->next = head;
            head = child;
            if (!tail)
                tail = child;
        }
    }
}

template <class Child>
int countChildren(const Child* head) {
    int n = 0;
    for (const Child* c = head; c; c = c->next)
        ++n;
    return n;
}

// Registers every child under its owner; the number registered.
template <class Child>
int addChildren(DynamicPrimitiveServer& server, int thread, Child* head) {
    int added = 0;
    for (Child* c = head; c; c = c->next) {
        server.addPrimitive(thread, c, c->owner, c->id);
        ++added;
    }
    return added;
}

// The number removed.
template <class Child>
int removeChildren(DynamicPrimitiveServer& server, int thread, Child* head) {
    int removed = 0;
    for (Child* c = head; c; c = c->next) {
        server.removePrimitive(thread, c);
        ++removed;
    }
    return removed;
}

template <class Child>
void deleteChildren(Child*& head, Child*& tail) {
    while (head) {
        Child* next = head->next;
        delete head;
        head = next;
    }
    tail = nullptr;
}

}  // namespace LumoUtils
