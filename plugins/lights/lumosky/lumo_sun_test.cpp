// The sun light's host side and its render descriptor: class and block, rollout rules, light
// state, scene conversion, creation by clicks with its target and the sky offer, viewport
// drawing and hit testing, and the descriptor's unit scale and answers.
#include "lumo_sun.h"

#include <cmath>
#include <numbers>

#include <gtest/gtest.h>

#include <extra_buttons.h>
#include <host/builtin_classes.h>
#include <host/graphics_window.h>
#include <host/hold.h>
#include <host/inode.h>
#include <host/interface.h>
#include <host/mouse_create.h>
#include <host/natural_light.h>
#include <host/render_context.h>
#include <host/scene_file.h>
#include <host/target.h>
#include <host/tone_operator.h>
#include <lumocore/context.h>
#include <lumorender/renderer.h>

#include "lumo_sky.h"
#include "sun_light_desc.h"
#include "white_brdf.h"

using namespace LumoUtils;

namespace {

constexpr float kPi = std::numbers::pi_v<float>;

// Like the sky's fixture, works on the one shared scene, but also silences the log and registers
// the sun as well as the sky. Loading a scene needs the sun's class, and an accepted offer needs
// the sky's.
class SunLight : public ::testing::Test {
  protected:
    void SetUp() override {
        host::registerBuiltinClasses();
        host::ClassDirectory::instance().add(GetLumoSkyDesc());
        host::ClassDirectory::instance().add(GetLumoSunDesc());
        ip()->ResetScene();
        win::setLogSink([](const std::string&) {});
    }
    void TearDown() override {
        // The descriptor test assigns a renderer local to its body, which is gone by now, so the
        // pointer is cleared before the scene is reset.
        ip()->AssignCurRenderer(nullptr);
        ip()->ResetScene();
        win::setLogSink(nullptr);
    }
    static Interface* ip() { return GetCOREInterface(); }
    // An unchecked cast: the node must carry a LumoSun, so it must not be given a target node.
    static LumoSun* sunOf(INode* node) { return static_cast<LumoSun*>(node->GetObjectRef()); }

