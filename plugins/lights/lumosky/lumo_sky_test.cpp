/*
 * Checks the sky texture end to end against the host's scene model: its class listing, the sun it
 * follows, the colours it returns, its save format, its rollout, a rendered image and the offer
 * made when a sun is created. Most tests build a scene, call Update on a sky, then read its
 * parameters or evaluate colours along chosen directions. Update is what carries scene, block and
 * renderer settings into the sky, so the tests repeat it after each edit they want seen. The scene
 * and the current renderer belong to one shared interface, which the fixture resets around each
 * test.
 */
#include "lumo_sky.h"

#include <cmath>
#include <numbers>

#include <gtest/gtest.h>

#include <host/builtin_classes.h>
#include <host/camera.h>
#include <host/imtl_params.h>
#include <host/interface.h>
#include <host/iparamm2.h>
#include <host/lights.h>
#include <host/scene_file.h>
#include <lumocore/context.h>
#include <lumorender/renderer.h>

#include "lumo_sun.h"
#include "sky_offer.h"
#include "sun_params.h"
#include "sun_sky_fill.h"

using namespace LumoUtils;

// The library's entry points are declared here by hand so that the listing test can call them as a
// host would. The signatures have to stay in step with the definitions they link to.
LUMO_EXPORT const char* LibDescription();
LUMO_EXPORT int LibNumberClasses();
LUMO_EXPORT ClassDesc* LibClassDesc(int i);

namespace {

constexpr float kPi = std::numbers::pi_v<float>;

class SkyTexture : public ::testing::Test {
  protected:
    // Runs before each test, so the class registrations are repeated within one process. The
    // directory has to know the classes before a scene is loaded or a class is looked up by name.
    void SetUp() override {
        host::registerBuiltinClasses();
        host::ClassDirectory::instance().add(GetLumoSkyDesc());
        ip()->ResetScene();
    }
    void TearDown() override {
        // Several tests assign a renderer that is a local of the test body and is already
        // destroyed when this runs. Clearing the assignment keeps the interface from holding its
        // address into the next test.
        ip()->AssignCurRenderer(nullptr);
        ip()->ResetScene();
    }
    static Interface* ip() { return GetCOREInterface(); }

