/*
 * Holds a private copy of an object's triangle mesh and answers points, normals and texture
 * coordinates from a face number and barycentric weights. StaticMeshInfo works in object space and
 * has to be filled by update before it has anything to answer with. StaticTransformedMesh places
 * such a snapshot in render space by the matrices given to init. It borrows the snapshot, which
 * therefore must outlive it.
 */
#include "lumorender/mesh_info.h"

#include "host/triobject.h"

namespace LumoUtils {

StaticMeshInfo::StaticMeshInfo() = default;
StaticMeshInfo::~StaticMeshInfo() = default;

void StaticMeshInfo::init() {
    freeMem();
    time = 0;
}

void StaticMeshInfo::freeMem() {
    mesh_.reset();
}

int StaticMeshInfo::update(INode* node, Object* object, TimeValue t, LumoCore* core, int flag) {
    return updateEx(node, object, t, core, flag, 0);
}

int StaticMeshInfo::updateEx(INode* node, Object* object, TimeValue t, LumoCore*, int, int) {
    freeMem();
    time = t;
    if (!object)
        return 0;
    BOOL needDelete = FALSE;
    auto* geom = dynamic_cast<GeomObject*>(object);
    Mesh* source = geom ? geom->GetRenderMesh(t, node, needDelete) : nullptr;
    if (source) {
        mesh_ = std::make_unique<Mesh>(*source);
        // The snapshot has its own copy by now, so a mesh made just for this call can go.
        if (needDelete)
            delete source;
    } else if (object->CanConvertToType(triObjectClassID)) {
        Object* converted = object->ConvertToType(t, triObjectClassID);
        if (auto* tri = dynamic_cast<TriObject*>(converted))
            mesh_ = std::make_unique<Mesh>(tri->GetMesh());
        // The conversion may return the object itself, which still belongs to the caller; only a
        // new object is deleted here.
        if (converted && converted != object)
            converted->DeleteThis();
    }
    if (!mesh_)
        return 0;
    // Faces that index outside the vertex list would be read out of bounds later on.
    int nv = mesh_->getNumVerts();
    for (const Face& f : mesh_->faces)
        for (std::uint32_t v : f.v)
            if (v >= std::uint32_t(nv)) {
                // One bad index refuses the whole mesh: with four vertices, an index of 4 is
                // already too high.
                freeMem();
                return 0;
            }
    mesh_->buildNormals();
    return 1;
}

Point3 StaticMeshInfo::getVertexNormal(int face, int corner) const {
    if (!validFace(face) || corner < 0 || corner > 2 || !mesh_->hasNormals())
        return {0, 0, 1};
    return mesh_->getCornerNormal(face, corner);
}

int StaticMeshInfo::getTexCoords(Point3 uvw[3], int channel, int face, int) const {
    if (!validFace(face) || !mesh_->mapSupport(channel))
        return 0;
    const MeshMap* map = mesh_->getMap(channel);
    if (!map || std::size_t(face) >= map->tf.size())
        return 0;
    const TVFace& tf = map->tf[std::size_t(face)];
    // All three indices are checked before anything is written, so a failed call leaves uvw as it
    // was.
    for (int i = 0; i < 3; ++i)
        if (tf.t[i] >= map->tv.size())
            return 0;
    for (int i = 0; i < 3; ++i)
        uvw[i] = map->tv[tf.t[i]];
    return 1;
}

bool StaticMeshInfo::corners(int face, Point3 p[3]) const {
    if (!validFace(face))
        return false;
    const Face& f = mesh_->faces[std::size_t(face)];
    for (int i = 0; i < 3; ++i)
        p[i] = mesh_->getVert(int(f.v[i]));
    return true;
}

Point3 StaticMeshInfo::getPoint(int face, const Point3& b) const {
    Point3 p[3];
    if (!corners(face, p))
        return {};
    return p[0] * b.x + p[1] * b.y + p[2] * b.z;
}

Point3 StaticMeshInfo::getNormal(int face, const Point3& b) const {
    Point3 n = getVertexNormal(face, 0) * b.x + getVertexNormal(face, 1) * b.y +
               getVertexNormal(face, 2) * b.z;
    // Blending unit normals that differ gives a shorter vector, hence the new normalisation.
    return n.Normalize();
}

namespace {

// The inverse transpose of the 3x3 part: what carries normals through a scaled transform.
Matrix3 normalMatrix(const Matrix3& m) {
    Matrix3 inv = Inverse(m);
    Matrix3 r;
    // Row i is built from column i of the inverse. With a scale of 4 along X, a normal's X part is
    // multiplied by 1/4, which keeps it perpendicular to the stretched surface.
    for (int i = 0; i < 3; ++i)
        r.SetRow(i, Point3(inv.GetRow(0)[i], inv.GetRow(1)[i], inv.GetRow(2)[i]));
    return r;
}

}  // namespace

void StaticTransformedMesh::init(const Matrix3& tm, StaticMeshInfo* snapshot,
                                 const Matrix3& velocity, Mtl* mtl, const Matrix3& aux,
                                 float fraction) {
    objToRender = tm;
    renderToObj = Inverse(tm);
    normalObjToRender = normalMatrix(tm);
    meshInfo = snapshot;
    velocityTM = velocity;
    material = mtl;
    auxTM = aux;
    sampleFraction = fraction;
}

Point3 StaticTransformedMesh::getPoint(int face, const Point3& bary) const {
    return meshInfo ? meshInfo->getPoint(face, bary) * objToRender : Point3();
}

Point3 StaticTransformedMesh::getNormal(int face, const Point3& bary) const {
    if (!meshInfo)
        return {};
    return normalObjToRender.VectorTransform(meshInfo->getNormal(face, bary)).Normalize();
}

Point3 StaticTransformedMesh::getVelocity(int face, const Point3& bary) const {
    if (!meshInfo)
        return {};
    Point3 p = meshInfo->getPoint(face, bary);
    // The displacement between the two placements of the same point, not divided by a time.
    return p * velocityTM - p * objToRender;
}

Box3 StaticTransformedMesh::getBBox() const {
    Box3 box;
    if (const Mesh* m = meshInfo ? meshInfo->getMesh() : nullptr)
        for (const Point3& v : m->verts)
            box += v * objToRender;
    return box;
}

}  // namespace LumoUtils
