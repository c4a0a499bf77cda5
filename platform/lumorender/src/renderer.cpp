/*
 * Turns the host's scene into a finished image. LumoRenderer::render sends the host's
 * notifications around a RenderSession, which gathers nodes, lights and materials, places the
 * camera, registers channels, sends the begin calls, compiles the geometry and runs the prepasses
 * and the frame. The session's finish() sends the matching end calls; it runs at the end of a
 * render and again from the destructor, so a run that stops early is wound up too. While a session
 * lives, its core can be reached through getRenderGlobalContext.
 */
#include "lumorender/renderer.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <memory>
#include <thread>
#include <vector>

#include "environment_map.h"
#include "host/builtin_classes.h"
#include "host/camera.h"
#include "host/notify.h"
#include "host/texmap.h"
#include "host/tone_operator.h"
#include "host_material.h"
#include "lumocore/core.h"
#include "lumocore/render_elements.h"
#include "lumocore/render_loop.h"
#include "lumocore/renderer_channels.h"
#include "lumorender/render_object.h"
#include "material_shader.h"
#include "node_surface.h"

namespace LumoUtils {

namespace {

// One object that renders itself, with the nodes that show it.
struct RenderObjectEntry {
    LumoRenderObject* object;
    // Taken from the first node that shows the object, and handed to init together with that node.
    ObjectState state;
    std::vector<INode*> nodes;
    // Can be shorter than nodes, because a node whose newRenderInstance returns null gets no
    // entry.
    std::vector<LumoRenderInstance*> instances;
    // Stays false when init fails, and the frame and render calls then pass this object by.
    bool initialised = false;
};

// A camera's transform without its scale, so rays keep their length.
Matrix3 unscaled(const Matrix3& tm) {
    // Each axis is normalised on its own and the translation stays. Shear is kept, so axes lying
    // in one plane still do afterwards, and run() has to test for that.
    Matrix3 r = tm;
    for (int i = 0; i < 3; ++i)
        r.SetRow(i, tm.GetRow(i).Normalize());
    return r;
}

// Looks at the box from the front and above, far enough to hold all of it.
Matrix3 framingCamera(const Box3& box, float fov) {
    Point3 centre = box.IsEmpty() ? Point3() : box.Center();
    // An empty scene counts as a unit sphere at the origin. The lower bound keeps the camera off
    // the centre when the box is a single point.
    float radius = box.IsEmpty() ? 1.0f : std::max(0.5f * box.Width().Length(), 1e-3f);
    // A sphere of radius r touches the edges of the view at r / sin(fov / 2), and the last factor
    // leaves a margin. With radius 1 and fov 0.785 that is 2.61, and 2.87 with the margin.
    float distance = radius / std::sin(0.5f * fov) * 1.1f;
    // The camera looks along its negative z axis, so this axis points from the scene back to the
    // camera. The view direction is then (0, 1, -0.5), normalised, and x comes out as (1, 0, 0).
    Point3 back = Point3(0, -1, 0.5f).Normalize();
    Point3 x = CrossProd(Point3(0, 0, 1), back).Normalize();
    Point3 y = CrossProd(back, x);
    return Matrix3(x, y, back, centre + back * distance);
}

// The material and every map and material below it, each once.
void collectMtlBases(MtlBase* m, std::vector<MtlBase*>& out) {
    // The output list doubles as the record of what was visited. An entry is added before its
    // children are walked, so a shared map is listed once and a loop in the graph ends. The list
    // is passed on from node to node, which extends this to the whole scene.
    if (!m || std::find(out.begin(), out.end(), m) != out.end())
        return;
    out.push_back(m);
    for (int i = 0; i < m->NumSubTexmaps(); ++i)
        collectMtlBases(m->GetSubTexmap(i), out);
    if (auto* mtl = dynamic_cast<Mtl*>(m))
        for (int i = 0; i < mtl->NumSubMtls(); ++i)
            collectMtlBases(mtl->GetSubMtl(i), out);
}

// The core of the render in progress, for getRenderGlobalContext.
std::atomic<LumoCore*> currentCore{nullptr};

class RenderSession {
  public:
    // The job is kept by reference and must outlive the session. The core is a member, so it is
    // fully built by the time its address is published in the body.
    RenderSession(Interface* ip, const RenderJob& job) : ip_(ip), job_(job) {
        currentCore.store(&core_);
    }
    ~RenderSession() {
        // Comes before the pointer is cleared, so plug-ins can still reach the core from their end
        // calls.
        finish();
        currentCore.store(nullptr);
    }

