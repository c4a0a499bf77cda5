// The order in which a render drives an object that renders itself.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "host/notify.h"
#include "host/primitives.h"
#include "host/stdmat.h"
#include "lumocore/context.h"
#include "lumocore/core.h"
#include "lumocore/render_elements.h"
#include "lumocore/shade_facets.h"
#include "lumorender/render_mtl.h"
#include "lumorender/render_object.h"
#include "lumorender/renderer.h"

namespace LumoUtils {
namespace {

// One log shared by the fakes, the notification callback and the noted map. It has no lock, so
// only calls made outside the shading threads may append to it; counts taken during shading use
// atomics instead.
std::vector<std::string> calls;

// Each override runs the base class first and logs afterwards, so the recorded order is the order
// in which the renderer made the calls, with the base state already up to date.
class FakeInstance : public LumoRenderInstance {
  public:
    explicit FakeInstance(bool moving) : moving_(moving) {}
    bool isMoving() const override { return moving_; }
    int init(LumoRenderObject* o, INode* n, LumoCore* c, int id) override {
        // The base init stores the node, and log() reads its name, so this has to come first.
        LumoRenderInstance::init(o, n, c, id);
        log("instance.init");
        return 1;
    }
    void renderBegin(TimeValue t, LumoCore* c) override {
        LumoRenderInstance::renderBegin(t, c);
        log("instance.renderBegin");
    }
    void frameBegin(TimeValue t, LumoCore* c) override {
        LumoRenderInstance::frameBegin(t, c);
        log("instance.frameBegin");
    }
    int compileGeometry(LumoCore* c) override {
        // Asks through the base class, so the logged number combines the object's sample count
        // with the minimum for moving instances.
        log("instance.compileGeometry samples=" + std::to_string(getNumGeometrySamples(c)));
        return 0;
    }
    void frameEnd(LumoCore* c) override {
        LumoRenderInstance::frameEnd(c);
        log("instance.frameEnd");
    }
    void renderEnd(LumoCore* c) override {
        LumoRenderInstance::renderEnd(c);
        log("instance.renderEnd");
    }

