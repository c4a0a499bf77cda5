// Picking in a viewport: which nodes a click or a box reaches, asked as the host's selection
// asks them.
#pragma once

#include <vector>

#include "host/graphics_window.h"
#include "host/time.h"

class INode;

namespace host {

// The nodes (in the order given) whose objects' HitTest reaches the region, then the targets of
// those that report their target pair hit. With HIT_SELONLY only selected nodes are asked, with
// HIT_UNSELONLY only unselected ones; `flags` goes on to each HitTest. A node without an
// object is never hit, and none is listed twice.
std::vector<INode*> HitTestNodes(TimeValue t, const std::vector<INode*>& nodes, int type,
                                 int crossing, int flags, IPoint2* p, ViewExp* vpt);

}  // namespace host
