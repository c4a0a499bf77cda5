// Target objects: what a light's or camera's target node holds, a point the aimed node looks
// at. It renders nothing and draws as a small box.
#pragma once

#include "host/object.h"

constexpr Class_ID TARGET_CLASS_ID(0x1020, 0);

class TargetObject : public Object {
  public:
    SClass_ID SuperClassID() override { return HELPER_CLASS_ID; }
    Class_ID ClassID() override { return TARGET_CLASS_ID; }
    void GetClassName(MSTR& name) override { name = "Target"; }
    void InitNodeName(MSTR& name) override { name = "Target"; }
    ObjectState Eval(TimeValue) override { return ObjectState(this); }
    ReferenceTarget* Clone(RemapDir&) override { return new TargetObject; }
};

// Registered, so that a saved scene finds its target nodes' objects again.
class ClassDesc2;
ClassDesc2* GetTargetObjectDesc();

class Interface;
namespace host {
// Makes the target node of `node` named after it with ".Target" appended, at `position` (world
// space), marked as a target, and binds `node` to look at it; the new node, or null when
// binding is refused.
INode* CreateTargetFor(Interface* ip, INode* node, const Point3& position, TimeValue t = 0);
}  // namespace host
