/*
 * Describes the target helper class and gives a node a target to aim at. CreateTargetFor names,
 * places and marks the new node before the aim is set, and returns null if an argument is null or
 * the aim is refused.
 */
#include "host/target.h"

#include "host/builtin_classes.h"
#include "host/inode.h"
#include "host/interface.h"

ClassDesc2* GetTargetObjectDesc() {
    static host::BuiltinClassDesc desc("Target", HELPER_CLASS_ID, TARGET_CLASS_ID, "Helpers",
                                       []() -> Animatable* { return new TargetObject; });
    return &desc;
}

namespace host {

INode* CreateTargetFor(Interface* ip, INode* node, const Point3& position, TimeValue t) {
    if (!ip || !node)
        return nullptr;
    INode* target = ip->CreateObjectNode(new TargetObject);
    target->SetName((std::string(node->GetName()) + ".Target").c_str());
    target->SetNodeTM(t, Matrix3::Translation(position));
    target->SetIsTarget(TRUE);
    target->SetWireColor(node->GetWireColor());
    if (!node->SetTarget(target)) {
        // The target is already in the scene here, so a refusal has to delete it again.
        ip->DeleteNode(target);
        return nullptr;
    }
    return target;
}

}  // namespace host
