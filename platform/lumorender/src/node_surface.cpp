/*
 * Feeds one node's triangles to the tracer and answers the hits that come back on them. update()
 * snapshots mesh and placement into mesh_ and nodeInfo_, and has to run first: worldMesh() and the
 * lookups read that snapshot. A hit finds its triangle again by ctx.hit.faceIndex. The texture
 * coordinate answers go through one callback, which hands the face's raw corner coordinates to the
 * shared default code.
 */
#include "node_surface.h"

#include "host/inode.h"
#include "host/texmap.h"
#include "lumocore/context.h"
#include "lumorender/default_shade_data.h"

namespace LumoUtils {

NodeSurface::NodeSurface(INode* node, Mtl* material)
    : node_(node),
      material_(material),
      texCoordsFn_([this](Point3 uvw[3], int channel, LumoContext& ctx) {
          // The callback captures this, so it works only while the object stays at its address.
          return texCoords(uvw, channel, ctx);
      }) {}

bool NodeSurface::update(TimeValue t) {
    ObjectState os = node_->EvalWorldState(t);
    nodeInfo_.node = node_;
    nodeInfo_.renderID = node_->GetRenderID();
    nodeInfo_.gbufferID = int(node_->GetGBufID());
    nodeInfo_.objectToWorld = node_->GetObjectTM(t);
    // Shadeable_ refers to nodeInfo_, so refreshing it in place also moves the point mapping of
    // later hits.
    nodeInfo_.worldToObject = Inverse(nodeInfo_.objectToWorld);
    return mesh_.update(node_, os.obj, t, nullptr, 0) != 0;
}

// The result points back at this object and its nodeInfo_, so the surface must outlive it.
TriangleMesh NodeSurface::worldMesh(TimeValue t) {
    TriangleMesh out;
    out.owner = this;
    out.nodeInfo = &nodeInfo_;
    out.materialID = material_ ? material_->GetGBufID() : 0;
    const Mesh* m = mesh_.getMesh();
    if (!m)
        return out;
    StaticTransformedMesh world;
    Matrix3 tm = node_->GetObjectTM(t);
    world.init(tm, &mesh_, tm, material_, Matrix3(), 0.0f);
    int nf = m->getNumFaces();
    out.vertices.reserve(std::size_t(nf) * 3);
    out.vertexNormals.reserve(std::size_t(nf) * 3);
    out.faces.reserve(std::size_t(nf));
    for (int f = 0; f < nf; ++f) {
        int base = int(out.vertices.size());
        for (int c = 0; c < 3; ++c) {
            // The barycentric unit vectors (1,0,0), (0,1,0) and (0,0,1) pick the three corners;
            // face 2 gets vertices 6, 7 and 8.
            Point3 b(c == 0, c == 1, c == 2);
            out.vertices.push_back(world.getPoint(f, b));
            out.vertexNormals.push_back(world.getNormal(f, b));
        }
        out.faces.push_back({base, base + 1, base + 2});
    }
    return out;
}

int NodeSurface::texCoords(Point3 uvw[3], int channel, LumoContext& ctx) const {
    return mesh_.getTexCoords(uvw, channel, ctx.hit.faceIndex, 0);
}

Point3 NodeSurface::getUVWcoords(LumoContext& ctx, int channel) {
    return DefaultShadeDataImpl::getUVWcoords(texCoordsFn_, ctx, channel);
}

void NodeSurface::getUVWderivs(LumoContext& ctx, int channel, Point3 derivs[2]) {
    DefaultShadeDataImpl::getUVWderivs(texCoordsFn_, ctx, channel, derivs);
}

void NodeSurface::getUVWbases(LumoContext& ctx, int channel, Point3 bases[3]) {
    DefaultShadeDataImpl::getUVWbases(texCoordsFn_, ctx, channel, bases);
}

Point3 NodeSurface::getUVWnormal(LumoContext& ctx, int channel) {
    return DefaultShadeDataImpl::getUVWnormal(texCoordsFn_, ctx, channel);
}

void NodeSurface::getUVWbasesAndNormal(LumoContext& ctx, int channel, Point3 out[4]) {
    // The bases fill out[0] to out[2], which leaves out[3] for the normal.
    getUVWbases(ctx, channel, out);
    out[3] = ctx.shadingNormal;
}

// Without a mesh, or with a face index outside it, the answer is material 0.
int NodeSurface::getMtlID(LumoContext& ctx) {
    const Mesh* m = mesh_.getMesh();
    int f = ctx.hit.faceIndex;
    return m && mesh_.validFace(f) ? m->faces[std::size_t(f)].getMatID() : 0;
}

}  // namespace LumoUtils
