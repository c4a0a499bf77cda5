/*
 * Picks nodes by asking each candidate's evaluated object whether it was hit, after the selection
 * flags have ruled some out. Hits come back in the order of the input without repeats, and a
 * target follows its node when the object reported the line between them through the node's pair
 * flag.
 */
#include "host/hit_test.h"

#include <algorithm>

#include "host/inode.h"

namespace host {

std::vector<INode*> HitTestNodes(TimeValue t, const std::vector<INode*>& nodes, int type,
                                 int crossing, int flags, IPoint2* p, ViewExp* vpt) {
    std::vector<INode*> hits;
    auto add = [&](INode* n) {
        if (std::find(hits.begin(), hits.end(), n) == hits.end())
            hits.push_back(n);
    };
    for (INode* node : nodes) {
        if (!node)
            continue;
        const bool selected = node->Selected() != 0;
        // With both flags set no node qualifies.
        if (((flags & HIT_SELONLY) && !selected) || ((flags & HIT_UNSELONLY) && selected))
            continue;
        Object* obj = node->EvalWorldState(t).obj;
        if (!obj)
            continue;
        // A pair reported by an earlier pick must not carry over to this one.
        node->SetTargetNodePair(0);
        if (!obj->HitTest(t, node, type, crossing, flags, p, vpt))
            continue;
        add(node);
        if (node->GetTargetNodePair())
            if (INode* target = node->GetTarget())
                add(target);
    }
    return hits;
}

}  // namespace host
