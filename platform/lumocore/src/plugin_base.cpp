/*
 * Keeps a plugin's interfaces in a singly linked list of records, newest first. Lookup, removal
 * and destruction walk this list, and destruction also releases the facets added as owned.
 */
#include "lumocore/plugin_base.h"

#include <new>

void PluginInterface::release() {
    if (PluginBase* plugin = getPlugin())
        plugin->releaseInterface(this);
}

PluginBase::~PluginBase() {
    // Records are freed from the tail towards the head. Reversing the list first keeps that
    // order without recursing once per record.
    Record* reversed = nullptr;
    while (head_) {
        Record* next = head_->next;
        head_->next = reversed;
        reversed = head_;
        head_ = next;
    }
    while (reversed) {
        Record* next = reversed->next;
        if (reversed->owned)
            reversed->facet->release();
        delete reversed;
        reversed = next;
    }
}

// If two facets share an ID, the one added last is found.
PluginInterface* PluginBase::getInterface(int id) {
    for (Record* r = head_; r; r = r->next)
        if (r->facet->getInterfaceID() == id)
            return r->facet;
    return nullptr;
}

void PluginBase::releaseInterface(PluginInterface*) {}

int PluginBase::addInterface(PluginInterface* facet, int owned) {
    if (!facet)
        return 0;
    Record* r = new (std::nothrow) Record{facet, owned, head_};
    if (!r)
        return 0;
    head_ = r;
    return 1;
}

// Walking the links instead of the records lets the head be removed like any other record. The
// facet itself is not released here, whatever its owned flag.
int PluginBase::removeInterface(PluginInterface* facet) {
    for (Record** link = &head_; *link; link = &(*link)->next) {
        if ((*link)->facet == facet) {
            Record* r = *link;
            *link = r->next;
            delete r;
            return 1;
        }
    }
    return 0;
}