    // A sun at `position` aimed at a target at `at`.
    static INode* addSun(Point3 position, Point3 at = Point3()) {
        INode* node = ip()->CreateObjectNode(new LumoSun);
        // The matrix carries a position and no rotation; the aim comes from the target created
        // next.
        node->SetNodeTM(0, Matrix3::Translation(position));
        EXPECT_NE(host::CreateTargetFor(ip(), node, at), nullptr);
        return node;
    }
};

TEST_F(SunLight, ClassAndBlockAreAsTheHostListsThem) {
    ClassDesc2* cd = GetLumoSunDesc();
    EXPECT_STREQ(cd->ClassName(), "LumoSun");
    EXPECT_EQ(cd->SuperClassID(), LIGHT_CLASS_ID);
    EXPECT_EQ(cd->ClassID(), Class_ID(0x732c0383, 0x7d993776));
    EXPECT_STREQ(cd->Category(), "Lumo");
    auto* natural =
        dynamic_cast<NaturalLightClass*>(cd->GetInterface(NATURAL_LIGHT_CLASS_INTERFACE_ID));
    ASSERT_NE(natural, nullptr);
    EXPECT_TRUE(natural->IsSun());
    EXPECT_FALSE(natural->IsSky());
    // An interface id the class does not know has to be answered with null.
    EXPECT_EQ(cd->GetInterface(Interface_ID(1, 2)), nullptr);

    // Constructing a sun runs the one-time set-up of the block descriptor, before the descriptor
    // is examined below.
    LumoSun sun;
    ParamBlockDesc2* pbd = cd->GetParamBlockDescByID(0);
    ASSERT_NE(pbd, nullptr);
    EXPECT_STREQ(pbd->int_name, "LumoSun parameters");
    // The ids are a permutation of 0 to 17 in block order, so an index here is not an id: index 0
    // holds id 10.
    const ParamID order[] = {10, 0, 9, 14, 15, 16, 1, 5, 8, 2, 11, 3, 17, 4, 6, 7, 12, 13};
    ASSERT_EQ(pbd->Count(), 18);
    for (int i = 0; i < 18; ++i)
        EXPECT_EQ(pbd->IndextoID(i), order[i]) << i;
    // Controls from the library's counter in block order: 23 ids, then the Exclude button.
    std::vector<int> ids;
    // Gathers the control ids parameter by parameter. Eighteen parameters give 23 ids, since some
    // own more than one, and they must run from 100 to 122 without a gap, which leaves 123 for the
    // button.
    for (int i = 0; i < 18; ++i)
        for (int id : pbd->FindParamDef(order[i])->ctrl_IDs)
            ids.push_back(id);
    ASSERT_EQ(ids.size(), 23u);
    for (int i = 0; i < 23; ++i)
        EXPECT_EQ(ids[std::size_t(i)], 100 + i);
    EXPECT_EQ(ExcludeButton::excludeButtonID, 123);

    // A new sun already has version 1, so the load conversion, which acts only on version 0,
    // leaves it alone.
    EXPECT_EQ(sun.paramVersion, 1);
    EXPECT_EQ(sun.pblock->GetInt(sun_shadow_subdivs), 3) << "the model's own default is 8";
    EXPECT_EQ(sun.pblock->GetInt(sun_lighting_units), 1);
    EXPECT_EQ(sun.SubAnimName(0), "LumoSun Parameters");
    // Older scripts' spelling names the specular switch.
    const IParamBlock2::ParamAlias* alias = sun.pblock->FindParamAlias("affect_specualr");
    ASSERT_NE(alias, nullptr);
    EXPECT_EQ(alias->ID, sun_affect_specular);
    sun.SetAffectSpecular(FALSE);
    EXPECT_EQ(sun.pblock->GetInt(sun_affect_specular), 0);
}

TEST_F(SunLight, TheHorizontalIlluminanceIsLiveForTheCIESkiesOnly) {
    INode* node = addSun({0, -100, 100});
    LumoSun* sun = sunOf(node);
    // Opening the editor creates the parameter map; until then there is no page to look controls
    // up on.
    sun->BeginEditParams(ip(), BEGIN_EDIT_CREATE, nullptr);
    ASSERT_NE(sun->paramMap, nullptr);
    HWND page = sun->paramMap->GetHWnd();
    auto enabled = [&](int id) { return IsWindowEnabled(GetDlgItem(page, id)) != FALSE; };
    EXPECT_FALSE(enabled(121)) << "Preetham";
    EXPECT_TRUE(enabled(105));
    ASSERT_NE(GetDlgItem(page, 123), nullptr) << "the Exclude button";
    // Changing the model notifies the light, whose handler applies the enable rules to the open
    // map, so the control changes state without the rollout being reopened. Going back to model 0
    // has to disable it again.
    sun->pblock->SetValue(sun_sky_model, 0, 2);
    EXPECT_TRUE(enabled(121));
    sun->pblock->SetValue(sun_sky_model, 0, 0);
    EXPECT_FALSE(enabled(121));
    sun->EndEditParams(ip(), 0, nullptr);
    // Closing the editor must clear the pointer, since later parameter changes still pass it to
    // the enable rules.
    EXPECT_EQ(sun->paramMap, nullptr);
}

TEST_F(SunLight, TheLightStateIsTheDiscsColourAtAMeanOfOne) {
    INode* node = addSun({0, -100, 100});
    LumoSun* sun = sunOf(node);
    LightState ls;
    Interval valid = FOREVER;
    ASSERT_EQ(sun->EvalLightState(0, valid, &ls), REF_SUCCEED);
    EXPECT_EQ(ls.type, DIRECT_LGT);
    EXPECT_TRUE(ls.on);
    // The light state divides the disc's colour by the mean of its channels, so the mean is 1
    // whatever the brightness.
    EXPECT_NEAR((ls.color.r + ls.color.g + ls.color.b) / 3, 1.0f, 1e-5f);
    EXPECT_GT(ls.color.r, ls.color.b) << "a sun at 45 degrees is warm";
    EXPECT_EQ(ls.hotsize, 1000000.0f);
    // The sun at (0, -100, 100) aims at the origin, so the distance is sqrt(100² + 100²), about
    // 141.42.
    EXPECT_NEAR(sun->params.targetDistance, 100 * std::sqrt(2.0f), 1e-3f);
    const Color base = ls.color;
    // A multiplier scales all three channels alike and cancels in the division by the mean, so the
    // colour stays the same.
    sun->pblock->SetValue(sun_intensity_multiplier, 0, 5.0f);
    sun->EvalLightState(0, valid, &ls);
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(ls.color[i], base[i], 1e-5f) << "whatever the multipliers";

    // Where the disc gives nothing, the viewport's light is black, not a division by zero.
    struct Case {
        const char* what;
        float intensity;
        Point3 position;
        bool on;
    } cases[] = {{"no intensity", 0, {0, -100, 100}, true},
                 {"below the horizon", 1, {0, -100, -20}, true},
                 {"switched off", 1, {0, -100, 100}, false}};
    // Each case sets the intensity, the switch and the position again, so nothing carries over
    // from the case before.
    for (const Case& c : cases) {
        sun->pblock->SetValue(sun_intensity_multiplier, 0, c.intensity);
        sun->SetUseLight(c.on);
        node->SetNodeTM(0, Matrix3::Translation(c.position));
        sun->EvalLightState(0, valid, &ls);
        EXPECT_EQ(ls.color, Color()) << c.what;
        // The on flag follows the switch alone: a sun that is on but below the horizon reports on
        // with a black colour.
        EXPECT_EQ(ls.on, c.on ? TRUE : FALSE) << c.what;
    }
}

TEST_F(SunLight, ScenesBeforeTheVersionChunkAreConvertedOnLoad) {
    for (int version : {0, 1}) {
        SCOPED_TRACE(version);
        ip()->ResetScene();
        INode* node = addSun({0, -100, 100});
        // The version is a field saved with the scene, so setting it to 0 beforehand makes a scene
        // that looks old when it is loaded.
        sunOf(node)->paramVersion = version;
        std::vector<std::uint8_t> bytes = host::SaveScene(ip());
        std::string error;
        ASSERT_TRUE(host::LoadScene(ip(), bytes.data(), bytes.size(), error)) << error;
        INode* loaded = ip()->GetINodeByName("LumoSun");
        ASSERT_NE(loaded, nullptr);
        LumoSun* sun = sunOf(loaded);
        EXPECT_EQ(sun->paramVersion, 1);
        // Version 0 is converted: the converted flag becomes 1 and the lighting units 0. Version 1
        // returns early and keeps its defaults, 0 and 1.
        EXPECT_EQ(sun->pblock->GetInt(sun_converted), version == 0 ? 1 : 0);
        EXPECT_EQ(sun->pblock->GetInt(sun_lighting_units), version == 0 ? 0 : 1);
        ASSERT_NE(loaded->GetTarget(), nullptr) << "the target comes back with the scene";
    }
}

TEST_F(SunLight, ClicksMakeASunWithItsTargetAndOfferASky) {
    ViewExp view(1.0f, 640);
    auto at = [&](float x, float y) {
        // Turns a point on the ground plane into whole pixels. The rounding shifts the clicked
        // place a little, which is why the node positions are later compared with a tolerance of
        // 1.5.
        Point3 s = view.getGW()->screenOf(Point3(x, y, 0));
        return IPoint2{int(std::lround(s.x)), int(std::lround(s.y))};
    };
    {
        // One answer is enough: the environment slot is empty after the reset, so the question
        // about replacing a map never comes up.
        win::ScriptedMessageBoxes script({IDYES});
        const int before = theHold.NumUndoEntries();
        host::createByCommandMode(ip(), GetLumoSunDesc(), &view,
                                  {{MOUSE_POINT, at(0, 0), 0},
                                   {MOUSE_MOVE, at(30, 40), 0},
                                   {MOUSE_POINT, at(30, 40), 0}});
        INode* light = ip()->GetINodeByName("LumoSun");
        INode* target = ip()->GetINodeByName("LumoSun.Target");
        ASSERT_NE(light, nullptr);
        ASSERT_NE(target, nullptr);
        EXPECT_EQ(light->GetTarget(), target);
        EXPECT_NEAR(Length(target->GetNodeTM(0).GetTrans() - Point3(30, 40, 0)), 0, 1.5f);
        EXPECT_NEAR(Length(light->GetNodeTM(0).GetTrans()), 0, 1.5f);
        EXPECT_EQ(light->GetWireColor(), GetUIColorWire(COLOR_LIGHT_OBJ));
        EXPECT_TRUE(sunOf(light)->GetUseLight());
        // The light alone is selected; its target is not.
        ASSERT_EQ(ip()->GetSelNodeCount(), 1);
        EXPECT_EQ(ip()->GetSelNode(0), light);
        // Light and target are undone together, as a single entry.
        ASSERT_EQ(theHold.NumUndoEntries(), before + 1);
        EXPECT_STREQ(theHold.UndoLabel(before), "Create LumoSun");
        ASSERT_EQ(script.boxes().size(), 1u);
        EXPECT_EQ(script.boxes()[0].caption, "Lumo Sun");
        ASSERT_NE(ip()->GetEnvironmentMap(), nullptr);
        EXPECT_EQ(ip()->GetEnvironmentMap()->GetName(), "DefaultLumoSky");
    }
    // A second click within a pixel of the first, or no second click: nothing is made.
    for (bool second : {true, false}) {
        SCOPED_TRACE(second);
        ip()->ResetScene();
        // An answer is supplied but must stay unused: an abandoned creation asks nothing.
        win::ScriptedMessageBoxes script({IDNO});
        std::vector<host::MouseEvent> events = {{MOUSE_POINT, at(0, 0), 0}};
        if (second)
            events.push_back({MOUSE_POINT, {at(0, 0).x + 1, at(0, 0).y}, 0});
        host::createByCommandMode(ip(), GetLumoSunDesc(), &view, events);
        // The first click alone must leave neither a light nor a target behind.
        EXPECT_TRUE(ip()->SceneNodes().empty());
        EXPECT_TRUE(script.boxes().empty());
    }
}

TEST_F(SunLight, TheIconShowsTheDiscAtTheTargetsDistanceAndHitsItsLines) {
    ViewExp view(1.0f, 640);
    GraphicsWindow* gw = view.getGW();
    // Without a target: a disc of radius 0 and no target line.
    INode* lone = ip()->CreateObjectNode(new LumoSun);
    sunOf(lone)->Display(0, lone, &view, 0);
    for (const auto& p : gw->primitives()) {
        if (p.kind == GraphicsWindow::Kind::Segment) {
            // The node sits at the origin, so with a radius of 0 both ends of each segment
            // collapse onto the origin and their lengths add up to nearly zero.
            EXPECT_LT(Length(p.points[0]) + Length(p.points[1]), 1e-6f);
        }
    }
    // Drawing appends to the window's list, so the lone sun's primitives are dropped before the
    // next ones are counted.
    gw->clear();

    INode* node = addSun({0, 0, 200});
    LumoSun* sun = sunOf(node);
    sun->pblock->SetValue(sun_size_multiplier, 0, 10.0f);
    // One factor of 10 is the size multiplier set above and 200 is the distance to the target; the
    // radius comes to about 93.2.
    const float l = 10.0f * 10.0f * 695000.0f / 149140000.0f * 200.0f;
    sun->Display(0, node, &view, 0);
    int segments = 0, markers = 0;
    float widest = 0, lowest = 1e9f;
    for (const auto& p : gw->primitives()) {
        if (p.kind == GraphicsWindow::Kind::Marker) {
            ++markers;
            EXPECT_EQ(p.marker, CIRCLE_MRKR);
        }
        if (p.kind != GraphicsWindow::Kind::Segment)
            continue;
        ++segments;
        // Both ends are measured: the largest distance from the vertical axis gives the circle's
        // radius, and the lowest height shows how far down the target line goes.
        for (const Point3& q : {p.points[0], p.points[1]}) {
            widest = std::max(widest, std::hypot(q.x, q.y));
            lowest = std::min(lowest, q.z);
        }
    }
    EXPECT_EQ(markers, 1);
    // The sum is 28 segments, which with the one marker makes 29 primitives for an unselected sun.
    EXPECT_EQ(segments, 20 + 2 + 1 + 4 + 1) << "circle, cross, arrow, two heads, target line";
    EXPECT_NEAR(widest, l, 1e-3f);
    EXPECT_NEAR(lowest, 0, 1e-3f) << "the target line reaches the target";
    gw->clear();
    ip()->SelectNode(node, 1);
    sun->Display(0, node, &view, 0);
    // Selection adds two circles of 40 segments and 4 lines, 84 in all, for a total of 113. The
    // list was cleared first, so only this drawing is counted.
    EXPECT_EQ(int(gw->primitives().size()), segments + markers + 2 * 40 + 4)
        << "a selected sun shows its photon cylinder";

    Box3 box;
    sun->GetLocalBoundBox(0, node, &view, box);
    // The disc's 93.2 exceeds the emission radius of 50, so here the disc sets the width of the
    // box.
    EXPECT_NEAR(box.pmax.x, std::max(l, 50.0f), 1e-3f) << "the emission radius 50 when selected";
    // The box is in the node's own space, where the target lies 200 units down the negative z
    // axis.
    EXPECT_NEAR(box.pmin.z, -200.0f, 1e-3f);

    // Seen from above the target line is a point under the sun; a point on the circle hits.
    Point3 rim = gw->screenOf(Point3(l, 0, 200));
    IPoint2 p{int(std::lround(rim.x)), int(std::lround(rim.y))};
    EXPECT_EQ(sun->HitTest(0, node, HITTYPE_POINT, 0, 0, &p, &view), 1);
    IPoint2 away{p.x + 40, p.y + 40};
    EXPECT_EQ(sun->HitTest(0, node, HITTYPE_POINT, 0, 0, &away, &view), 0);
    // Hit testing works with changed render limits and must put them back, or later drawing in
    // this window would lose its shading flag.
    EXPECT_TRUE(gw->getRndLimits() & GW_ILLUM) << "the limits are restored";
}

TEST_F(SunLight, TheRenderDescriptorScalesToTheExposureAndAnswersAsASun) {
    INode* node = addSun({0, -100, 100});
    auto* desc = static_cast<LumoSunObjLightDesc*>(sunOf(node)->CreateLightDesc(node));
    ASSERT_NE(desc, nullptr);
    // The cast goes through one named base because the pointer to a base class can differ from the
    // descriptor's own address; the interface query has to return exactly that one.
    EXPECT_EQ(desc->GetInterface(LUMO_RENDER_LIGHT_INTERFACE),
              static_cast<BaseInterface*>(static_cast<LumoRenderLightWithChannels*>(desc)));
    EXPECT_EQ(desc->getLightFlags(), 4);
    RendContext rc;
    RenderGlobalContext rgc;
    // An exposure with a physical unit of 80000 gives a scale of pi / 80000, about 0.0000393. The
    // last case keeps it assigned but turns physical units off, and the scale must then ignore it.
    ToneOperator exposure(80000);
    LumoRenderer renderer;
    struct Case {
        const char* what;
        ToneOperator* op;
        bool physical;
        float scale;
    } cases[] = {{"no tone operator", nullptr, true, kPi / 1500},
                 {"the exposure's physical unit", &exposure, true, kPi / 80000},
                 {"physical scale off", &exposure, false, 1.0f}};
    for (const Case& c : cases) {
        renderer.physicalUnits = c.physical;
        ip()->AssignCurRenderer(&renderer);
        rgc.pToneOp = c.op;
        rgc.renderer = &renderer;
        // The same descriptor is updated for each case, so the scale has to be worked out again
        // each time and not kept from the first.
        ASSERT_EQ(desc->Update(0, rc, &rgc, TRUE, TRUE), 1);
        EXPECT_FLOAT_EQ(desc->params().unitScale, c.scale) << c.what;
        // No render in progress: no render threads to pool samplers for.
        EXPECT_EQ(desc->model()->poolCount, 0) << c.what;
    }
    EXPECT_TRUE(desc->enabled);

    // The scanline renderer's query from another shading context leaves its outputs alone.
    struct HostContext : ShadeContext {
    } host;
    // The odd starting values act as markers: any write by the refused query would show up in the
    // comparisons below.
    Point3 n, dir(7, 7, 7);
    Color colour(3, 3, 3);
    float dot = 5, coef = 5;
    EXPECT_FALSE(desc->Illuminate(host, n, colour, dir, dot, coef));
    EXPECT_EQ(colour, Color(3, 3, 3));
    EXPECT_EQ(dot, 5.0f);
    // A switched-off sun lights nothing.
    sunOf(node)->SetUseLight(FALSE);
    // The descriptor takes the switch over during Update, so it is updated again before it is
    // asked for light.
    desc->Update(0, rc, &rgc, TRUE, TRUE);
    LumoContext ctx;
    WhiteBRDF white;
    // The renderer's own context type is used here, so the black result and the refusal below come
    // from the switch and not from a foreign context.
    EXPECT_EQ(desc->computeDirectLight(ctx, white), Color());
    EXPECT_FALSE(desc->Illuminate(ctx, n, colour, dir, dot, coef));
    // The descriptor was made on request for this caller, so the test has to release it itself.
    desc->DeleteThis();
}

}  // namespace
