// The singly linked child lists of the expanding hair primitives (a strand's segment lines, a
// fur face's strands): children come from their pool, are pushed at the head and are
// registered with and removed from the renderer's primitive server as one list.
#pragma once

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
