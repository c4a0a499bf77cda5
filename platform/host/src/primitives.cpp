/*
 * Defines the sphere, box and plane objects, whose shape is computed from parameter blocks instead
 * of being stored. The block descriptions set the defaults and limits, and each class's BuildMesh
 * reads its parameters at the requested time and passes them to the matching mesh builder.
 * PrimitiveObject does the rest through that one method: conversion, render mesh and bounds each
 * build a new mesh, so nothing is cached between calls.
 */
#include "host/primitives.h"

#include "host/primitive_meshes.h"

namespace {

constexpr int kBlockFlags = P_AUTO_CONSTRUCT;
constexpr double kMaxSize = 1e6;

// Built during static initialisation and calls GetSphereDesc at that point. This works because the
// class description is a local static, made on first call, and not another global whose order
// would matter.
ParamBlockDesc2 sphereParams(
    0, "SphereParams", 0, GetSphereDesc(), kBlockFlags, 0,
    {
        Param(sphere_radius, "radius", TYPE_WORLD, P_ANIMATABLE, 0).def(25.0).range(0, kMaxSize),
        // Beyond a few hundred segments a sphere only costs memory.
        Param(sphere_segs, "segs", TYPE_INT, P_ANIMATABLE, 0).def(32).range(4, 400),
    });

ParamBlockDesc2 boxParams(
    0, "BoxParams", 0, GetBoxDesc(), kBlockFlags, 0,
    {
        Param(box_length, "length", TYPE_WORLD, P_ANIMATABLE, 0).def(25.0).range(0, kMaxSize),
        Param(box_width, "width", TYPE_WORLD, P_ANIMATABLE, 0).def(25.0).range(0, kMaxSize),
        Param(box_height, "height", TYPE_WORLD, P_ANIMATABLE, 0)
            .def(25.0)
            .range(-kMaxSize, kMaxSize),
    });

ParamBlockDesc2 planeParams(
    0, "PlaneParams", 0, GetPlaneDesc(), kBlockFlags, 0,
    {
        Param(plane_length, "length", TYPE_WORLD, P_ANIMATABLE, 0).def(100.0).range(0, kMaxSize),
        Param(plane_width, "width", TYPE_WORLD, P_ANIMATABLE, 0).def(100.0).range(0, kMaxSize),
        Param(plane_lengthsegs, "lengthsegs", TYPE_INT, P_ANIMATABLE, 0).def(4).range(1, 1000),
        Param(plane_widthsegs, "widthsegs", TYPE_INT, P_ANIMATABLE, 0).def(4).range(1, 1000),
    });

}  // namespace

ClassDesc2* GetSphereDesc() {
    static host::BuiltinClassDesc desc("Sphere", GEOMOBJECT_CLASS_ID, sphereClassID,
                                       "Standard Primitives",
                                       []() -> Animatable* { return new SphereObject; });
    return &desc;
}

ClassDesc2* GetBoxDesc() {
    static host::BuiltinClassDesc desc("Box", GEOMOBJECT_CLASS_ID, boxClassID,
                                       "Standard Primitives",
                                       []() -> Animatable* { return new BoxObject; });
    return &desc;
}

ClassDesc2* GetPlaneDesc() {
    static host::BuiltinClassDesc desc("Plane", GEOMOBJECT_CLASS_ID, planeClassID,
                                       "Standard Primitives",
                                       []() -> Animatable* { return new PlaneObject; });
    return &desc;
}

// Without a parameter block nothing can vary over time, so the shape is valid forever.
Interval PrimitiveObject::ObjectValidity(TimeValue t) {
    return pblock_ ? pblock_->GetValidity(t) : FOREVER;
}

// Each supported conversion makes a new object for the caller; other class ids give null. The
// result is a snapshot at time t and does not follow later parameter changes.
Object* PrimitiveObject::ConvertToType(TimeValue t, Class_ID id) {
    if (id == polyObjectClassID) {
        // The primitives build their meshes from quads, two triangles each.
        auto* poly = new PolyObject;
        Mesh mesh;
        BuildMesh(t, mesh);
        // The pairing holds only while every BuildMesh adds its faces through addQuad; a primitive
        // with single triangles would have unrelated neighbours merged.
        QuadsFromTrianglePairs(mesh, poly->GetMesh());
        return poly;
    }
    if (id != triObjectClassID)
        return nullptr;
    TriObject* tri = CreateNewTriObject();
    BuildMesh(t, tri->GetMesh());
    return tri;
}

Mesh* PrimitiveObject::GetRenderMesh(TimeValue t, INode*, BOOL& needDelete) {
    auto* mesh = new Mesh;
    BuildMesh(t, *mesh);
    // Tells the caller that the mesh was made for this call and is theirs to delete.
    needDelete = TRUE;
    return mesh;
}

// Builds the whole mesh just to measure it, so the cost grows with the segment counts. The box is
// in object space, as the node is not consulted.
void PrimitiveObject::GetLocalBoundBox(TimeValue t, INode*, ViewExp*, Box3& box) {
    Mesh mesh;
    BuildMesh(t, mesh);
    box = mesh.getBoundingBox();
}

SphereObject::SphereObject() : PrimitiveObject(GetSphereDesc()) {}

void SphereObject::BuildMesh(TimeValue t, Mesh& mesh) {
    BuildSphereMesh(mesh, pblock_->GetFloat(sphere_radius, t), pblock_->GetInt(sphere_segs, t));
}

BoxObject::BoxObject() : PrimitiveObject(GetBoxDesc()) {}

void BoxObject::BuildMesh(TimeValue t, Mesh& mesh) {
    BuildBoxMesh(mesh, pblock_->GetFloat(box_length, t), pblock_->GetFloat(box_width, t),
                 pblock_->GetFloat(box_height, t));
}

PlaneObject::PlaneObject() : PrimitiveObject(GetPlaneDesc()) {}

void PlaneObject::BuildMesh(TimeValue t, Mesh& mesh) {
    BuildPlaneMesh(mesh, pblock_->GetFloat(plane_length, t), pblock_->GetFloat(plane_width, t),
                   pblock_->GetInt(plane_lengthsegs, t), pblock_->GetInt(plane_widthsegs, t));
}