    // A sun at `position` looking at the origin (its z axis towards the sun).
    static INode* addSun(const char* name, Point3 towards, bool enabled = true,
                         INode* parent = nullptr) {
        auto* sun = new LumoSun;
        INode* node = ip()->CreateObjectNode(sun);
        node->SetName(name);
        // Attaching comes before the transform is set, so the node ends up where the direction
        // puts it whatever attaching does to its matrix.
        if (parent)
            parent->AttachChild(node);
        Point3 z = towards.Normalize();
        // The x axis is horizontal, at right angles to world up and to the sun's direction. For a
        // vertical direction the cross product is zero, so the next check substitutes the world x
        // axis; it counts on Normalize leaving a zero vector at zero length.
        Point3 x = CrossProd(Point3(0, 0, 1), z).Normalize();
        if (x.LengthSquared() == 0)
            x = Point3(1, 0, 0);
        // The second row, z cross x, completes a right-handed frame, and the sun stands 100 units
        // out along its own z axis. For (0, -1, 1) that puts it at about (0, -70.7, 70.7).
        node->SetNodeTM(0, Matrix3(x, CrossProd(z, x), z, z * 100));
        sun->GetParamBlock(0)->SetValue(sun_enabled, 0, enabled ? 1 : 0);
        return node;
    }
    // Evaluates through the renderer's own context type. With the default sharpness of 0 the
    // result is the sky without the sun's disc; a test that wants the disc passes the camera
    // sharpness.
    static Color eval(LumoSky& sky, Point3 dir, float sharpness = 0, unsigned rayFlags = 0) {
        LumoContext ctx;
        Point3 d = dir.Normalize();
        ctx.ray.dir[0] = d.x;
        ctx.ray.dir[1] = d.y;
        ctx.ray.dir[2] = d.z;
        ctx.raySharpness = sharpness;
        ctx.rayFlags = rayFlags;
        return Color(sky.EvalColor(ctx));
    }
    // Drops the validity interval; the one test that cares about it calls Update itself.
    static void update(LumoSky& sky, TimeValue t = 0) {
        Interval valid = FOREVER;
        sky.Update(t, valid);
    }
};

TEST_F(SkyTexture, LibraryAndClassAreAsTheHostListsThem) {
    EXPECT_EQ(LibNumberClasses(), 2);
    EXPECT_EQ(LibClassDesc(0), GetLumoSunDesc());
    ClassDesc* cd = LibClassDesc(1);
    ASSERT_EQ(cd, GetLumoSkyDesc());
    // One past the last class has to give null, not the last class again.
    EXPECT_EQ(LibClassDesc(2), nullptr);
    EXPECT_STREQ(cd->ClassName(), "LumoSky");
    EXPECT_EQ(cd->SuperClassID(), TEXMAP_CLASS_ID);
    EXPECT_EQ(cd->ClassID(), Class_ID(0x48480b4e, 0x62ff5a90));
    EXPECT_STREQ(cd->Category(), "");
    ParamBlockDesc2* pbd = cd->GetParamBlockDescByID(0);
    ASSERT_NE(pbd, nullptr);
    EXPECT_STREQ(pbd->int_name, "LumoSky parameters");
    EXPECT_EQ(pbd->Count(), 13);
    // The ids are a permutation of 0 to 12, so an id is not a position: id 2 sits at index 0 and
    // id 0 at index 1.
    const ParamID order[] = {2, 0, 8, 1, 5, 6, 3, 9, 4, 12, 7, 10, 11};
    for (int i = 0; i < 13; ++i)
        EXPECT_EQ(pbd->IndextoID(i), order[i]) << i;
    EXPECT_EQ(pbd->FindParamDef(sky_manual_sun_node)->enable_ctrls.size(), 12u);
    EXPECT_EQ(pbd->FindParamDef(sky_sky_model)->ctrl_IDs, std::vector<int>{112});
    // This parameter owns two consecutive control ids, where the sky model above has a single one.
    // Inserting a control earlier in the block would shift these numbers.
    EXPECT_EQ(pbd->FindParamDef(sky_indirect_horiz_illum)->ctrl_IDs, (std::vector<int>{113, 114}));
    LumoSky sky;
    EXPECT_EQ(sky.paramVersion(), 2);
    EXPECT_EQ(sky.GetSubTexmapSlotName(0), "Bump");
    EXPECT_EQ(sky.SubAnimName(0), "Params");
}

TEST_F(SkyTexture, WithoutASunTheModelDefaultsAreUsed) {
    LumoSky sky;
    update(sky);
    EXPECT_EQ(sky.sunNode(), nullptr);
    // 0.5773503 is 1/sqrt(3), the component of a unit vector along (1, 1, 1).
    EXPECT_NEAR(sky.params().sunDirection.x, 0.5773503f, 1e-6f);
    EXPECT_EQ(sky.params().skyModel, kSkyPreetham);
    // No tone operator: physical values are read against a physical unit of 1500.
    EXPECT_FLOAT_EQ(sky.params().unitScale, kPi / 1500.0f);
    // The zenith of the default record, in the unit scale.
    Color zenith = eval(sky, {0, 0, 1});
    // The scaled value is 9890 * pi / 1500, about 20.71, so the tolerance of 0.01 is roughly a
    // twentieth of a percent.
    EXPECT_NEAR(zenith.b, 9890.0f * kPi / 1500.0f, 0.01f);
}

TEST_F(SkyTexture, FollowsTheFirstEnabledSunRootFirstChildrenLastToFirst) {
    INode* a = addSun("a", {1, 0, 1}, false);
    INode* b = addSun("b", {0, 1, 1});
    LumoSky sky;
    update(sky);
    // The root's children are walked from the last: b comes before a, and b is on.
    EXPECT_EQ(sky.sunNode(), b);
    EXPECT_NEAR(sky.params().sunDirection.y, std::sqrt(0.5f), 1e-5f);
    // With both suns off there is no enabled one to choose, and the search falls back to the first
    // it met, which is b again.
    b->GetObjectRef()->GetParamBlock(0)->SetValue(sun_enabled, 0, 0);
    update(sky);
    EXPECT_EQ(sky.sunNode(), b) << "both off: the first one met";
    a->GetObjectRef()->GetParamBlock(0)->SetValue(sun_enabled, 0, 1);
    update(sky);
    EXPECT_EQ(sky.sunNode(), a);
    // A parent comes before its children.
    INode* parent = addSun("parent", {0, 0, 1}, false);
    INode* child = addSun("child", {1, 1, 1}, true, parent);
    // b has been off since earlier, so turning a off leaves the child as the only enabled sun. The
    // search must pass over its disabled parent and still go down into it.
    a->GetObjectRef()->GetParamBlock(0)->SetValue(sun_enabled, 0, 0);
    update(sky);
    EXPECT_EQ(findFirstEnabledSun(ip()), child);
    EXPECT_EQ(sky.sunNode(), child);
}

TEST_F(SkyTexture, TakesTheSunsParametersAndTheRenderersUnitSwitches) {
    INode* sun = addSun("sun", {0, -1, 1});
    IParamBlock2* pb = sun->GetObjectRef()->GetParamBlock(0);
    pb->SetValue(sun_turbidity, 0, 5.0f);
    pb->SetValue(sun_sky_model, 0, 2);
    pb->SetValue(sun_indirect_horiz_illum, 0, 10000.0f);
    LumoRenderer renderer;
    // With physical units off the unit scale is 1 instead of pi divided by the physical unit,
    // whatever else the scene holds.
    renderer.physicalUnits = false;
    renderer.legacyUnits = true;
    ip()->AssignCurRenderer(&renderer);
    LumoSky sky;
    update(sky);
    EXPECT_EQ(sky.params().turbidity, 5.0f);
    EXPECT_EQ(sky.params().skyModel, kSkyCIEOvercast);
    EXPECT_EQ(sky.params().unitScale, 1.0f) << "physical scale off";
    EXPECT_EQ(sky.params().legacyUnits, 1);
    // The sun's block defaults to 3 here while the model's own default is 8, so this value shows
    // that the sun's block was read.
    EXPECT_EQ(sky.params().shadowSubdivs, 3);
    // The sun stands 100 units out at 45 degrees, so its height is about 70.71.
    EXPECT_NEAR(sky.params().sunPosition.z, 100 * std::sqrt(0.5f), 1e-3f);
}

TEST_F(SkyTexture, ManualModeTakesItsOwnParametersAndTheChosenNode) {
    // An enabled sun in the scene, which manual mode must not pick up: the node expected below is
    // null.
    addSun("ignored", {1, 0, 1});
    LumoSky sky;
    IParamBlock2* pb = sky.GetParamBlock(0);
    pb->SetValue(sky_manual_sun_node, 0, 1);
    pb->SetValue(sky_sun_turbidity, 0, 6.0f);
    update(sky);
    EXPECT_EQ(sky.sunNode(), nullptr);
    EXPECT_EQ(sky.params().sunDirection, Point3(0, 0, 1)) << "no node: the sun at the zenith";
    EXPECT_EQ(sky.params().turbidity, 6.0f);

    INode* pointer = ip()->CreateObjectNode(nullptr);
    // The third row is the z axis, here (0, -1, 0), and the translation is zero. The direction can
    // therefore only come from the node's axis, not from its position. The node has no object
    // either, so any node can serve as the pointer.
    pointer->SetNodeTM(0, Matrix3(Point3(1, 0, 0), Point3(0, 0, 1), Point3(0, -1, 0), Point3()));
    pb->SetValue(sky_sun_node, 0, pointer);
    update(sky);
    EXPECT_EQ(sky.sunNode(), pointer);
    EXPECT_NEAR(sky.params().sunDirection.y, -1.0f, 1e-6f);
}

TEST_F(SkyTexture, TheDiscShowsToSharpRaysOnlyAndTheGroundReadsTheHorizon) {
    LumoSky sky;
    update(sky);
    Point3 sun = sky.params().sunDirection;
    Color disc;
    getSunColor(sky.context(), disc, 0);
    // Taken at sharpness 0 along the sun's own direction, this is the bare sky, so subtracting it
    // from the sharp result must leave just the disc.
    Color plain = eval(sky, sun);
    Color seen = eval(sky, sun, kCameraRaySharpness);
    EXPECT_NEAR(seen.g - plain.g, disc.g, disc.g * 1e-4f);
    // The flag removes the disc even at camera sharpness, and the result must equal the bare sky
    // exactly.
    EXPECT_EQ(eval(sky, sun, kCameraRaySharpness, kRayGI), plain) << "rays for indirect light";
    // Another shading context: no disc.
    struct HostContext : ShadeContext {
        Point3 view;
        Point3 V() override { return view; }
    } host;
    host.view = sun;
    // Compares channel by channel within 0.1 percent of the expected value.
    auto near = [](const Color& a, const Color& b) {
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(a[i], b[i], 1e-3f * std::abs(b[i]));
    };
    near(Color(sky.EvalColor(host)), plain);

    // Below the horizon the view is raised to it at its own azimuth; straight down too.
    near(eval(sky, {0.3f, -0.4f, -0.8f}), eval(sky, {0.6f, -0.8f, 0.001f}));
    Color down = eval(sky, {0, 0, -1});
    // Straight down has no azimuth of its own; the expected colour is that of the horizon along
    // +x.
    near(down, eval(sky, {1, 0, 0.001f}));
    EXPECT_LT(eval(sky, {0, 0, 1}).b, down.b * 0.9f) << "the horizon, not the zenith";
}

TEST_F(SkyTexture, OvercastIlluminanceFollowsThePhysicalScale) {
    LumoSky sky;
    IParamBlock2* pb = sky.GetParamBlock(0);
    pb->SetValue(sky_manual_sun_node, 0, 1);
    pb->SetValue(sky_sky_model, 0, 2);
    LumoRenderer renderer;
    ip()->AssignCurRenderer(&renderer);
    // One renderer is switched between passes, so the second pass also shows that Update reads the
    // switch afresh.
    for (bool physical : {false, true}) {
        renderer.physicalUnits = physical;
        update(sky);
        double e = 0;
        const int n = 400;
        for (int i = 0; i < n; ++i) {
            // Midpoint sampling of the elevation in 400 steps. One azimuth is enough because the
            // overcast sky is the same all the way round, so the ring contributes the factor 2 *
            // pi; sin(h) projects onto the ground and cos(h) is the ring's size.
            float h = (i + 0.5f) * (kPi / 2) / n;
            Color c = eval(sky, {std::cos(h), 0, std::sin(h)});
            e += (c.r + c.g + c.b) / 3 * std::sin(h) * std::cos(h) * (kPi / 2) / n * 2 * kPi;
        }
        // With the block's illuminance left at its default the integral should give 25000, or
        // 25000 * pi / 1500, about 52.4, on the physical scale. Comparing the ratio gives both
        // passes the same 2 percent tolerance.
        double want = physical ? 25000.0 * kPi / 1500.0 : 25000.0;
        EXPECT_NEAR(e / want, 1.0, 0.02) << physical;
    }
}

TEST_F(SkyTexture, AnimatedTurbidityIsReadAtZeroAndIntensityAtTheFrame) {
    LumoSky sky;
    IParamBlock2* pb = sky.GetParamBlock(0);
    pb->SetValue(sky_manual_sun_node, 0, 1);
    // Setting values at different times makes keys only while the animate button is on. The state
    // belongs to the shared interface, so it is turned off again after the last key.
    ip()->SetAnimateButtonState(TRUE);
    pb->SetValue(sky_sun_turbidity, 0, 3.0f);
    pb->SetValue(sky_sun_turbidity, 100 * GetTicksPerFrame(), 9.0f);
    pb->SetValue(sky_sun_intensity_multiplier, 0, 1.0f);
    pb->SetValue(sky_sun_intensity_multiplier, 100 * GetTicksPerFrame(), 3.0f);
    ip()->SetAnimateButtonState(FALSE);
    update(sky, 100 * GetTicksPerFrame());
    // At frame 100 the turbidity track holds 9, so getting 3 means it was sampled at time 0. The
    // intensity track gives its frame 100 value.
    EXPECT_EQ(sky.params().turbidity, 3.0f);
    EXPECT_EQ(sky.params().intensityMultiplier, 3.0f);
    Interval valid = FOREVER;
    // Frame 50 lies between two intensity keys, so the result holds for that instant only and the
    // interval must shrink from FOREVER to a single time.
    sky.Update(50 * GetTicksPerFrame(), valid);
    EXPECT_EQ(valid.Start(), 50 * GetTicksPerFrame());
    EXPECT_EQ(valid.End(), 50 * GetTicksPerFrame());
}

TEST_F(SkyTexture, ScenesSaveTheVersionAndOlderOnesAreConverted) {
    auto* sky = static_cast<LumoSky*>(GetLumoSkyDesc()->Create(FALSE));
    sky->GetParamBlock(0)->SetValue(sky_manual_sun_node, 0, 1);
    ip()->SetEnvironmentMap(sky);
    std::vector<std::uint8_t> bytes = host::SaveScene(ip());
    std::string error;
    ASSERT_TRUE(host::LoadScene(ip(), bytes.data(), bytes.size(), error)) << error;
    auto* loaded = dynamic_cast<LumoSky*>(ip()->GetEnvironmentMap());
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->paramVersion(), 2);
    EXPECT_EQ(loaded->GetParamBlock(0)->GetInt(sky_manual_sun_node), 1) << "kept as saved";
    EXPECT_EQ(loaded->GetParamBlock(0)->GetInt(sky_legacy_model), 0);

