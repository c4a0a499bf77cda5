/*
 * Derives transformed bounding boxes from an object's local box and supplies meshes for rendering.
 */
#include "host/object.h"
#include "host/inode.h"
#include "host/triobject.h"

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

// With needDelete TRUE the caller must delete the mesh; with FALSE it still belongs to this
// object.
Mesh* GeomObject::GetRenderMesh(TimeValue t, INode*, BOOL& needDelete) {
    needDelete = FALSE;
    if (!CanConvertToType(triObjectClassID))
        return nullptr;
    auto* tri = static_cast<TriObject*>(ConvertToType(t, triObjectClassID));
    if (!tri)
        return nullptr;
    if (tri == static_cast<Object*>(this))
        return &tri->GetMesh();
    // The conversion made a temporary object, so its mesh is moved out before it is deleted.
    auto* mesh = new Mesh(std::move(tri->GetMesh()));
    tri->DeleteThis();
    needDelete = TRUE;
    return mesh;
}
