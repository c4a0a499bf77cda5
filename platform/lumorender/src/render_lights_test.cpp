// A render reaches each light node through the descriptor its light creates: made once, asked
// for its renderer light by id, updated each frame, deleted after the render. Exclusion lists
// keep their nodes from a light's illumination and, with the shadow flag, from its shadow.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/inode.h"
#include "host/lights.h"
#include "host/primitives.h"
#include "lumocore/context.h"
#include "lumocore/ray.h"
#include "lumorender/renderer.h"
#include "render_lights.h"

namespace LumoUtils {
namespace {

// The descriptors append to this in call order, so a test can compare the whole sequence.
std::vector<std::string> events;

// A renderer light that lights everything it reaches white, ignoring the BRDF.
class WhiteDesc : public ObjLightDesc, public LumoRenderLightWithChannels {
  public:
    explicit WhiteDesc(INode* n) : ObjLightDesc(n) { events.push_back("create"); }
    ~WhiteDesc() override { events.push_back("delete"); }
    // Records only requests for the renderer light; other ids go to the base class unrecorded.
    BaseInterface* GetInterface(Interface_ID id) override {
        if (id == LUMO_RENDER_LIGHT_INTERFACE) {
            events.push_back("interface");
            return static_cast<LumoRenderLightWithChannels*>(this);
        }
        return ObjLightDesc::GetInterface(id);
    }
    int Update(TimeValue t, const RendContext& rc, RenderGlobalContext* g, BOOL s,
               BOOL c) override {
        // Notes the time and whether the global context carries a renderer, both of which the
        // expected sequence spells out.
        events.push_back("update t=" + std::to_string(t) +
                         (g && g->renderer ? " renderer" : " no renderer"));
        return ObjLightDesc::Update(t, rc, g, s, c);
    }
    void reserved1() override {}
    void reserved2() override {}
    int reserved3() override { return 0; }
    // Red instead of white marks a wrong currentLight. render() sums only green, so such a light
    // would count as 0 and the brightness checks would fail.
    Color computeDirectLight(const LumoContext& ctx, BRDFSampler&) override {
        // The light loop names the light it asks.
        return ctx.currentLight == this ? Color(1, 1, 1) : Color(1, 0, 0);
    }
    void emitPhoton(LumoContext&, float) override {}
};

class WhiteLight : public GenLight {
  public:
    int Type() override { return OMNI_LIGHT; }
    Color GetRGBColor(TimeValue, Interval*) override { return {1, 1, 1}; }
    float GetIntensity(TimeValue, Interval*) override { return 1; }
    int GetShadow() override { return 0; }
    // Both accessors give the same list, so what a test changes in it is what resolveExclusions()
    // reads.
    ExclList* GetExclList() override { return &list; }
    ExclList& GetExclusionList() override { return list; }
    ObjectState Eval(TimeValue) override { return ObjectState(this); }
    // Each call makes a new descriptor, which the render deletes; desc is meaningful only until
    // then.
    ObjLightDesc* CreateLightDesc(INode* node, BOOL) override {
        desc = new WhiteDesc(node);
        return desc;
    }
    ExclList list;
    WhiteDesc* desc = nullptr;
};

// A lamp and a box with the renderer installed as the current one, ready for repeated renders.
struct LitScene {
    Interface ip;
    WhiteLight* light = new WhiteLight;
    INode* lightNode;
    INode* box;
    LumoRenderer renderer;
    LitScene() {
        lightNode = ip.CreateObjectNode(light);
        lightNode->SetName("lamp");
        auto* b = new BoxObject;
        box = ip.CreateObjectNode(b);
        box->SetName("box");
        ip.AssignCurRenderer(&renderer);
    }
    // The mean brightness of a small render framing the box.
    float render(int frame = 0) {
        // Small and with one sample per pixel for speed, but with two threads, so the light is
        // queried from a threaded render.
        RenderJob job;
        job.width = job.height = 8;
        job.samplesPerPixel = 1;
        job.threads = 2;
        job.frame = frame;
        Framebuffer image(1, 1);
        std::string error;
        EXPECT_TRUE(renderer.render(&ip, job, image, error)) << error;
        float sum = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                sum += image.pixel(x, y).g;
        // Divides by the image's size after the render, not by the 1 by 1 it was created with.
        return sum / float(image.width() * image.height());
    }
};

TEST(RenderLights, DescriptorIsMadeAskedUpdatedAndDeleted) {
    // The log is global and other tests in this program write to it too.
    events.clear();
    LitScene scene;
    // Frame 2 is expected as t=320, which makes 160 ticks a frame.
    const float lit = scene.render(2);
    EXPECT_GT(lit, 0.2f);
    // The exact sequence shows that each step happens once per render, whatever the number of
    // pixels or threads.
    const std::vector<std::string> expected = {"create", "interface", "update t=320 renderer",
                                               "delete"};
    EXPECT_EQ(events, expected);
}

TEST(RenderLights, ExcludedNodesGetNoLight) {
    LitScene scene;
    const float lit = scene.render();
    ASSERT_GT(lit, 0.2f);
    // The same scene is rendered again after each change, so the list has to be read afresh for
    // every render.
    scene.light->list.Append(scene.box);
    // Exactly zero, because the lamp is the only light and the rest of the picture is black.
    EXPECT_EQ(scene.render(), 0.0f);
    // An include list that names the box lights it again; one that names another node doesn't.
    scene.light->list.SetFlag(NT_INCLUDE);
    EXPECT_FLOAT_EQ(scene.render(), lit);
    // Replaces the box by the lamp's node, which leaves an include list that doesn't name the box.
    scene.light->list.Set(0, scene.lightNode);
    EXPECT_EQ(scene.render(), 0.0f);
}

TEST(RenderLights, ShadowsFollowTheListOnlyWithItsShadowFlag) {
    Interface ip;
    auto* light = new WhiteLight;
    INode* lamp = ip.CreateObjectNode(light);
    INode* a = ip.CreateObjectNode(new BoxObject);
    INode* b = ip.CreateObjectNode(new BoxObject);
    // No render runs here to number the nodes, so the ids are set by hand, before
    // resolveExclusions() copies them.
    a->SetRenderID(4);
    b->SetRenderID(7);
    light->list.Append(a);
    RenderLights lights;
    RenderGlobalContext globals;
    ASSERT_TRUE(lights.add(lamp, 0, globals));
    EXPECT_FALSE(lights.add(a, 0, globals));  // not a light
    lights.resolveExclusions();
    ASSERT_EQ(lights.count(), 1);
    // The list holds a and excludes by default, so id 4 is refused and id 7 is lit.
    EXPECT_FALSE(lights.lights(0, 4));
    EXPECT_TRUE(lights.lights(0, 7));
    RenderNodeInfo infoA, infoB;
    infoA.renderID = 4;
    infoB.renderID = 7;
    HitRecord hitA, hitB;
    hitA.nodeInfo = &infoA;
    hitB.nodeInfo = &infoB;
    // Node a gets no light but still casts its shadow, as the list doesn't have the shadow flag
    // yet.
    EXPECT_TRUE(lights.castsShadow(lights.light(0), hitA));
    light->list.SetFlag(NT_AFFECT_SHADOWCAST);
    // The flag is copied into the entry, so changing the list shows only after resolving again.
    lights.resolveExclusions();
    EXPECT_FALSE(lights.castsShadow(lights.light(0), hitA));
    EXPECT_TRUE(lights.castsShadow(lights.light(0), hitB));
    lights.clear();
    EXPECT_EQ(lights.count(), 0);
}

TEST(RenderLights, RendererAnswersItsSettingsInterface) {
    LumoRenderer renderer;
    // The interface comes back as a general type, and the id is what tells which type to cast to.
    auto* settings = static_cast<LumoRenderSettingsInterface*>(
        renderer.GetInterface(Interface_ID(0x08c17f84, 0x1747358c)));
    ASSERT_NE(settings, nullptr);
    EXPECT_FALSE(settings->getLegacyUnits());
    EXPECT_TRUE(settings->getPhysicalUnits());
    // Set on the renderer after the interface was fetched: the answers follow its current fields,
    // not a copy.
    renderer.legacyUnits = true;
    renderer.physicalUnits = false;
    EXPECT_TRUE(settings->getLegacyUnits());
    EXPECT_FALSE(settings->getPhysicalUnits());
    // An id the renderer doesn't know gives null.
    EXPECT_EQ(renderer.GetInterface(Interface_ID(1, 2)), nullptr);
}

}  // namespace
}  // namespace LumoUtils