    // The same object as written before the version chunk, and as written by version 1.
    struct Case {
        int version;  // -1: no version chunk
        // The manual switch expected after loading. Each object starts with it at 1, so 0 means
        // the conversion cleared it.
        int manualLoaded;
    } cases[] = {{-1, 0}, {1, 1}, {2, 1}};
    for (const Case& c : cases) {
        ISave save;
        save.BeginChunk(kSkeletonBaseChunk);
        // Only the base data goes into the stream, not the parameter block, so the block each old
        // object already owns plays the part of the loaded one.
        loaded->SaveBase(&save);
        save.EndChunk();
        if (c.version >= 0) {
            save.BeginChunk(kSkyVersionChunk);
            std::int32_t v = c.version;
            WriteValue(&save, v);
            save.EndChunk();
        }
        LumoSky old;
        old.GetParamBlock(0)->SetValue(sky_manual_sun_node, 0, 1);  // as the old file stored it
        ILoad load(save.Bytes().data(), save.Bytes().size());
        ASSERT_EQ(old.Load(&load), IO_OK);
        // Post-load callbacks run once reading is complete, so the converted values are checked
        // only after this call.
        load.RunPostLoadCallbacks();
        EXPECT_EQ(old.paramVersion(), 2) << c.version;
        EXPECT_EQ(old.GetParamBlock(0)->GetInt(sky_manual_sun_node), c.manualLoaded) << c.version;
        EXPECT_EQ(old.GetParamBlock(0)->GetInt(sky_legacy_model), c.version == 2 ? 0 : 1)
            << c.version;
    }
}

