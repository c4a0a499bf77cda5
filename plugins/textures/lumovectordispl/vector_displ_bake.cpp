#include "vector_displ_bake.h"

#include <lumocore/channels.h>
#include <lumocore/context.h>
#include <lumocore/render_elements.h>
#include <lumocore/shade_interfaces.h>

#include <cmath>

#include "tangent_frame.h"

namespace {

Animatable* createBake() {
    return new SkeletonTexmap;
}

// A render-space normal in the object frame of the context's hit: normals go by the transpose
// of the object-to-render transform, so they stay across the object's own surface directions
// even when the node is scaled unevenly.
Point3 normalToObject(const LumoUtils::LumoContext& ctx, const Point3& n) {
    const Matrix3& m = ctx.objectToWorld;
    return Point3(DotProd(n, m.GetRow(0)), DotProd(n, m.GetRow(1)), DotProd(n, m.GetRow(2)));
}

// The displacement frame (coordinates along U, V, W) and the normal frame (V reversed) of the
// channel at the context's hit; identities when the hit has no shade data. The shade data
// answers its bases in render space. The displacement frame takes object-space offsets, so it
// is built from the bases carried into the object frame: a turned or moved node then bakes the
// same colours as an unturned one. The normal frame takes render-space normals and keeps the
// bases as they are.
void tangentFrames(LumoUtils::LumoContext& ctx, int channel, Matrix3& displacement,
                   Matrix3& normal) {
    displacement = normal = Matrix3();
    if (!ctx.shadeData)
        return;
    Point3 bases[4];
    ctx.shadeData->getUVWbasesAndNormal(ctx, channel, bases);
    Point3 n = ctx.backSide ? -bases[3] : bases[3];
    LumoUtils::TangentBasis object = LumoUtils::tangentBasis(
        ctx.VectorTo(bases[0], REF_OBJECT), ctx.VectorTo(bases[1], REF_OBJECT),
        normalToObject(ctx, bases[2]), normalToObject(ctx, n), 1e-12f);
    displacement = LumoUtils::tangentSpaceMatrix(object);
    LumoUtils::TangentBasis render =
        LumoUtils::tangentBasis(bases[0], bases[1], bases[2], n, 1e-12f);
    render.v = -render.v;
    normal = LumoUtils::tangentSpaceMatrix(render);
}

}  // namespace

SkeletonTexmapClassDesc::SkeletonTexmapClassDesc()
    : SkeletonClassDesc({"LumoVectorDisplBake", "LumoVectorDisplBake", "", MATERIAL_CLASS_ID,
                         LUMOVECTORDISPLBAKE_CLASS_ID, 105, 106, &createBake}) {}

SkeletonTexmapClassDesc* GetVectorDisplBakeDesc() {
    static SkeletonTexmapClassDesc desc;
    return &desc;
}

SkeletonTexmap::SkeletonTexmap() : SkeletonMaterial(GetVectorDisplBakeDesc()) {}

SkeletonTexmap::~SkeletonTexmap() {
    targetMesh.freeMem();
    faceTree.freeMem();
}

ParamMap2UserDlgProc* SkeletonTexmap::userDlgProc() {
    static LumoVectorDisplBakeDlgProc proc;
    return &proc;
}

RefResult SkeletonTexmap::NotifyRefChanged(Interval, ReferenceTarget* target, PartID&,
                                           RefMessage message) {
    if (message == REFMSG_CHANGE && target == pblock) {
        LumoUtils::skeleton::invalidateBlockUI(pblock);
        ivalid = NEVER;
    }
    return REF_SUCCEED;
}

void SkeletonTexmap::Update(TimeValue t, Interval& valid) {
    if (!ivalid.InInterval(t)) {
        ivalid = FOREVER;
        pblock->GetValue(bake_map_channel, t, mapChannel, ivalid);
        pblock->GetValue(bake_amount, t, amount, ivalid);
        pblock->GetValue(bake_shift, t, shift, ivalid);
        // The node's own changes do not narrow the cache.
        targetNode = pblock->GetINode(bake_target, t);
        // Without a target, or one without a mesh, the last snapshot and tree stay.
        if (targetNode) {
            ObjectState os = targetNode->EvalWorldState(t, TRUE);
            if (os.obj && targetMesh.updateEx(targetNode, os.obj, t, nullptr, 1, 0) &&
                targetMesh.getMesh())
                LumoUtils::buildTextureSpaceTree(*targetMesh.getMesh(), mapChannel, faceTree);
        }
    }
    valid &= ivalid;
}

namespace LumoUtils {

Color bakeColor(const Point3& d, float amount, float shift) {
    float a = amount != 0 && std::isfinite(amount) ? amount : 1.0f;
    return Color(0.5f * d.x / a + 0.5f, 0.5f * d.y / a + 0.5f, (d.z - shift) / a);
}

}  // namespace LumoUtils

void SkeletonTexmap::Shade(ShadeContext& sc) {
    if (sc.ClassID() != LumoUtils::LUMO_CONTEXT_CLASS_ID)
        return;
    auto& ctx = static_cast<LumoUtils::LumoContext&>(sc);
    noteGBufferID(sc);
    Point3 uvw = sc.UVW(mapChannel);
    Point3 d;
    LumoUtils::TextureSpaceHit hit = LumoUtils::castTextureSpaceRay(faceTree, uvw.x, uvw.y);
    if (hit.face && targetMesh.validFace(hit.face->faceIndex)) {
        Point3 p = targetMesh.getPoint(hit.face->faceIndex, hit.bary);
        Point3 nt = targetMesh.getNormal(hit.face->faceIndex, hit.bary);
        Matrix3 displacementFrame, normalFrame;
        tangentFrames(ctx, mapChannel, displacementFrame, normalFrame);
        d = (p - sc.PObj()) * displacementFrame;
        if (ctx.channelWriter && sc.mode != SCMODE_SHADOW) {
            Point3 m = sc.VectorFromNoScale(nt, REF_OBJECT);
            m = normalFrame.VectorTransform(sc.VectorToNoScale(m, REF_WORLD));
            // The target's normal in the tangent frame goes to the renderer's bump-normal channels.
            ctx.channelWriter->writeAlias(LumoUtils::kBumpNormalAlias, m.x, m.y, m.z);
        }
    }
    sc.out.c = LumoUtils::bakeColor(d, amount, shift);
    sc.out.t = Color(0, 0, 0);
}
