/*
 * Gathers render ids from a scene node, descending through groups, and tests a hit's id against
 * such a list by bisection; ids are appended in visiting order, so a list must be sorted before it
 * is searched.
 */
#include "collect_render_ids.h"

#include <host/inode.h>

namespace LumoUtils {

void collectRenderIDs(Table<int>& table, INode* node) {
    if (!node || node->IsNodeHidden(TRUE))
        return;
    if (node->IsGroupHead()) {
        for (int i = 0; i < node->NumberOfChildren(); ++i)
            collectRenderIDs(table, node->GetChildNode(i));
        return;
    }
    table.append(node->GetRenderID() & kRenderIDMask);
}

bool containsRenderID(const Table<int>& table, int id) {
    // Keeps table[lo] <= id < table[hi], with -1 and count() as virtual ends: in {3, 5, 7}, id 5
    // stops at lo = 1, hi = 2.
    int lo = -1, hi = table.count();
    while (hi - lo > 1) {
        int mid = (lo + hi) / 2;
        if (id < table[mid])
            hi = mid;
        else
            lo = mid;
    }
    return lo >= 0 && table[lo] == id;
}

bool isExcluded(const RenderIDList& list, int id) {
    if (list.ids.count() == 0)
        return false;
    const bool found = containsRenderID(list.ids, maskRenderID(id));
    return list.include ? !found : found;
}

}  // namespace LumoUtils