TEST_F(SkyTexture, TheRolloutEnablesTheManualControlsWithTheSwitch) {
    LumoSky sky;
    IMtlParams editor;
    ParamDlg* dlg = sky.CreateParamDlg(nullptr, &editor);
    ASSERT_NE(dlg, nullptr);
    IParamMap2* map = static_cast<SkelTexParamDlg*>(dlg)->paramMap();
    ASSERT_NE(map, nullptr);
    HWND page = map->GetHWnd();
    auto enabled = [&](int id) { return IsWindowEnabled(GetDlgItem(page, id)) != FALSE; };
    EXPECT_TRUE(enabled(100));
    // The gaps in the list fall where a parameter owns a second control id; 113, for one, is the
    // first of the pair 113 and 114.
    for (int id : {101, 102, 104, 106, 108, 110, 111, 112, 113})
        EXPECT_FALSE(enabled(id)) << id;
    // A real click tests the whole path: the checkbox writes the parameter, and the parameter
    // enables the other controls.
    win::click(GetDlgItem(page, 100));
    EXPECT_EQ(sky.GetParamBlock(0)->GetInt(sky_manual_sun_node), 1);
    for (int id : {101, 102, 104, 106, 108, 110, 111, 112, 113})
        EXPECT_TRUE(enabled(id)) << id;
    dlg->DeleteThis();
}