  private:
    void log(const std::string& what) {
        calls.push_back(what + " " + node->GetName() + (moving_ ? " moving" : " static"));
    }
    bool moving_;
};

// A scene object and a render object in one, so the renderer meets it while walking the nodes and
// then finds its second role through GetInterface.
class FakeObject : public GeomObject, public LumoRenderObject {
  public:
    ObjectState Eval(TimeValue) override { return ObjectState(this); }
    void* GetInterface(ULONG id) override {
        // The renderer casts the returned void pointer straight back to LumoRenderObject. With two
        // base classes the addresses can differ, so the cast to that base has to happen here,
        // before the type is lost.
        return id == LUMO_RENDER_OBJECT_INTERFACE ? static_cast<LumoRenderObject*>(this)
                                                  : GeomObject::GetInterface(id);
    }
    int init(const ObjectState& os, INode* node, LumoCore* core) override {
        LumoRenderObject::init(os, node, core);
        calls.push_back("object.init");
        return 1;
    }
    void renderBegin(TimeValue t, LumoCore* c) override {
        LumoRenderObject::renderBegin(t, c);
        calls.push_back("object.renderBegin");
    }
    void frameBegin(TimeValue t, LumoCore* c) override {
        LumoRenderObject::frameBegin(t, c);
        calls.push_back("object.frameBegin");
    }
    void frameEnd(LumoCore* c) override {
        LumoRenderObject::frameEnd(c);
        calls.push_back("object.frameEnd");
    }
    void renderEnd(LumoCore* c) override {
        LumoRenderObject::renderEnd(c);
        calls.push_back("object.renderEnd");
    }
    LumoRenderInstance* newRenderInstance(INode* node, LumoCore* core, int id) override {
        calls.push_back(std::string("object.newRenderInstance ") + node->GetName());
        // The instance counts as moving exactly when the render has motion blur, which ties the
        // logged suffix to the job's setting.
        auto* inst = new FakeInstance(core->isMotionBlur());
        // The renderer doesn't call init on instances; it takes what is returned here, so the
        // instance must be ready by then.
        inst->init(this, node, core, id);
        return inst;
    }
    void deleteRenderInstance(LumoRenderInstance* inst) override {
        // Logged before the deletion because the name is read through the instance.
        calls.push_back(std::string("object.deleteRenderInstance ") + inst->node->GetName());
        LumoRenderObject::deleteRenderInstance(inst);
    }
};

// The first argument is the text given at registration, and callParam, when present, points to the
// render time. A render of frame 0 therefore logs "PRE_RENDER t=0".
void logNotification(void* what, NotifyInfo* info) {
    std::string line = static_cast<const char*>(what);
    if (info && info->callParam)
        line += " t=" + std::to_string(*static_cast<TimeValue*>(info->callParam));
    calls.push_back(line);
}

// Renders a small image of two nodes, "a" and "b", that share one object, and returns a copy of
// the log. The shared object is what shows that object calls come once while instance calls come
// once per node.
std::vector<std::string> renderTwoNodes(bool motionBlur, int geometrySamples = 2, int frame = 0) {
    calls.clear();
    Interface ip;
    auto* object = new FakeObject;
    INode* a = ip.CreateObjectNode(object);
    a->SetName("a");
    INode* b = ip.CreateObjectNode(object);
    b->SetName("b");
    // The callbacks are removed with the same pointers they were registered with; left in place,
    // they would add lines to the logs of later renders.
    static char pre[] = "PRE_RENDER", post[] = "POST_RENDER";
    RegisterNotification(logNotification, pre, NOTIFY_PRE_RENDER);
    RegisterNotification(logNotification, post, NOTIFY_POST_RENDER);
    RenderJob job;
    job.width = job.height = 4;
    job.samplesPerPixel = 1;
    job.threads = 2;
    job.motionBlur = motionBlur;
    job.geometrySamples = geometrySamples;
    job.frame = frame;
    Framebuffer image(1, 1);
    std::string error;
    LumoRenderer renderer;
    EXPECT_TRUE(renderer.render(&ip, job, image, error)) << error;
    UnRegisterNotification(logNotification, pre, NOTIFY_PRE_RENDER);
    UnRegisterNotification(logNotification, post, NOTIFY_POST_RENDER);
    // The image went in as 1 by 1, so a width of 4 shows that the render replaced it with one of
    // the job's size.
    EXPECT_EQ(image.width(), 4);
    return calls;
}

// Compares the whole log, so an extra, missing or swapped call fails. All instances exist before
// the first renderBegin, each instance is compiled right after its own frameBegin, and instances
// end before their object does. Deletion waits until every renderEnd is done.
TEST(RenderProtocol, DrivesAnObjectAndItsInstancesInOrder) {
    for (bool mb : {false, true}) {
        std::string kind = mb ? " moving" : " static";
        // The default of two geometry samples shows up only with motion blur; the static run asks
        // for one.
        std::string samples = mb ? "samples=2" : "samples=1";
        std::vector<std::string> expected = {
            "PRE_RENDER t=0",
            "object.init",
            "object.newRenderInstance a",
            "instance.init a" + kind,
            "object.newRenderInstance b",
            "instance.init b" + kind,
            "object.renderBegin",
            "instance.renderBegin a" + kind,
            "instance.renderBegin b" + kind,
            "object.frameBegin",
            "instance.frameBegin a" + kind,
            "instance.compileGeometry " + samples + " a" + kind,
            "instance.frameBegin b" + kind,
            "instance.compileGeometry " + samples + " b" + kind,
            "instance.frameEnd a" + kind,
            "instance.frameEnd b" + kind,
            "object.frameEnd",
            "instance.renderEnd a" + kind,
            "instance.renderEnd b" + kind,
            "object.renderEnd",
            "object.deleteRenderInstance a",
            "object.deleteRenderInstance b",
            "POST_RENDER t=0",
        };
        EXPECT_EQ(renderTwoNodes(mb), expected) << (mb ? "with motion blur" : "without");
    }
}

TEST(RenderProtocol, TellsTheRenderTimeAndTheFramesGeometrySampleCount) {
    // The host's codes: 20 before the render, 21 after.
    EXPECT_EQ(NOTIFY_PRE_RENDER, 20);
    EXPECT_EQ(NOTIFY_POST_RENDER, 21);
    std::vector<std::string> log = renderTwoNodes(true, 5, 3);
    // Frame 3 at 160 ticks per frame is time 480. The notifications must also be the outermost
    // entries of the log.
    EXPECT_EQ(log.front(), "PRE_RENDER t=480");
    EXPECT_EQ(log.back(), "POST_RENDER t=480");
    EXPECT_NE(std::find(log.begin(), log.end(), "instance.compileGeometry samples=5 a moving"),
              log.end());
    // Without motion blur the setting is not used.
    log = renderTwoNodes(false, 5);
    EXPECT_NE(std::find(log.begin(), log.end(), "instance.compileGeometry samples=1 a static"),
              log.end());
}

// The name is looked up while the scene is collected, so the render stops before any begin call
// and the message carries the name that was not found.
TEST(RenderProtocol, RefusesACameraThatIsNotInTheScene) {
    Interface ip;
    RenderJob job;
    job.width = job.height = 2;
    job.cameraNode = "nowhere";
    Framebuffer image(1, 1);
    std::string error;
    LumoRenderer renderer;
    EXPECT_FALSE(renderer.render(&ip, job, image, error));
    EXPECT_NE(error.find("nowhere"), std::string::npos);
}

// Registering again must leave the directory as it was, because a second entry would offer the
// same renderer twice.
TEST(RenderProtocol, RegistersTheRendererClassOnce) {
    registerLumoRenderer();
    registerLumoRenderer();
    int n = 0;
    // Each comparison adds 0 or 1, so n ends as the number of entries that match both ids.
    for (ClassDesc* cd : host::ClassDirectory::instance().all())
        n += cd->SuperClassID() == RENDERER_CLASS_ID && cd->ClassID() == LUMO_RENDERER_CLASS_ID;
    EXPECT_EQ(n, 1);
    ClassDesc* cd =
        host::ClassDirectory::instance().find(RENDERER_CLASS_ID, LUMO_RENDERER_CLASS_ID);
    ASSERT_NE(cd, nullptr);
    EXPECT_STREQ(cd->ClassName(), "Lumo");
    Animatable* r = cd->Create();
    // Comparing with the written-out id instead of the constant makes a changed constant fail
    // here.
    EXPECT_EQ(r->ClassID(), Class_ID(0x73bab286, 0x77f8fd0c));
    r->DeleteThis();
}

// A map that notes when it is told of the render's begin and end, and its evaluations.
class NotedMap : public Texmap {
  public:
    RefResult NotifyRefChanged(Interval, ReferenceTarget*, PartID&, RefMessage) override {
        return REF_SUCCEED;
    }
    int RenderBegin(TimeValue, ULONG) override {
        // The count so far goes into the log line, so a map evaluated before its RenderBegin would
        // show a number other than 0.
        calls.push_back("map.RenderBegin evaluated=" + std::to_string(evaluations));
        return 1;
    }
    int RenderEnd(TimeValue) override {
        calls.push_back("map.RenderEnd");
        return 1;
    }
    // Runs during shading, so it touches only the atomic counters. Each counter goes up by at most
    // one per evaluation, which lets the test compare them with the number of evaluations.
    AColor EvalColor(ShadeContext& sc) override {
        ++evaluations;
        if (sc.ClassID() == LUMO_CONTEXT_CLASS_ID) {
            auto& ctx = static_cast<LumoContext&>(sc);
            RenderShadeable* s = ctx.shadeable;
            auto* object = s ? s->getInterface(kObjectShadeInstanceID) : nullptr;
            auto* mapping = s ? s->getInterface(kPointMappingID) : nullptr;
            if (object && mapping) {
                Point3 p = ctx.P();
                Point3 o = static_cast<ObjectShadeInstance*>(object)->renderToObjectPoint(ctx, p);
                Point3 m = static_cast<PointMapping*>(mapping)->mapPoint(ctx, p);
                // Counts a hit only when both facets agree: the object-space point has to match
                // the point taken through worldToObject, and the mapped point has to match that
                // object-space point, each within 1e-4.
                facets += Length(o - p * ctx.worldToObject) < 1e-4f && Length(m - o) < 1e-4f;
            }
            // Both screen derivatives must be non-zero for the hit to count as having a footprint.
            footprints += ctx.dPdx.Length() > 0 && ctx.dPdy.Length() > 0;
        }
        return AColor(1, 1, 1, 1);
    }
    std::atomic<int> evaluations = 0, facets = 0, footprints = 0;
};

// The map hangs below two materials on two nodes, so telling it once per material would log two
// begins. The exact comparison of the log rules that out.
TEST(RenderProtocol, TellsEveryMaterialAndMapOnceOfTheRendersBeginAndEnd) {
    calls.clear();
    Interface ip;
    auto* map = new NotedMap;
    for (int i = 0; i < 2; ++i) {  // two materials share the map
        auto* mtl = static_cast<Mtl*>(GetStdMatDesc()->Create());
        mtl->SetSubTexmap(0, map);
        INode* node = ip.CreateObjectNode(static_cast<Object*>(GetBoxDesc()->Create()));
        node->SetMtl(mtl);
    }
    RenderJob job;
    job.width = job.height = 4;
    job.samplesPerPixel = 1;
    job.threads = 1;
    Framebuffer image(1, 1);
    std::string error;
    LumoRenderer renderer;
    ASSERT_TRUE(renderer.render(&ip, job, image, error)) << error;
    EXPECT_EQ(calls, (std::vector<std::string>{"map.RenderBegin evaluated=0", "map.RenderEnd"}));
    EXPECT_GT(map->evaluations, 0) << "between the two";
    // Equality means that no evaluation lacked a facet; a count above zero alone would let some
    // hits through without one.
    EXPECT_EQ(map->facets, map->evaluations) << "host-mesh hits answer both facets";
    EXPECT_EQ(map->footprints, map->evaluations) << "camera hits carry their footprint";
    ip.ResetScene();
}

// A channel of a given alias whose values nobody reads.
class AliasChannel : public RegionChannelCallback {
  public:
    explicit AliasChannel(int alias) : alias_(alias) {}
    PluginInterface* getInterface(int) override { return nullptr; }
    // The value callbacks do nothing, since this channel matters only for being registered and for
    // the alias it reports.
    void clearValue(void*) override {}
    void addValue(void*, const void*) override {}
    void accumulateValue(void*, const void*, const Color*, void*, int) override {}
    void scaleValue(void*, const Color*, int) override {}
    void colorMapValue(float*, void*, ColorMapper*, void*, double, void*) override {}
    void fetchValue(void*, void*, float*, PixelAccumulator*, PixelSource*, void*, int) override {}
    int getDataType() override { return 2; }
    int getAlias() override { return alias_; }
    const char* getChannelName() override { return "alias"; }

