// The render ids of a node list: what the renderer-side code of a list searches.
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

}  // namespace LumoUtils
