/*
 * Supplies the base behaviour of objects that build their own render geometry and of the instances
 * that place them on nodes. The object keeps its state and times, while each instance keeps its
 * node, recomputes its transforms at frameBegin and passes shading on to the core's surface
 * shader. An instance must be initialised before its frame calls, because those read the node and
 * ids stored by init.
 */
#include "lumorender/render_object.h"

#include "host/inode.h"
#include "lumocore/core.h"
#include "material_shader.h"

namespace LumoUtils {

LumoRenderObject::LumoRenderObject() = default;
LumoRenderObject::~LumoRenderObject() = default;

int LumoRenderObject::init(const ObjectState& os, INode* node, LumoCore*) {
    object = os.obj;
    firstNode = node;
    return 1;
}

void LumoRenderObject::renderBegin(TimeValue t, LumoCore*) {
    renderTime = t;
}

void LumoRenderObject::renderEnd(LumoCore*) {}

void LumoRenderObject::frameBegin(TimeValue t, LumoCore*) {
    frameTime = t;
}

void LumoRenderObject::frameEnd(LumoCore*) {}

int LumoRenderObject::getNumGeometrySamples(LumoCore* core, int) {
    // The frame's sample setting counts only with motion blur; a null core also gives 1.
    return core && core->isMotionBlur() ? core->frameData().geometrySamples : 1;
}

void LumoRenderObject::deleteRenderInstance(LumoRenderInstance* instance) {
    delete instance;
}

LumoRenderInstance::LumoRenderInstance() = default;
LumoRenderInstance::~LumoRenderInstance() = default;

int LumoRenderInstance::init(LumoRenderObject* object, INode* n, LumoCore* c, int id) {
    renderObject = object;
    node = n;
    core = c;
    renderID = id;
    nodeID = id;
    mtl = n ? n->GetMtl() : nullptr;
    return 1;
}

void LumoRenderInstance::renderBegin(TimeValue t, LumoCore*) {
    frameTime = t;
}

void LumoRenderInstance::frameBegin(TimeValue t, LumoCore* c) {
    frameTime = t;
    if (!node)
        return;
    objToWorld = node->GetObjTMAfterWSM(t);
    nodeInfo.node = node;
    nodeInfo.renderID = renderID;
    nodeInfo.gbufferID = int(node->GetGBufID());
    nodeInfo.objectToWorld = objToWorld;
    nodeInfo.worldToObject = Inverse(objToWorld);
    Matrix3 worldToCam = c ? c->cameraData().worldToCamera : Matrix3();
    // Built from the core's camera data, so the camera has to be placed before this call.
    objToCam = objToWorld * worldToCam;
    camToObj = Inverse(objToCam);
    Matrix3 inv = camToObj;
    // Normals need the inverse transpose, so row i is filled from column i of camToObj. An object
    // scaled by 2 along x, under an unrotated camera, gets 0.5 there.
    for (int i = 0; i < 3; ++i)
        normalObjToCam.SetRow(i, Point3(inv.GetRow(0)[i], inv.GetRow(1)[i], inv.GetRow(2)[i]));
    normalObjToCam.SetTrans(Point3());
}

int LumoRenderInstance::compileGeometry(LumoCore*) {
    return 0;
}

void LumoRenderInstance::frameEnd(LumoCore*) {}

void LumoRenderInstance::renderEnd(LumoCore*) {}

int LumoRenderInstance::getNumGeometrySamples(LumoCore* c) {
    int n = renderObject ? renderObject->getNumGeometrySamples(c, 0) : 1;
    // A moving instance needs a start and an end position, so an object's answer of 1 becomes 2
    // here.
    return isMoving() ? std::max(2, n) : n;
}

void LumoRenderInstance::fullShade(LumoContext& ctx, int) {
    // Maps and materials read the shaded point in the node's object space.
    if (node)
        ctx.setObjectFrame(objToWorld, Inverse(objToWorld));
    LumoCore* c = ctx.core ? ctx.core : core;
    auto* shader = c ? dynamic_cast<MaterialShader*>(&c->surfaceShader()) : nullptr;
    if (shader) {
        // The node's present material wins over the one remembered by init, which serves only when
        // there is no node.
        shader->shadeWithMaterial(ctx, node ? node->GetMtl() : mtl);
    } else if (c) {
        c->surfaceShader().shade(ctx);
    }
}

}  // namespace LumoUtils
