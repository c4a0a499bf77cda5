// The render ids of a node list: what the renderer-side code of a list searches (the matte
// element's lists, the dirt texture's exclude and result-affect lists).
#pragma once

#include "table.h"

class INode;

namespace LumoUtils {

// Render ids are compared in their low 16 bits, on the list's side and the hit's alike.
constexpr int kRenderIDMask = 0xffff;
inline int maskRenderID(int id) {
    return id < 0 ? id : id & kRenderIDMask;
}

// Appends the masked render ids of node (a group head: of its children); a null or hidden
// node adds nothing.
void collectRenderIDs(Table<int>& table, INode* node);

// Bisection over sorted ids: whether id is among them.
bool containsRenderID(const Table<int>& table, int id);

// The sorted render ids of an exclusion list and whether it is an include list.
struct RenderIDList {
    Table<int> ids{100};
    int include = 0;
};

// Whether a hit with render id `id` is left out by the list: an exclude list leaves out its
// ids, an include list every other id; an empty list, of either kind, leaves out nothing. The
// id is masked as the list's are.
bool isExcluded(const RenderIDList& list, int id);

}  // namespace LumoUtils