  private:
    int alias_;
};

// An element whose channels carry the given aliases.
class AliasElement : public ReferenceTarget, public LumoRenderElementBase {
  public:
    // The element owns its channels and the set receives plain pointers to them, so the element
    // has to outlive the render.
    explicit AliasElement(std::vector<int> aliases) {
        for (int a : aliases)
            channels_.push_back(std::make_unique<AliasChannel>(a));
    }
    SClass_ID SuperClassID() override { return RENDER_ELEMENT_CLASS_ID; }
    void* GetInterface(ULONG id) override {
        return id == kRenderElementInterfaceID ? static_cast<LumoRenderElementBase*>(this)
                                               : ReferenceTarget::GetInterface(id);
    }
    // Channels are appended in the order of the aliases given, so a later alias gets a higher
    // index.
    void registerChannel(RenderElementSet& set) override {
        for (auto& c : channels_)
            set.channels.append(c.get());
    }
    int isEnabled() override { return 1; }
    void renderBegin() override {}
    void renderEnd() override {}
    void frameBegin(const FrameData*) override {}
    void frameEnd(const FrameData*) override {}
    void setPassFlag() override {}
    void clearPassFlag() override {}

  private:
    std::vector<std::unique_ptr<AliasChannel>> channels_;
};

// Records the channels it is told of, and the frame's channel count when it is told.
class ChannelNotedMtl : public Mtl, public LumoRenderMtl {
  public:
    void* GetInterface(ULONG id) override {
        return id == LUMO_RENDER_MTL_INTERFACE ? static_cast<LumoRenderMtl*>(this)
                                               : Mtl::GetInterface(id);
    }
    // Keeps the core because addRenderChannel reads the channel list through it; renderBegin must
    // therefore come before the first channel is announced. The list is emptied here, so channels
    // announced earlier would be lost.
    void renderBegin(TimeValue, LumoCore* c) override {
        core = c;
        channels.clear();
    }
    void renderEnd(LumoCore*) override {}
    // Takes a copy at the start of the frame, so a channel announced later would make the two
    // lists differ.
    void frameBegin(TimeValue, LumoCore*) override { channelsAtFrame = channels; }
    BSDFSampler* newBSDF(LumoContext&, bool) override { return nullptr; }
    void deleteBSDF(LumoContext&, BSDFSampler*) override {}
    void addRenderChannel(int index) override {
        channels.push_back(index);
        // The index counts into the frame's own channel list, so looking up its alias shows
        // whether the right channel was announced.
        aliases.push_back(core->frameData().channels[std::size_t(index)]->getAlias());
    }
    LumoCore* core = nullptr;
    std::vector<int> channels, channelsAtFrame, aliases;
};

// Two elements register three channels, two of them with the subsurface alias. Both materials must
// hear of those two, in rising order, before their frameBegin.
TEST(RenderProtocol, TellsEveryMaterialTheSubsurfaceChannelsBeforeTheFrame) {
    Interface ip;
    auto* a = new ChannelNotedMtl;
    auto* b = new ChannelNotedMtl;
    for (Mtl* m : {static_cast<Mtl*>(a), static_cast<Mtl*>(b)}) {
        INode* node = ip.CreateObjectNode(static_cast<Object*>(GetBoxDesc()->Create()));
        node->SetMtl(m);
    }
    AliasElement first({kElementChannelAlias, kSubsurfaceChannelAlias});
    AliasElement second({kSubsurfaceChannelAlias});
    RenderJob job;
    job.width = job.height = 2;
    job.samplesPerPixel = 1;
    job.threads = 1;
    job.elements = {&first, &second};
    Framebuffer image(1, 1);
    std::string error;
    LumoRenderer renderer;
    ASSERT_TRUE(renderer.render(&ip, job, image, error)) << error;
    for (ChannelNotedMtl* m : {a, b}) {
        // The channel with the other alias is left out, so exactly two entries remain.
        EXPECT_EQ(m->aliases, (std::vector<int>{kSubsurfaceChannelAlias, kSubsurfaceChannelAlias}));
        EXPECT_EQ(m->channelsAtFrame, m->channels);
        ASSERT_EQ(m->channels.size(), 2u);
        // Only the order is checked, as the indices themselves depend on the channels the frame
        // holds before the elements add theirs.
        EXPECT_LT(m->channels[0], m->channels[1]);
    }
    ip.ResetScene();
}

// An environment that shows each ray's direction, brighter for rays that see a sharp source.
class DirectionMap : public Texmap {
  public:
    RefResult NotifyRefChanged(Interval, ReferenceTarget*, PartID&, RefMessage) override {
        return REF_SUCCEED;
    }
    void Update(TimeValue t, Interval&) override {
        updates.push_back(t);
        // Reads the core through the global accessor, as a map has no other way to it here; -1
        // records that no render was in progress.
        LumoCore* core = getRenderGlobalContext();
        threadsAtUpdate = core ? core->getNumThreads() : -1;
    }
    AColor EvalColor(ShadeContext& sc) override {
        // Another kind of context gives magenta, whose red of 1 would fail the check on the middle
        // pixel.
        if (sc.ClassID() != LUMO_CONTEXT_CLASS_ID)
            return AColor(1, 0, 1);
        auto& ctx = static_cast<LumoContext&>(sc);
        sharp += ctx.raySharpness == kCameraRaySharpness;
        // The direction is turned into world space first, so the colour doesn't depend on the
        // camera's axes. Absolute values keep it from going negative, which also drops the sign.
        Point3 v = ctx.VectorTo(ctx.V(), REF_WORLD).Normalize();
        return AColor(std::abs(v.x), std::abs(v.y), std::abs(v.z));
    }
    std::vector<TimeValue> updates;
    int threadsAtUpdate = 0;
    std::atomic<int> sharp = 0;
};

// Renders the same scene twice, first with the map assigned but switched off and then switched on,
// so the difference comes from the switch alone.
TEST(RenderProtocol, RaysLeavingTheSceneSeeTheEnvironmentMapWhileItIsInUse) {
    EXPECT_EQ(getRenderGlobalContext(), nullptr) << "no render in progress";
    Interface ip;
    auto* map = new DirectionMap;
    ip.SetEnvironmentMap(map);
    RenderJob job;
    job.width = job.height = 3;
    job.samplesPerPixel = 1;
    job.threads = 3;
    job.frame = 2;
    job.background = Color(0.5f, 0.25f, 0.125f);
    Framebuffer image(1, 1);
    std::string error;
    LumoRenderer renderer;
    ASSERT_TRUE(renderer.render(&ip, job, image, error)) << error;
    EXPECT_TRUE(map->updates.empty()) << "the slot's switch is off";
    // With the map out of use, a ray that hits nothing must return the job's background exactly.
    EXPECT_EQ(Color(image.pixel(1, 1)), job.background);

    ip.SetUseEnvironmentMap(TRUE);
    ASSERT_TRUE(renderer.render(&ip, job, image, error)) << error;
    // The first render added no entry, so a single one at frame 2 means one update for the whole
    // render.
    EXPECT_EQ(map->updates, std::vector<TimeValue>{2 * GetTicksPerFrame()});
    EXPECT_EQ(map->threadsAtUpdate, 3);
    // Three by three pixels with one sample each make 9 camera rays.
    EXPECT_EQ(map->sharp, 9) << "every pixel's camera ray, and nothing else";
    // The empty scene is framed from the front and above: the middle pixel looks along the
    // camera's axis, (0, 1, -0.5) normalised.
    AColor middle = image.pixel(1, 1);
    // The vector (0, 1, -0.5) has length 1.118, which gives 0.894 and 0.447. The map's absolute
    // value turns the downward component positive.
    EXPECT_NEAR(middle.r, 0, 1e-3f);
    EXPECT_NEAR(middle.g, 0.894f, 2e-3f);
    EXPECT_NEAR(middle.b, 0.447f, 2e-3f);
    // The accessor is empty again once render has returned.
    EXPECT_EQ(getRenderGlobalContext(), nullptr);
    ip.ResetScene();
    EXPECT_EQ(ip.GetEnvironmentMap(), nullptr);
}

}  // namespace
}  // namespace LumoUtils