    bool run(Framebuffer& image, std::string& error);

  private:
    bool setUpCore(std::string& error);
    bool collectScene(std::string& error);
    // The node's geometry lies within kMaxRenderCoordinate of the origin over the frame.
    bool withinRenderRange(INode* node, const Box3& atFrame);
    bool setUpElements(std::string& error);
    void beginObjects();
    void compileFrame();
    // The camera's frameBegin, and the shutter it sets.
    void placeShutter();
    void finish();

    Interface* ip_;
    const RenderJob& job_;
    TimeValue t_ = 0;
    LumoCore core_;
    MaterialShader shader_;
    RendContext rendContext_;
    RenderGlobalContext globals_;
    RenderLights lights_;
    EnvironmentMapShader environment_;
    Texmap* environmentMap_ = nullptr;
    // One entry per object that renders itself, however many nodes show it.
    std::vector<RenderObjectEntry> objects_;
    std::vector<std::unique_ptr<NodeSurface>> surfaces_;
    std::vector<LumoRenderMtl*> materials_;
    std::vector<MtlBase*> mtlBases_;  // told of the render's begin and end
    RenderElementSet elementSet_;
    std::vector<LumoRenderElementBase*> elements_;  // enabled, registered
    // Stays null when the scene has no usable camera; run() then frames the scene's box.
    INode* camera_ = nullptr;
    // The frame's camera: the camera object's own, else the core's pinhole.
    LumoCamera* lumoCamera_ = nullptr;
    std::unique_ptr<CorePinholeCamera> pinhole_;
    Box3 sceneBox_;
    // Record which end calls finish() still owes. They are lowered once those calls are made, so a
    // second finish() doesn't repeat them.
    bool begun_ = false, frameOpen_ = false;
};

bool RenderSession::setUpCore(std::string& error) {
    // A side of exactly 32768 pixels is still accepted.
    if (job_.width <= 0 || job_.height <= 0 || job_.width > 1 << 15 || job_.height > 1 << 15) {
        error = "the image size " + std::to_string(job_.width) + "x" + std::to_string(job_.height) +
                " is out of range";
        return false;
    }
    t_ = TimeValue(job_.frame) * GetTicksPerFrame();
    FrameData& frame = core_.frameData();
    frame.motionBlur = job_.motionBlur;
    // At least two samples are kept for moving geometry. A render without motion blur isn't
    // affected, since objects then report one sample by default.
    frame.geometrySamples = std::max(job_.geometrySamples, 2);
    frame.frameNumber = job_.frame;
    frame.frameTime = t_;
    // A count of zero or less means the machine's own. The standard library may report 0 when it
    // can't tell, and the clamp below raises that to 1.
    int threads = job_.threads > 0 ? job_.threads : int(std::thread::hardware_concurrency());
    frame.renderThreads = std::clamp(threads, 1, 256);
    CameraData& cam = core_.cameraData();
    // The job gives the shutter in frames relative to the rendered one. At 160 ticks per frame,
    // frame 3 with an opening of -0.25 starts at 480 - 40 = 440.
    cam.shutterOpen = t_ + double(job_.shutterOpen) * GetTicksPerFrame();
    cam.shutterClose = t_ + double(job_.shutterClose) * GetTicksPerFrame();
    core_.settings().background = job_.background;
    core_.primitiveServer().setMemoryBudget(job_.geometryMemoryBytes);
    // One shader object fills both roles, shading surfaces and supplying direct light; finish()
    // takes it out of both before the session goes.
    core_.setSurfaceShader(&shader_);
    core_.setDirectLightSource(&shader_);
    core_.settings().giSamples = job_.giSamples;
    core_.settings().giBounces = job_.giBounces;
    core_.settings().useLightSamplers = job_.lightSamplers;
    globals_.renderer = ip_->GetCurrentRenderer();
    globals_.pToneOp = GetToneOperatorInterface()->GetToneOperator();
    globals_.time = t_;
    globals_.devWidth = job_.width;
    globals_.devHeight = job_.height;
    return true;
}

bool RenderSession::collectScene(std::string& error) {
    // A camera named by the job has to exist and be a real camera at the render time, or the
    // render stops here. Without a name, the loop below takes the first camera it meets, and with
    // none at all the view is framed from the scene's box.
    if (!job_.cameraNode.empty()) {
        camera_ = ip_->GetINodeByName(job_.cameraNode.c_str());
        if (!camera_ || !dynamic_cast<GenCamera*>(camera_->EvalWorldState(t_).obj)) {
            error = "the camera \"" + job_.cameraNode + "\" is not a camera of the scene";
            return false;
        }
    }
    int nextRenderID = 0;
    for (INode* node : ip_->SceneNodes()) {
        ObjectState os = node->EvalWorldState(t_);
        if (!os.obj)
            continue;
        SClass_ID sc = os.obj->SuperClassID();
        if (sc == LIGHT_CLASS_ID) {
            lights_.add(node, t_, globals_);
            continue;
        }
        if (sc == CAMERA_CLASS_ID) {
            if (!camera_ && job_.cameraNode.empty() && dynamic_cast<GenCamera*>(os.obj))
                camera_ = node;
            continue;
        }
        if (sc != GEOMOBJECT_CLASS_ID || !node->Renderable())
            continue;
        Box3 box;
        os.obj->GetWorldBoundBox(t_, node, nullptr, box);
        if (!withinRenderRange(node, box)) {
            core_.progressLog().error(
                "Node \"%s\" is not rendered: over the frame it reaches past %g units from the "
                "origin, where rays can no longer tell its surfaces apart",
                node->GetName(), kMaxRenderCoordinate);
            continue;
        }
        // Render ids name the frame's nodes to the elements that select by node.
        node->SetRenderID(nextRenderID++);
        // Nodes turned away above never get here, so one far-off object can't push the framing
        // camera away from the rest.
        sceneBox_ += box;
        if (Mtl* m = node->GetMtl()) {
            collectMtlBases(m, mtlBases_);
            LumoRenderMtl* rm = getLumoRenderMtl(m);
            shader_.addMaterial(m, rm);
            // Materials shared by several nodes are listed once, which keeps their begin and end
            // calls from repeating.
            if (rm && std::find(materials_.begin(), materials_.end(), rm) == materials_.end())
                materials_.push_back(rm);
        }
        if (void* ro = os.obj->GetInterface(LUMO_RENDER_OBJECT_INTERFACE)) {
            auto* object = static_cast<LumoRenderObject*>(ro);
            // Nodes are grouped by object pointer: two nodes showing the same object give one
            // entry with two nodes, so it is initialised once and asked for two instances.
            auto it = std::find_if(objects_.begin(), objects_.end(),
                                   [&](const RenderObjectEntry& e) { return e.object == object; });
            if (it == objects_.end())
                objects_.push_back({object, os, {node}, {}, false});
            else
                it->nodes.push_back(node);
            continue;
        }
        // Other geometry is rendered from the host's mesh, and a node whose update fails adds no
        // surface.
        auto surface = std::make_unique<NodeSurface>(node, node->GetMtl());
        if (surface->update(t_))
            surfaces_.push_back(std::move(surface));
    }
    // Waits until the loop has seen every node, so that all lights are known.
    lights_.resolveExclusions();
    shader_.setLights(&lights_);
    environmentMap_ = EnvironmentMapShader::sceneMap(ip_);
    // The environment map belongs to no node, so it is added here to receive RenderBegin and
    // RenderEnd like the others. A null map is ignored by the collector.
    collectMtlBases(environmentMap_, mtlBases_);
    return true;
}

// Tests the box at the frame time and, with motion blur, at both ends of the shutter as well. An
// empty box passes, since it has no corner that could lie too far out.
bool RenderSession::withinRenderRange(INode* node, const Box3& atFrame) {
    auto inRange = [](const Box3& b) {
        return b.IsEmpty() || cornersWithinRenderRange(b.pmin, b.pmax);
    };
    if (!inRange(atFrame))
        return false;
    if (!job_.motionBlur)
        return true;
    // Moving geometry sweeps its box over the shutter.
    const CameraData& cam = core_.cameraData();
    for (double t : {cam.shutterOpen, cam.shutterClose}) {
        ObjectState os = node->EvalWorldState(TimeValue(t));
        Box3 box;
        if (os.obj)
            os.obj->GetWorldBoundBox(TimeValue(t), node, nullptr, box);
        if (!inRange(box))
            return false;
    }
    return true;
}

bool RenderSession::setUpElements(std::string& error) {
    FrameData& frame = core_.frameData();
    elementSet_.reserveFrameChannels(frame);
    std::vector<const RendererChannelInfo*> asked;
    for (const std::string& key : job_.channels) {
        const RendererChannelInfo* info = findRendererChannel(key);
        // An unknown key ends the render before any element has begun, and the message names the
        // key.
        if (!info) {
            error = "the renderer has no channel \"" + key + "\"";
            return false;
        }
        // A channel asked for twice is still one channel.
        if (std::find(asked.begin(), asked.end(), info) == asked.end()) {
            // Compares the entries found and not the keys, so two keys that lead to the same entry
            // also count once.
            asked.push_back(info);
            elementSet_.addRendererChannel(*info);
        }
    }
    int lightChannels = 0;
    if (job_.lightLayers)
        for (int i = 0; i < lights_.count(); ++i) {
            LumoRenderLight* light = lights_.light(i);
            // Lights without a node have no name for a layer, and a negative channel count keeps a
            // light out as well.
            if (!lights_.node(i) || light->getRenderChannelsCount() < 0)
                continue;
            const std::string name = lightLayerName(lights_.node(i)->GetName());
            // The set returns the index of the new channel, and the light is given that index so
            // it knows where to write.
            light->addRenderChannel(elementSet_.addRendererChannel(lightChannelInfo(name.c_str())),
                                    0);
            ++lightChannels;
        }
    for (ReferenceTarget* target : job_.elements) {
        auto* element = target ? static_cast<LumoRenderElementBase*>(
                                     target->GetInterface(kRenderElementInterfaceID))
                               : nullptr;
        // Elements passed over here are not added to elements_, so they get no frame calls and no
        // renderEnd either.
        if (!element || !element->isEnabled())
            continue;
        element->registerChannel(elementSet_);
        element->renderBegin();
        elements_.push_back(element);
    }
    // The set turns channel values into pixels, so renderer channels need it without elements.
    if (!elements_.empty() || !asked.empty() || lightChannels > 0) {
        // Comes after the last registration, since the channels must be complete when they are
        // handed to the frame. The thread count has been fixed by setUpCore.
        elementSet_.publish(frame, frame.renderThreads);
        frame.elements = &elementSet_;
    }
    return true;
}

void RenderSession::beginObjects() {
    // Raised before the first begin call, so that finish() sends the end calls from here on.
    begun_ = true;
    lumoCamera_->renderBegin(&core_);
    for (MtlBase* m : mtlBases_)
        m->RenderBegin(t_);
    for (RenderObjectEntry& e : objects_) {
        // Runs for each object before any of them gets renderBegin. A failure costs only this
        // object, and the render goes on with a warning.
        e.initialised = e.object->init(e.state, e.nodes.front(), &core_) != 0;
        if (!e.initialised) {
            core_.progressLog().warning("A render object of node \"%s\" failed to initialise",
                                        e.nodes.front()->GetName());
            continue;
        }
        for (INode* node : e.nodes)
            if (LumoRenderInstance* inst =
                    e.object->newRenderInstance(node, &core_, node->GetRenderID()))
                e.instances.push_back(inst);
    }
    // Has to come before the channels are announced below, because a material may empty its
    // channel list in renderBegin.
    for (LumoRenderMtl* m : materials_)
        m->renderBegin(t_, &core_);
    // Every material learns which of the frame's channels show subsurface light, so that a
    // material with a scattered term of its own can write it there too.
    const std::vector<RenderChannel*>& channels = core_.frameData().channels;
    for (LumoRenderMtl* m : materials_)
        for (int i = 0; i < int(channels.size()); ++i)
            if (channels[std::size_t(i)] &&
                channels[std::size_t(i)]->getAlias() == kSubsurfaceChannelAlias)
                m->addRenderChannel(i);
    // A separate pass, so all objects are initialised and all instances exist before the first one
    // begins.
    for (RenderObjectEntry& e : objects_) {
        if (!e.initialised)
            continue;
        e.object->renderBegin(t_, &core_);
        for (LumoRenderInstance* inst : e.instances)
            inst->renderBegin(t_, &core_);
    }
}

// The order matters: the camera settles the shutter before elements, materials or geometry can
// read it, and each instance knows its transforms before it builds geometry. The scene is compiled
// last, when all primitives are in the core.
void RenderSession::compileFrame() {
    BroadcastNotification(NOTIFY_PRE_RENDERFRAME);
    core_.beginFrame();
    // From here on finish() has to close the frame, including the host's post-frame notification.
    frameOpen_ = true;
    lights_.update(t_, rendContext_, globals_);
    placeShutter();
    for (LumoRenderElementBase* e : elements_)
        e->frameBegin(&core_.frameData());
    for (LumoRenderMtl* m : materials_)
        m->frameBegin(t_, &core_);
    environment_.begin(environmentMap_, t_);
    core_.setEnvironment(environmentMap_ ? &environment_ : nullptr);
    for (RenderObjectEntry& e : objects_) {
        if (!e.initialised)
            continue;
        e.object->frameBegin(t_, &core_);
        for (LumoRenderInstance* inst : e.instances) {
            inst->frameBegin(t_, &core_);
            Mtl* mtl = inst->node ? inst->node->GetMtl() : nullptr;
            // Names the node that the primitives created in compileGeometry belong to, together
            // with its material's id, or 0 without a material. It is reset after the call so that
            // later geometry isn't credited to this node.
            core_.setRegisteringNode(&inst->nodeInfo, mtl ? int(mtl->GetGBufID()) : 0);
            // The core's count runs over the whole frame, so the difference is this instance's
            // share: 7 before and 10 after reports 3.
            int far = core_.farPrimitives();
            if (job_.setupProgress)
                core_.setSetupProgress(job_.setupProgress(inst->node ? inst->node->GetName() : ""));
            inst->compileGeometry(&core_);
            core_.setSetupProgress(nullptr);
            core_.setRegisteringNode(nullptr, 0);
            if (core_.farPrimitives() > far)
                core_.progressLog().error(
                    "Node \"%s\": %d of its primitives are not rendered: over the frame they "
                    "reach past %g units from the origin, where rays can no longer tell surfaces "
                    "apart",
                    inst->node ? inst->node->GetName() : "", core_.farPrimitives() - far,
                    kMaxRenderCoordinate);
        }
    }
    for (auto& s : surfaces_)
        core_.addTriangleMesh(s->worldMesh(t_));
    core_.compileScene();
}

void RenderSession::placeShutter() {
    // The camera sees the renderer's shutter and may move it before any geometry reads it.
    CameraData& cam = core_.cameraData();
    SequenceSettings& seq = core_.sequenceSettings();
    double tpf = GetTicksPerFrame();
    // The length is in frames, while the centre is in ticks from the frame time. At 160 ticks per
    // frame and time 480, a shutter from 440 to 520 gives length 0.5 and centre 0.
    float length = float((cam.shutterClose - cam.shutterOpen) / tpf);
    double centre = 0.5 * (cam.shutterOpen + cam.shutterClose) - t_;
    seq.shutterLength = length;
    seq.shutterCentre = centre;
    lumoCamera_->frameBegin(&core_);
    // If the camera changed neither value, the times stay as they were and don't pick up rounding
    // from the conversion to float and back.
    if (seq.shutterLength == length && seq.shutterCentre == centre)
        return;
    // Turns the camera's answer back into ticks. With length 0.5 and the centre moved to 40 at
    // time 480, half is 40 and the shutter runs from 480 to 560.
    double half = 0.5 * double(seq.shutterLength) * tpf;
    cam.shutterOpen = t_ + seq.shutterCentre - half;
    cam.shutterClose = t_ + seq.shutterCentre + half;
}

// Closes the frame first and then the render, each only if it was opened. It works after a run
// that stopped at any stage, and a second call sends no end call again.
void RenderSession::finish() {
    if (frameOpen_) {
        // The core lets go of expanded geometry before its owners free it.
        core_.endFrame();
        lumoCamera_->frameEnd(&core_);
        for (RenderObjectEntry& e : objects_) {
            if (!e.initialised)
                continue;
            for (LumoRenderInstance* inst : e.instances)
                inst->frameEnd(&core_);
            e.object->frameEnd(&core_);
        }
        for (LumoRenderMtl* m : materials_)
            m->frameEnd(&core_);
        for (LumoRenderElementBase* e : elements_)
            e->frameEnd(&core_.frameData());
        frameOpen_ = false;
        BroadcastNotification(NOTIFY_POST_RENDERFRAME);
    }
    if (begun_) {
        // Done before the objects and materials get renderEnd.
        core_.deleteIrradianceMaps();
        for (RenderObjectEntry& e : objects_) {
            if (!e.initialised)
                continue;
            for (LumoRenderInstance* inst : e.instances)
                inst->renderEnd(&core_);
            e.object->renderEnd(&core_);
        }
        for (LumoRenderMtl* m : materials_)
            m->renderEnd(&core_);
        // A loop of its own, so no instance is deleted before every object has had its renderEnd.
        // Each goes back to the object that made it, which knows how to free it. Objects that
        // failed to initialise have no instances to return.
        for (RenderObjectEntry& e : objects_) {
            for (LumoRenderInstance* inst : e.instances)
                e.object->deleteRenderInstance(inst);
            e.instances.clear();
        }
        for (MtlBase* m : mtlBases_)
            m->RenderEnd(t_);
        lumoCamera_->renderEnd(&core_);
        begun_ = false;
        forgetHostMaterials();
    }
    // Stands outside the begun_ test because elements begin in setUpElements, before that flag is
    // raised. Clearing the list keeps a second call from ending them twice.
    for (LumoRenderElementBase* e : elements_)
        e->renderEnd();
    elements_.clear();
    core_.frameData().elements = nullptr;
    // The shader, lights and environment are members of the session, so the core's pointers to
    // them are dropped while they still exist.
    core_.setSurfaceShader(nullptr);
    core_.setDirectLightSource(nullptr);
    shader_.setLights(nullptr);
    lights_.clear();
    core_.setEnvironment(nullptr);
}

// Any early return leaves the winding up to the destructor. The image is replaced only once the
// set-up is done, so a render refused before then leaves the caller's image as it was.
bool RenderSession::run(Framebuffer& image, std::string& error) {
    if (!setUpCore(error) || !collectScene(error))
        return false;
    // Instances read the camera at frameBegin, so it is placed first.
    Matrix3 camTM;
    // 45 degrees in radians, used when the scene offers no camera.
    float fov = 0.785398f;
    if (camera_) {
        camTM = unscaled(camera_->GetNodeTM(t_));
        fov = static_cast<GenCamera*>(camera_->EvalWorldState(t_).obj)->GetFOV(t_);
        // A scale of zero on an axis, or axes in one plane, leave no view to render: every
        // ray would be NaN and the image black.
        float volume = DotProd(CrossProd(camTM.GetRow(0), camTM.GetRow(1)), camTM.GetRow(2));
        // The rows have unit length, so the volume is 1 or -1 for square axes and near 0 for axes
        // in one plane. Mirrored cameras pass through the absolute value, and the negated
        // comparison also catches NaN.
        if (!(std::abs(volume) > 0.5f) || !std::isfinite(camTM.GetTrans().x) ||
            !std::isfinite(camTM.GetTrans().y) || !std::isfinite(camTM.GetTrans().z)) {
            error = "the camera \"" + std::string(camera_->GetName()) +
                    "\" has a degenerate transform (a scale of zero on an axis)";
            return false;
        }
        // Written as a negation so that a NaN angle is refused too.
        if (!(fov > 0 && fov < 3.14159f)) {
            error = "the camera \"" + std::string(camera_->GetName()) +
                    "\" has a field of view outside (0, 180) degrees";
            return false;
        }
    } else {
        camTM = framingCamera(sceneBox_, fov);
    }
    CameraData& cam = core_.cameraData();
    cam.worldToCamera = Inverse(camTM);
    cam.position = camTM.GetTrans();
    cam.cameraToWorld = camTM;
    for (int a = 0; a < 3; ++a)
        cam.translation[a] = camTM.GetTrans()[a];
    cam.imageWidth = job_.width;
    cam.imageHeight = job_.height;
    cam.pixelAspect = 1;
    cam.fov = fov;
    // Built even when the camera object brings its own LumoCamera, which then takes its place
    // below.
    pinhole_ = std::make_unique<CorePinholeCamera>(camTM, fov, job_.width, job_.height);
    lumoCamera_ = pinhole_.get();
    if (camera_)
        if (void* c = camera_->EvalWorldState(t_).obj->GetInterface(kLumoCameraInterfaceID))
            lumoCamera_ = static_cast<LumoCamera*>(c);

    if (!setUpElements(error))
        return false;
    // Needs the camera chosen and the elements registered, because it calls the one and announces
    // the channels of the other.
    beginObjects();
    compileFrame();
    // The number of channels is settled by now, so the image gets a layer for each.
    image = Framebuffer(job_.width, job_.height, int(core_.frameData().channels.size()));
    RenderOptions options;
    options.samplesPerPixel = job_.samplesPerPixel;
    options.progress = job_.progress;
    // The prepasses choose their own image sizes, so each gets a pinhole camera with the same view
    // and its own width and height.
    bool ok = runIrradiancePrepasses(
        core_, [&](int w, int h) { return std::make_unique<CorePinholeCamera>(camTM, fov, w, h); },
        job_.width, job_.height, options);
    // The frame is rendered even if a prepass failed; the result is combined afterwards, so that
    // failure is still reported.
    ok = renderFrame(core_, *lumoCamera_, image, options) && ok;
    if (!ok)
        error = "the frame could not be rendered";
    else if (job_.channelLayers)
        *job_.channelLayers = frameLayers(core_.frameData(), image);
    // Called before the log is read, so messages from the end calls are counted as well.
    finish();
    if (job_.unreadableFiles) {
        // Textures and lists log their own code, light maps and profiles the renderer's
        // user-file code; both mean a file the render went on without.
        *job_.unreadableFiles = 0;
        // Each line adds 0 or 1. The user-file code counts from a warning upwards, the other code
        // at any level.
        for (const LogLine& line : core_.progressLog().lines())
            *job_.unreadableFiles +=
                line.code == kLogUnreadableFile ||
                (line.code == kLogUserFileCode && line.level >= LogLevel::Warning);
    }
    return ok;
}

}  // namespace

bool LumoRenderer::render(Interface* ip, const RenderJob& job, Framebuffer& image,
                          std::string& error) {
    // Returns before the first notification, so plug-ins don't hear of a render that never starts.
    if (!ip) {
        error = "no scene to render";
        return false;
    }
    // Plug-ins add their render-time nodes here and take them away after.
    TimeValue renderTime = TimeValue(job.frame) * GetTicksPerFrame();
    BroadcastNotification(NOTIFY_PRE_RENDER, &renderTime);
    bool ok;
    {
        // The inner scope ends the session before the post-render notification, so the end calls
        // are over and the global core is cleared when plug-ins take their nodes away.
        RenderSession session(ip, job);
        ok = session.run(image, error);
    }
    BroadcastNotification(NOTIFY_POST_RENDER, &renderTime);
    return ok;
}

// Null unless a render is in progress, so callers must check the result.
LumoCore* getRenderGlobalContext() {
    return currentCore.load();
}

ClassDesc2* GetLumoRendererDesc() {
    // Created on the first call and kept until the program ends, so the directory can hold on to
    // the pointer.
    static host::BuiltinClassDesc desc("Lumo", RENDERER_CLASS_ID, LUMO_RENDERER_CLASS_ID, "Lumo",
                                       []() -> Animatable* { return new LumoRenderer; });
    return &desc;
}

void registerLumoRenderer() {
    host::ClassDirectory& dir = host::ClassDirectory::instance();
    // The lookup makes repeated calls harmless: the class is added only if no entry has both ids.
    if (!dir.find(RENDERER_CLASS_ID, LUMO_RENDERER_CLASS_ID))
        dir.add(GetLumoRendererDesc());
}

}  // namespace LumoUtils
