#include "host/object.h"
#include "host/inode.h"

void Object::GetWorldBoundBox(TimeValue t, INode* node, ViewExp* vp, Box3& box) {
    Box3 local;
    GetLocalBoundBox(t, node, vp, local);
    box = node ? local * node->GetObjectTM(t) : local;
}

void Object::GetDeformBBox(TimeValue t, Box3& box, Matrix3* tm, BOOL) {
    Box3 local;
    GetLocalBoundBox(t, nullptr, nullptr, local);
    box = tm ? local * *tm : local;
}
