/*
 * Carries hair from the host's scene to the renderer in two steps that must come in order:
 * frameBegin evaluates the source node and fills the hair buffers, then compileGeometry sets
 * bridge primitives over them and registers these. The primitives are given plain pointers to the
 * buffers and to shading data inside the instance, so both have to stay in place while rays may
 * reach them. The static instance reads once and can carry its hair over into a later frame; the
 * moving one drops its hair at each frameBegin and reads every shutter interval anew.
 */
#include "hair_bridge_instance.h"

#include <algorithm>

#include <lumocore/channels.h>
#include <lumocore/context.h>
#include <lumocore/core.h>

namespace LumoUtils {

namespace {

// Render channels whose velocities need the node a little after the frame.
constexpr int kVelocityAliases[] = {9199, 113};
constexpr TimeValue kSecondTransformDelay = 8;

}  // namespace

HairBridgeInstanceBase::HairBridgeInstanceBase(HairBridgeGeom* geom, INode* node, LumoCore* core,
                                               int renderID)
    : geom_(geom) {
    LumoRenderInstance::init(geom, node, core, renderID);
    // Points at the instance's own member, so what is read through it lives exactly as long as the
    // instance.
    surfaceProperties = &surface_;
}

void HairBridgeInstanceBase::shade(LumoContext& ctx) {
    ctx.flags |= kContextFullShade;
    fullShade(ctx, 0);
}

// The product applies object-to-world first and world-to-camera second. When the result is false
// both matrices keep their former values.
bool HairBridgeInstanceBase::takeSourceTransforms(TimeValue t, LumoCore* c) {
    INode* source = geom_ ? geom_->sourceNode : nullptr;
    if (!source)
        return false;
    objToWorld = source->GetObjTMAfterWSM(t);
    objToCam = objToWorld * (c ? c->cameraData().worldToCamera : Matrix3());
    return true;
}

// Uses the source node unchecked, so takeSourceTransforms must have returned true first. A true
// result means there was an object to read, not that the read succeeded.
bool HairBridgeInstanceBase::readAt(TimeValue t, const Matrix3& tm, HairBuffer& out, LumoCore* c) {
    ObjectState os = geom_->sourceNode->EvalWorldState(t, TRUE);
    if (!os.obj)
        return false;
    readWithSetUpThreads(os.obj, t, tm, out, c);
    return true;
}

void HairBridgeInstanceBase::readWithSetUpThreads(Object* evaluated, TimeValue t, const Matrix3& tm,
                                                  HairBuffer& out, LumoCore* c) {
    // The side vectors of a large hair are built on the renderer's set-up threads; the runner
    // goes with the read, so that no buffer keeps a way to this frame's renderer.
    if (c)
        out.runner = [c](int count, int chunk, const std::function<void(int, int)>& task) {
            c->runParallel(count, chunk, task);
        };
    const bool read = geom_->readHair(*this, evaluated, out, t, tm);
    out.runner = nullptr;
    if (!read && geom_->logsReadFailures() && c)
        c->progressLog().log(4, 10000, kHairReadFailure);
}

// Gathers pointers and copies nothing: the shade data and shade instance passed in must outlive
// the primitive that receives the result.
HairBridgeShading HairBridgeInstanceBase::shading(LumoCore*, RenderShadeData* data,
                                                  RenderShadeInstance* inst) {
    HairBridgeShading s;
    s.shadeable = this;
    s.surface = &surface_;
    s.shadeData = data;
    s.shadeInstance = inst;
    return s;
}

// ---- static

HairBridgeInstanceStatic::~HairBridgeInstanceStatic() = default;

void HairBridgeInstanceStatic::frameBegin(TimeValue t, LumoCore* c) {
    LumoRenderInstance::frameBegin(t, c);
    if (!takeSourceTransforms(t, c))
        return;
    if (geom_->takesSecondTransform() && c) {
        const FrameData& frame = c->frameData();
        for (int alias : kVelocityAliases)
            if (frame.findChannel(alias) >= 0) {
                // One velocity channel in the frame is enough, and the second transform is the
                // same for all of them, so the search ends at the first match. Without such a
                // channel the extra evaluation of the node is saved.
                secondTM = geom_->sourceNode->GetObjTMAfterWSM(t + kSecondTransformDelay);
                break;
            }
    }
    // A frame whose source evaluates to nothing keeps the last frame's hair.
    ObjectState os = geom_->sourceNode->EvalWorldState(t, TRUE);
    if (!os.obj)
        return;
    // Emptied only once there is an object to read; clearing earlier would lose the hair that a
    // frame without an object relies on.
    hair_.clear();
    readWithSetUpThreads(os.obj, t, objToWorld, hair_, c);
}

// Returns the number of primitives registered, which is 0 without a renderer.
int HairBridgeInstanceStatic::compileGeometry(LumoCore* c) {
    primitive_.reset();
    if (!c)
        return 0;
    shadeData_.owner = this;
    shadeData_.perChannel = geom_->uvwPerChannel();
    primitive_ = std::make_unique<StaticHairBridgePrimitive>();
    // update also computes the bounding box from the hair, so it comes before the primitive is
    // handed to the renderer.
    primitive_->update(shading(c, &shadeData_, &shadeInstance_), &hair_);
    c->addDynamicPrimitive(primitive_.get(), nullptr, c->newPrimitiveID());
    return 1;
}

void HairBridgeInstanceStatic::frameEnd(LumoCore* c) {
    LumoRenderInstance::frameEnd(c);
    if (geom_->freesPrimitiveAtFrameEnd())
        primitive_.reset();
}

void HairBridgeInstanceStatic::renderEnd(LumoCore* c) {
    LumoRenderInstance::renderEnd(c);
    // The primitive goes before the hair, since it points into the buffer.
    primitive_.reset();
    if (geom_->freesPrimitiveAtFrameEnd())
        hair_.clear();
}

// ---- moving

HairBridgeInstanceMoving::~HairBridgeInstanceMoving() = default;

const MovingHairBuffer* HairBridgeInstanceMoving::hairOf(int interval) const {
    return interval >= 0 && interval < intervalCount() ? hair_[std::size_t(interval)].get()
                                                       : nullptr;
}

void HairBridgeInstanceMoving::frameBegin(TimeValue t, LumoCore* c) {
    LumoRenderInstance::frameBegin(t, c);
    hair_.clear();
    readTimes_.clear();
    // At least two samples, since the divisions below are by n - 1 and an interval needs two ends.
    samples_ = std::max(2, getNumGeometrySamples(c));
    if (!c || !takeSourceTransforms(t, c))
        return;
    const int n = samples_;
    const CameraData& cam = c->cameraData();
    // With a shutter from 0 to 160 and 3 samples, step is 80 and f is 0.5: interval 0 reads times
    // 0 and 80 for fractions 0 to 0.5, interval 1 reads 80 and 160 for 0.5 to 1.
    const float step = float(cam.shutterClose - cam.shutterOpen) / float(n - 1);
    const float f = 1.0f / float(n - 1);
    for (int i = 0; i + 1 < n; ++i) {
        const auto tA = TimeValue(double(float(i) * step) + cam.shutterOpen);
        const auto tB = TimeValue(float(tA) + step);
        HairBuffer a, b;
        for (auto [time, buffer] : {std::pair{tA, &a}, std::pair{tB, &b}}) {
            sampleTM_ = geom_->sourceNode->GetObjTMAfterWSM(time);
            // Noted before the read, so a time is listed even when the source had no object then.
            readTimes_.push_back(time);
            readAt(time, sampleTM_, *buffer, c);
        }
        // Each merged buffer is allocated on its own, so its address holds while the vector grows;
        // the primitives keep that address.
        auto merged = std::make_unique<MovingHairBuffer>();
        merged->merge(a, b, float(i) * f, float(i + 1) * f);
        hair_.push_back(std::move(merged));
    }
}

int HairBridgeInstanceMoving::compileGeometry(LumoCore* c) {
    primitives_.clear();
    if (!c)
        return 0;
    shadeData_.owner = this;
    shadeData_.perChannel = geom_->uvwPerChannel();
    // Base points are the hair at the shutter's opening, whichever interval was hit.
    shadeInstance_.baseHair = hairOf(0);
    // A frame that read nothing (no source node) has no intervals and registers nothing.
    for (const auto& hair : hair_) {
        auto prim = std::make_unique<MovingHairBridgePrimitive>();
        prim->update(shading(c, &shadeData_, &shadeInstance_), hair.get());
        c->addMovingDynamicPrimitive(prim.get(), nullptr, c->newPrimitiveID());
        // Moving the owning pointer leaves the primitive where it is, so the address registered
        // above stays valid.
        primitives_.push_back(std::move(prim));
    }
    return intervalCount();
}

void HairBridgeInstanceMoving::renderEnd(LumoCore* c) {
    LumoRenderInstance::renderEnd(c);
    // Primitives first, as they point at the merged buffers.
    primitives_.clear();
    hair_.clear();
}

}  // namespace LumoUtils
