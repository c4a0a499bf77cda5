/*
 * Turns the mesh of a fur's source node into primitives the renderer can trace, anew for each
 * frame. frameBegin snapshots that mesh in render space, once for the static instance and at
 * several shutter times for the moving one. compileGeometry then builds primitives over the
 * snapshots and registers them with the core, so it has to run after frameBegin. Primitives,
 * shading objects and core refer to the instance's data by raw pointer, so the instance has to
 * stay alive and in place while rays are traced.
 */
#include "fur_instance.h"

#include <algorithm>
#include <exception>

#include <lumocore/channels.h>
#include <lumocore/context.h>
#include <lumocore/core.h>

#include "lumofur.h"
#include "lumofur_params.h"

namespace LumoUtils {

namespace {

// Velocity channels want the node a little after the frame.
constexpr int kVelocityAliasA = 9199;
constexpr int kVelocityAliasB = 113;
constexpr TimeValue kVelocityTicks = 8;

// Either alias is enough. A null core or an empty channel list gives false, and null entries in
// the list are skipped.
bool hasVelocityChannel(const LumoCore* core) {
    if (!core)
        return false;
    const auto& channels = core->frameData().channels;
    bool a = false, b = false;
    for (auto it = channels.rbegin(); it != channels.rend(); ++it) {
        if (!*it)
            continue;
        a = a || (*it)->getAlias() == kVelocityAliasA;
        b = b || (*it)->getAlias() == kVelocityAliasB;
    }
    return a || b;
}

// Object-to-camera: the object-to-world transform followed by the camera's.
Matrix3 objectToCamera(const Matrix3& objToWorld, const LumoCore* core) {
    return core ? objToWorld * core->cameraData().worldToCamera : objToWorld;
}

}  // namespace

// ---------------------------------------------------------------- shared

LumoFur* FurHostAnswers::fur() const {
    return renderObject ? static_cast<LumoFur*>(renderObject) : nullptr;
}

// Null when there is no fur object, no parameter block or no node picked. frameBegin and
// compileGeometry both test for it, so a fur without a source registers nothing.
INode* FurHostAnswers::sourceNode(TimeValue t) const {
    LumoFur* f = fur();
    IParamBlock2* pb = f ? f->GetParamBlock(lumofur_params) : nullptr;
    return pb ? pb->GetINode(fur_sourceNode, t) : nullptr;
}

// Rewrites w_ in place: the shading data holds its address, so new values reach the hits without
// being passed on. Without a fur or its block both settings become 0.
void FurHostAnswers::readWSettings() {
    LumoFur* f = fur();
    IParamBlock2* pb = f ? f->GetParamBlock(lumofur_params) : nullptr;
    w_.generateW = pb ? pb->GetInt(fur_generateWcoord, frameTime) : 0;
    w_.channel = pb ? pb->GetInt(fur_wChannel, frameTime) : 0;
}

// ---------------------------------------------------------------- static instance

LumoFurInstance::LumoFurInstance(LumoFur* furObject, INode* n, LumoCore* c, int id) {
    LumoRenderInstance::init(furObject, n, c, id);
    surfaceProperties = &surface_;
    // The shading objects keep the addresses of members, so wiring them once is enough: later
    // frames change the contents, not the addresses. Copying or moving the instance would leave
    // them pointing at the old one.
    shadeInstance_.mesh = &mesh_;
    shadeInstance_.instance = this;
    shadeData_.mesh = &mesh_;
    shadeData_.instance = this;
    shadeData_.w = &w_;
}

LumoFurInstance::~LumoFurInstance() {
    primitive_.reset();
}

void LumoFurInstance::renderBegin(TimeValue t, LumoCore* c) {
    LumoRenderInstance::renderBegin(t, c);
}

void LumoFurInstance::frameBegin(TimeValue t, LumoCore* c) {
    LumoRenderInstance::frameBegin(t, c);
    if (INode* source = sourceNode(t)) {
        // Has to come before mesh_.init, which takes secondTM as the snapshot's velocity
        // transform.
        if (hasVelocityChannel(c))
            secondTM = source->GetObjTMAfterWSM(t + kVelocityTicks);
        objToWorld = source->GetObjTMAfterWSM(t);
        mesh_.init(objToWorld, &fur()->meshSnapshot(), secondTM, node ? node->GetMtl() : nullptr,
                   auxTM, 0.0f);
        objToCam = objectToCamera(objToWorld, c);
    }
    mesh = &hostMesh_;
}

int LumoFurInstance::compileGeometry(LumoCore* c) {
    // Dropped ahead of the checks, so a compile that returns 0 leaves no primitive from an earlier
    // frame.
    primitive_.reset();
    if (!sourceNode(frameTime) || !c)
        return 0;
    auto prim = std::make_unique<StaticFurPrimitive>();
    readWSettings();
    fur()->getFurParams(frameTime, prim->params);
    prim->core = c;
    prim->nodeName = node ? node->GetName() : "";
    prim->setup(&mesh_, this, &surface_, &shadeData_, &shadeInstance_);
    primitive_ = std::move(prim);
    // The core gets a bare pointer while primitive_ stays the owner; prim is already empty here.
    c->addDynamicPrimitive(primitive_.get(), nullptr, c->newPrimitiveID());
    return 1;
}

void LumoFurInstance::frameEnd(LumoCore* c) {
    LumoRenderInstance::frameEnd(c);
}

void LumoFurInstance::renderEnd(LumoCore* c) {
    LumoRenderInstance::renderEnd(c);
    primitive_.reset();
}

void LumoFurInstance::shade(LumoContext& ctx) {
    ctx.flags |= kContextFullShade;
    fullShade(ctx, 0);
}

// ---------------------------------------------------------------- moving instance

MovingLumoFurInstance::MovingLumoFurInstance(LumoFur* furObject, INode* n, LumoCore* c, int id) {
    LumoRenderInstance::init(furObject, n, c, id);
    surfaceProperties = &surface_;
}

MovingLumoFurInstance::~MovingLumoFurInstance() {
    freePrimitives();
    samples_.clear();
}

void MovingLumoFurInstance::freePrimitives() {
    primitives_.clear();
}

void MovingLumoFurInstance::renderBegin(TimeValue t, LumoCore* c) {
    LumoRenderInstance::renderBegin(t, c);
}

void MovingLumoFurInstance::frameBegin(TimeValue t, LumoCore* c) {
    LumoRenderInstance::frameBegin(t, c);
    // Without a core the shutter shrinks to the single time t, and every sample is taken there.
    const double open = c ? c->cameraData().shutterOpen : t;
    const double close = c ? c->cameraData().shutterClose : t;
    // An interval needs two samples, and the division by n - 1 below relies on that minimum. The
    // fur's own count replaces this one when it is above 1.
    int n = std::max(2, getNumGeometrySamples(c));
    if (fur() && fur()->numSamples() > 1)
        n = fur()->numSamples();
    // Emptied before the source is looked up: if the source has gone, no samples remain and
    // compileGeometry returns 0.
    samples_.clear();
    if (INode* source = sourceNode(t)) {
        objToWorld = source->GetObjTMAfterWSM(static_cast<TimeValue>(open));
        objToCam = objectToCamera(objToWorld, c);
        for (int k = 0; k < n; ++k) {
            // f runs from 0 to 1 across the shutter. Open at 0, closed at 80 and n = 3 give ticks
            // 0, 40 and 80 with f = 0, 0.5 and 1; the cast below cuts off any fraction of a tick.
            const float f = float(k) / float(n - 1);
            const auto time = static_cast<TimeValue>(open + (close - open) * double(f));
            const Matrix3 tm = source->GetObjTMAfterWSM(time);
            auto snapshot = std::make_unique<StaticTransformedMesh>();
            // The same tm fills both transforms; the movement lies in the difference between
            // neighbouring snapshots.
            snapshot->init(tm, fur()->sampleAt(time), tm, node ? node->GetMtl() : nullptr, auxTM,
                           f);
            samples_.push_back(std::move(snapshot));
        }
    }
    mesh = &hostMesh_;
}

int MovingLumoFurInstance::compileGeometry(LumoCore* c) {
    freePrimitives();
    if (!sourceNode(frameTime) || !c || samples_.size() < 2)
        return 0;
    const int n = int(samples_.size());
    // n samples give n - 1 primitives, and neighbours share the snapshot between them. Three
    // samples make the intervals 0 to 0.5 and 0.5 to 1; both ends use the same division, so one
    // interval ends on exactly the value where the next starts.
    for (int i = 0; i + 1 < n; ++i) {
        auto prim = std::make_unique<MovingFurPrimitive>();
        readWSettings();
        fur()->getFurParams(frameTime, prim->params);
        prim->core = c;
        prim->nodeName = node ? node->GetName() : "";
        const StaticTransformedMesh* start = samples_[std::size_t(i)].get();
        prim->setup(this, start, samples_[std::size_t(i) + 1].get(), float(i) / float(n - 1),
                    float(i + 1) / float(n - 1), this, &surface_, samples_[0].get());
        // The mesh differs by interval, so each primitive's shading data is pointed at its own
        // starting snapshot, while the W settings are shared through the instance.
        prim->shadeData->mesh = start;
        prim->shadeData->instance = this;
        prim->shadeData->w = &w_;
        c->addMovingDynamicPrimitive(prim.get(), nullptr, c->newPrimitiveID());
        primitives_.push_back(std::move(prim));
    }
    return int(primitives_.size());
}

void MovingLumoFurInstance::frameEnd(LumoCore* c) {
    LumoRenderInstance::frameEnd(c);
}

void MovingLumoFurInstance::renderEnd(LumoCore* c) {
    LumoRenderInstance::renderEnd(c);
    samples_.clear();
    freePrimitives();
}

void MovingLumoFurInstance::shade(LumoContext& ctx) {
    ctx.flags |= kContextFullShade;
    fullShade(ctx, 0);
}

// Motion blur is read once, here, so switching it takes a new instance. Without a core the static
// kind is made.
LumoRenderInstance* newFurInstance(LumoFur* fur, INode* node, LumoCore* core, int renderID) {
    if (!fur)
        return nullptr;
    if (core && core->isMotionBlur())
        return new MovingLumoFurInstance(fur, node, core, renderID);
    return new LumoFurInstance(fur, node, core, renderID);
}

}  // namespace LumoUtils
