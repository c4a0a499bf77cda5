// Switching `targeted`: every node showing the light gets a target node at its target distance
// and a look-at controller, or loses its target and keeps pointing where it pointed, the
// distance kept in `target_distance`.
#include <vector>

#include <host/control.h>
#include <host/hold.h>
#include <host/inode.h>
#include <host/interface.h>
#include <host/target.h>

#include "lumoies.h"

namespace LumoUtils {

namespace {

// Tells the views that the light's node changed its kind (free or targeted).
constexpr RefMessage kNodeKindChanged = 0x211;

void aimAtNewTarget(Interface* ip, INode* node, float distance, TimeValue t) {
    const Matrix3 tm = node->GetNodeTM(t);
    // Along the light's unit -Z, so that switching off measures the same distance back.
    const Point3 at = tm.GetTrans() - tm.GetRow(2).Normalize() * distance;
    host::CreateTargetFor(ip, node, at, t);
}

// The node keeps its transform under a plain controller; the target goes.
float freeFromTarget(Interface* ip, INode* node, TimeValue t) {
    INode* target = node->GetTarget();
    const float d = Length(node->GetNodeTM(t).GetTrans() - target->GetNodeTM(t).GetTrans());
    Control* prs = CreatePRSControl();
    prs->Copy(node->GetTMController());
    ip->DeleteNode(target);
    node->SetTMController(prs);
    return d;
}

}  // namespace

void LumoIES::switchTarget() {
    Interface* ip = GetCOREInterface();
    const TimeValue t = ip->GetTime();
    const bool on = pblock->GetInt(ies_targeted, t) != 0;
    theHold.Suspend();
    // The light's nodes first: freeing one deletes its target, which a walk of the scene's
    // nodes would meet afterwards.
    std::vector<INode*> shown;
    for (INode* node : ip->SceneNodes())
        if (node->EvalWorldState(t).obj == this && !node->IsTarget())
            shown.push_back(node);
    for (INode* node : shown) {
        Interval valid = FOREVER;
        if (on && !node->GetTarget())
            aimAtNewTarget(ip, node, GetTDist(t, valid), t);
        else if (!on && node->GetTarget())
            SetTDist(0, freeFromTarget(ip, node, t));
    }
    theHold.Resume();
    NotifyDependents(FOREVER, PART_ALL, REFMSG_CHANGE);
    NotifyDependents(FOREVER, PART_ALL, kNodeKindChanged);
    ip->RedrawViews(t);
}

}  // namespace LumoUtils