TEST_F(SkyTexture, RenderedSkyPixelsAreTheSkyAlongTheirCameraRays) {
    auto* sky = static_cast<LumoSky*>(GetLumoSkyDesc()->Create(FALSE));
    ip()->SetEnvironmentMap(sky);
    ip()->SetUseEnvironmentMap(TRUE);
    // A camera looking up at 30 degrees, north; its middle pixel looks along its -z axis.
    INode* cam = ip()->CreateObjectNode(static_cast<Object*>(GetTargetCameraDesc()->Create()));
    cam->SetName("cam");
    const float e = 30 * kPi / 180;
    Point3 view(0, std::cos(e), std::sin(e));
    Point3 z = -view, x(1, 0, 0);
    // The view is (0, 0.866, 0.5). Its negation is the camera's z axis, and z cross x gives an up
    // vector of (0, -0.5, 0.866), so the image is upright.
    cam->SetNodeTM(0, Matrix3(x, CrossProd(z, x), z, Point3()));
    RenderJob job;
    // An odd size gives the image an exact middle pixel, (2, 2), whose single sample is expected
    // to lie on the camera's axis.
    job.width = job.height = 5;
    job.samplesPerPixel = 1;
    job.threads = 2;
    job.cameraNode = "cam";
    Framebuffer image(1, 1);
    std::string error;
    LumoRenderer renderer;
    ip()->AssignCurRenderer(&renderer);
    ASSERT_TRUE(renderer.render(ip(), job, image, error)) << error;
    Color want;
    // The test never calls Update itself, so the context has to be read after the render, which
    // prepares it.
    evalSkyRadiance(sky->context(), want, view, kCameraRaySharpness, 0);
    Color got(image.pixel(2, 2));
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(got[i], want[i], 1e-4f * want[i]) << i;
    // Higher rows look higher: bluer and darker towards the zenith, away from the sun.
    EXPECT_LT(image.pixel(2, 0).r, image.pixel(2, 4).r);
}

TEST_F(SkyTexture, TheSunsSkyOfferAsksAndFillsTheEnvironmentSlot) {
    win::setLogSink([](const std::string&) {});
    const std::string ask = "Would you like to automatically add a LumoSky environment map?";
    const std::string replace =
        "There already is a map in the Environment slot. Would you like to replace it?";
    struct Case {
        const char* what;
        bool slotTaken;
        std::vector<int> answers;
        std::vector<std::string> asked;
        bool skyMade;
    } cases[] = {
        {"declined", false, {IDNO}, {ask}, false},
        {"accepted into an empty slot", false, {IDYES}, {ask}, true},
        {"keeps the map there", true, {IDYES, IDNO}, {ask, replace}, false},
        {"replaces the map there", true, {IDYES, IDYES}, {ask, replace}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Empties the environment slot left by the previous case and starts it with the map
        // switched off.
        ip()->ResetScene();
        Texmap* before = nullptr;
        if (c.slotTaken) {
            before =
                static_cast<Texmap*>(host::ClassDirectory::instance().find("Checker")->Create());
            ip()->SetEnvironmentMap(before);
        }
        win::ScriptedMessageBoxes script(c.answers);
        Texmap* made = offerSkyForSun(ip());
        // A fatal check, because the loop below indexes the boxes by the expected count.
        ASSERT_EQ(script.boxes().size(), c.asked.size());
        for (std::size_t i = 0; i < c.asked.size(); ++i) {
            EXPECT_EQ(script.boxes()[i].text, c.asked[i]);
            EXPECT_EQ(script.boxes()[i].caption, i == 0 ? "Lumo Sun" : "Lumo Sky");
            EXPECT_EQ(script.boxes()[i].type, UINT(MB_YESNO));
        }
        EXPECT_EQ(made != nullptr, c.skyMade);
        if (made) {
            EXPECT_EQ(ip()->GetEnvironmentMap(), made);
            EXPECT_EQ(made->ClassID(), LUMOSKY_CLASS_ID);
            EXPECT_EQ(made->GetName(), "DefaultLumoSky");
            EXPECT_TRUE(ip()->GetUseEnvironmentMap());
        } else {
            EXPECT_EQ(ip()->GetEnvironmentMap(), before);
            // Filling the slot directly does not switch the map on, so the flag is still off when
            // the offer is declined, even with a map in the slot.
            EXPECT_FALSE(ip()->GetUseEnvironmentMap());
        }
    }
    win::setLogSink(nullptr);
}

}  // namespace
