// The IES light as the host's viewports and tools see it: creation by mouse, switching its
// target on and off, its drawing, hit testing and box, the web of its distribution, and the
// photometric light that stands in for it in the host's viewport shading.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <string>

#include <host/builtin_classes.h>
#include <host/control.h>
#include <host/graphics_window.h>
#include <host/hold.h>
#include <host/inode.h>
#include <host/interface.h>
#include <host/mouse_create.h>
#include <host/photometric_light.h>
#include <host/scene_file.h>
#include <host/target.h>
#include <host/units.h>

#include "lumoies.h"

namespace LumoUtils {
namespace {

// A type C profile over the vertical angles given, one column or two (0 and 90 degrees).
std::string writeProfile(const std::string& name, const std::string& vertical,
                         const std::string& candela, int columns = 1) {
    const std::string path = testing::TempDir() + "/" + name;
    int n = 1;
    for (char c : vertical)
        n += c == ' ';
    std::ofstream(path) << "IESNA:LM-63-2002\nTILT=NONE\n1 -1 1 " << n << " " << columns
                        << " 1 2 0 0 0\n1 1 10\n"
                        << vertical << "\n"
                        << (columns == 1 ? "0" : "0 90") << "\n"
                        << candela << "\n";
    return path;
}

class LumoIESHost : public ::testing::Test {
  protected:
    void SetUp() override {
        ip()->ResetScene();
        SetMasterScale(1.0);
        light = static_cast<LumoIES*>(GetLumoIESDesc()->Create(FALSE));
        node = ip()->CreateObjectNode(light);
        node->SetName("lamp");
    }
    void TearDown() override {
        ip()->ResetScene();
        SetMasterScale(kDefaultMetresPerUnit);
    }
    static Interface* ip() { return GetCOREInterface(); }
    Point3 minusZ() const { return -node->GetNodeTM(0).GetRow(2).Normalize(); }
    // The scene saved and loaded again: the light of the node "lamp" then, or null.
    static LumoIES* savedAndLoaded() {
        host::registerBuiltinClasses();
        host::ClassDirectory::instance().add(GetLumoIESDesc());
        const std::vector<std::uint8_t> bytes = host::SaveScene(ip());
        ip()->ResetScene();
        std::string error;
        if (!host::LoadScene(ip(), bytes.data(), bytes.size(), error)) {
            ADD_FAILURE() << error;
            return nullptr;
        }
        INode* lamp = ip()->GetINodeByName("lamp");
        return lamp ? static_cast<LumoIES*>(lamp->GetObjectRef()) : nullptr;
    }
    LumoIES* light = nullptr;
    INode* node = nullptr;
};

TEST_F(LumoIESHost, ADragCreatesALightAimedAtItsTargetAndAClickInPlaceCreatesNothing) {
    ip()->ResetScene();
    theHold.Reset();
    ViewExp view(1.0f, 640);
    IPoint2 snapped;
    const Point3 start = view.SnapPoint({100, 100}, snapped),
                 end = view.SnapPoint({300, 100}, snapped);
    using host::MouseEvent;
    const int played = host::createByCommandMode(ip(), GetLumoIESDesc(), &view,
                                                 {{MOUSE_FREEMOVE, {90, 90}},
                                                  {MOUSE_POINT, {100, 100}},
                                                  {MOUSE_MOVE, {200, 100}},
                                                  {MOUSE_POINT, {300, 100}}});
    EXPECT_EQ(played, 4);
    ASSERT_EQ(ip()->SceneNodes().size(), 2u);
    INode* lamp = ip()->GetINodeByName("LumoIES");
    INode* target = ip()->GetINodeByName("LumoIES.Target");
    ASSERT_NE(lamp, nullptr);
    ASSERT_NE(target, nullptr);
    EXPECT_EQ(lamp->GetTarget(), target);
    EXPECT_EQ(lamp->GetWireColor(), GetUIColorWire(COLOR_LIGHT_OBJ));
    EXPECT_NEAR(Length(lamp->GetNodeTM(0).GetTrans() - start), 0, 1e-4f);
    EXPECT_NEAR(Length(target->GetNodeTM(0).GetTrans() - end), 0, 1e-4f);
    EXPECT_TRUE(ip()->IsSelected(target));
    ASSERT_EQ(theHold.NumUndoEntries(), 1);
    EXPECT_STREQ(theHold.UndoLabel(0), "Create Lumo IES light");

    // Released where it was pressed, or given up before the drag ends: nothing stays.
    for (const std::vector<MouseEvent>& events :
         {std::vector<MouseEvent>{{MOUSE_POINT, {50, 50}}, {MOUSE_POINT, {51, 50}}},
          std::vector<MouseEvent>{{MOUSE_POINT, {50, 50}}, {MOUSE_MOVE, {80, 50}}},
          std::vector<MouseEvent>{}}) {
        host::createByCommandMode(ip(), GetLumoIESDesc(), &view, events);
        EXPECT_EQ(ip()->SceneNodes().size(), 2u) << events.size() << " messages";
    }
    EXPECT_EQ(theHold.NumUndoEntries(), 1);

    // The host's default creation: one click makes a light.
    host::Creation made =
        host::createByMouse(ip(), GetLumoIESDesc(), &view, {{MOUSE_POINT, {10, 10}}});
    EXPECT_NE(made.node, nullptr);
    EXPECT_EQ(made.messages, 1);
    theHold.Reset();
}

TEST_F(LumoIESHost, SwitchingTheTargetOnAndOffKeepsWhereTheLightPoints) {
    // A free light tilted towards +X, 10 units up.
    node->SetNodeTM(0, Matrix3::RotateY(0.5f) * Matrix3::Translation({0, 0, 10}));
    const Point3 pointing = minusZ();
    light->pblock->SetValue(ies_targeted, 0, 0);
    light->pblock->SetValue(ies_target_distance, 0, 8.0f);
    light->pblock->SetValue(ies_targeted, 0, 1);
    INode* target = ip()->GetINodeByName("lamp.Target");
    ASSERT_NE(target, nullptr);
    EXPECT_EQ(node->GetTarget(), target);
    EXPECT_TRUE(target->IsTarget());
    EXPECT_EQ(node->GetTMController()->ClassID(), LOOKAT_CONTROL_CLASS_ID);
    EXPECT_NEAR(Length(target->GetNodeTM(0).GetTrans() - (Point3(0, 0, 10) + pointing * 8)), 0,
                1e-4f);
    EXPECT_NEAR(DotProd(minusZ(), pointing), 1, 1e-5f);

    // The target moved: switching off keeps the new aim and measures the new distance.
    target->SetNodeTM(0, Matrix3::Translation({6, 0, 2}));
    const Point3 aimed = minusZ();
    light->pblock->SetValue(ies_targeted, 0, 0);
    EXPECT_EQ(ip()->GetINodeByName("lamp.Target"), nullptr);
    EXPECT_EQ(node->GetTarget(), nullptr);
    EXPECT_NEAR(DotProd(minusZ(), aimed), 1, 1e-5f);
    EXPECT_NEAR(node->GetNodeTM(0).GetTrans().z, 10, 1e-4f);
    EXPECT_NEAR(light->pblock->GetFloat(ies_target_distance, 0), 10, 1e-4f);
}

TEST_F(LumoIESHost, TheWebFollowsTheCandelaAndGuardsTablesWithNoSpreadOrNoLight) {
    light->pblock->SetValue(ies_file, 0,
                            writeProfile("web.ies", "0 45 90 180", "1000 1000 500 0").c_str());
    light->buildDistributionWeb();
    ASSERT_EQ(light->webMesh.getNumVerts(), 361);
    ASSERT_EQ(light->webMesh.getNumFaces(), 684);
    float longest = 0;
    for (const Point3& v : light->webMesh.verts) {
        ASSERT_TRUE(std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z));
        longest = std::max(longest, Length(v));
    }
    // The web reaches as far as the profile's peak (the smooth lookup may overshoot a little).
    const float peak = 1000 / 3.1415927f;
    EXPECT_GE(longest, peak * 0.999f);
    EXPECT_LE(longest, peak * 1.1f);
    EXPECT_NEAR(light->webScale, 0.05f / Length(light->webMesh.getBoundingBox().Width()), 1e-6f);

    // One vertical angle has no spread to divide by; a table of zeros no size to scale.
    struct Case {
        const char *vertical, *candela;
        bool drawn;
    } cases[] = {{"0", "800", true}, {"0 90 180", "0 0 0", false}};
    int n = 0;
    for (const Case& c : cases) {
        const std::string name = "guard" + std::to_string(n++) + ".ies";
        light->pblock->SetValue(ies_file, 0, writeProfile(name, c.vertical, c.candela).c_str());
        light->buildDistributionWeb();
        for (const Point3& v : light->webMesh.verts)
            ASSERT_TRUE(std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z))
                << c.vertical;
        EXPECT_EQ(light->webScale > 0, c.drawn) << c.vertical;
        Box3 box;
        light->GetLocalBoundBox(0, node, nullptr, box);
        EXPECT_TRUE(std::isfinite(box.pmin.x) && std::isfinite(box.pmax.z)) << c.vertical;
    }
    // A file that can't be read leaves no web of the one before.
    light->pblock->SetValue(ies_file, 0, (testing::TempDir() + "/missing.ies").c_str());
    light->buildDistributionWeb();
    EXPECT_EQ(light->webMesh.getNumFaces(), 0);
}

TEST_F(LumoIESHost, DrawingShowsTheStateTheTargetLineAndAWebOfOneSizeOnTheScreen) {
    light->pblock->SetValue(
        ies_file, 0, writeProfile("draw.ies", "0 90 180", "1000 600 0 900 500 0", 2).c_str());
    node->SetNodeTM(0, Matrix3::Translation({0, 0, 20}));
    INode* target = host::CreateTargetFor(ip(), node, {0, 0, 0});
    ASSERT_NE(target, nullptr);
    node->SetWireColor(GetUIColorWire(COLOR_LIGHT_OBJ));
    auto drawn = [&](float pixelsPerUnit) {
        ViewExp view(pixelsPerUnit, 400, Point3(-200 / pixelsPerUnit, -200 / pixelsPerUnit, 0));
        light->Display(0, node, &view, 0);
        return view.getGW()->primitives();
    };
    const auto prims = drawn(10);
    int markers = 0, targetLines = 0;
    Box3 web;
    for (const auto& p : prims) {
        if (p.kind == GraphicsWindow::Kind::Marker) {
            ++markers;
            EXPECT_NEAR(Length(p.points[0] - Point3(0, 0, 20)), 0, 1e-4f);
        }
        if (p.kind == GraphicsWindow::Kind::Segment &&
            Length(p.points[1] - Point3(0, 0, 0)) < 1e-3f) {
            ++targetLines;
            EXPECT_NEAR(Length(p.colour - GetUIColor(COLOR_TARGET_LINE)), 0, 1e-6f);
        }
    }
    EXPECT_EQ(markers, 1);
    EXPECT_EQ(targetLines, 1);
    // The unselected light draws in the lights' colour; selected, in the selection's; off,
    // at a quarter.
    EXPECT_NEAR(Length(prims.front().colour - GetUIColor(COLOR_LIGHT_OBJ)), 0, 1e-6f);
    ip()->SelectNode(node);
    EXPECT_NEAR(Length(drawn(10).front().colour - GetUIColor(COLOR_SELECTION)), 0, 1e-6f);
    ip()->ClearNodeSelection();
    light->pblock->SetValue(ies_enabled, 0, 0);
    EXPECT_NEAR(Length(drawn(10).front().colour - GetUIColor(COLOR_LIGHT_OBJ) * 0.25f), 0, 1e-6f);
    light->pblock->SetValue(ies_enabled, 0, 1);

    // Zoomed out twice as far, the web is twice as big in the world: the same on the screen.
    auto webExtent = [&](float pixelsPerUnit) {
        light->pblock->SetValue(ies_show_distribution, 0, 0);
        const std::size_t without = drawn(pixelsPerUnit).size();
        light->pblock->SetValue(ies_show_distribution, 0, 1);
        const auto all = drawn(pixelsPerUnit);
        Box3 box;
        for (std::size_t i = without; i < all.size(); ++i)
            box += all[i].points[0];
        return Length(box.Width());
    };
    const float near = webExtent(10), far = webExtent(5);
    EXPECT_GT(near, 0);
    EXPECT_NEAR(far / near, 2, 1e-3f);

    // A pick at the light hits it, one far off misses; the box holds the target line.
    ViewExp view(10, 400, Point3(-20, -20, 0));
    IPoint2 at{200, 200}, off{20, 380};
    EXPECT_TRUE(light->HitTest(0, node, HITTYPE_POINT, 0, 0, &at, &view));
    EXPECT_FALSE(light->HitTest(0, node, HITTYPE_POINT, 0, 0, &off, &view));
    EXPECT_TRUE(view.getGW()->primitives().empty());
    Box3 box;
    light->GetWorldBoundBox(0, node, &view, box);
    EXPECT_NEAR(box.pmin.z, 0, 1e-3f);
    EXPECT_GE(box.pmax.z, 20.0f);
}

TEST_F(LumoIESHost, TheViewportProxyFollowsTheLightWhileViewportShadingIsOn) {
    IParamBlock2* pb = light->pblock;
    PhotometricLight* proxy = light->proxyLight;
    ASSERT_NE(proxy, nullptr);
    EXPECT_EQ(proxy->distribution, PhotometricLight::kWebDistribution);
    EXPECT_FLOAT_EQ(proxy->intensity, 1700);
    EXPECT_FLOAT_EQ(proxy->targetDistance, -200);
    EXPECT_TRUE(proxy->useKelvin);
    pb->SetValue(ies_power, 0, 900.0f);
    pb->SetValue(ies_rotation_Y, 0, 30.0f);
    pb->SetValue(ies_cast_shadows, 0, 0);
    pb->SetValue(ies_color, 0, Color(1, 0.5f, 0.25f));
    EXPECT_FLOAT_EQ(proxy->intensity, 900);
    EXPECT_FLOAT_EQ(proxy->webRotation[1], 30);
    EXPECT_EQ(proxy->GetShadow(), 0);
    EXPECT_EQ(proxy->filterColor, Color(1, 0.5f, 0.25f));
    EXPECT_FLOAT_EQ(proxy->kelvin, 6500);
    // A temperature shows through the proxy's own, with a white filter.
    pb->SetValue(ies_color_temperature, 0, 3000.0f);
    pb->SetValue(ies_color_mode, 0, 1);
    EXPECT_FLOAT_EQ(proxy->kelvin, 3000);
    EXPECT_EQ(proxy->filterColor, Color(1, 1, 1));
    light->SetTDist(0, 50);
    EXPECT_FLOAT_EQ(proxy->targetDistance, -50);
    // The host's viewport sees the proxy's state and its interfaces.
    LightState ls;
    Interval valid = FOREVER;
    light->EvalLightState(0, valid, &ls);
    EXPECT_FLOAT_EQ(ls.intens, 900);
    EXPECT_EQ(light->GetInterface(PHOTOMETRIC_LIGHT_INTERFACE),
              proxy->GetInterface(PHOTOMETRIC_LIGHT_INTERFACE));

    // Saved and loaded, the light keeps its proxy as it was.
    LumoIES* loaded = savedAndLoaded();
    ASSERT_NE(loaded, nullptr);
    ASSERT_NE(loaded->proxyLight, nullptr);
    EXPECT_FLOAT_EQ(loaded->proxyLight->intensity, 900);
    EXPECT_FLOAT_EQ(loaded->proxyLight->kelvin, 3000);
    EXPECT_FLOAT_EQ(loaded->proxyLight->webRotation[1], 30);

    // Viewport shading off: no proxy, and the light answers for itself.
    loaded->pblock->SetValue(ies_enable_viewport_shading, 0, 0);
    EXPECT_EQ(loaded->proxyLight, nullptr);
    EXPECT_EQ(loaded->GetInterface(PHOTOMETRIC_LIGHT_INTERFACE), nullptr);
    loaded->EvalLightState(0, valid, &ls);
    EXPECT_NEAR(ls.intens, 900 / 39.47842f * 3.1415927f / 1500, 1e-5f);
    loaded->pblock->SetValue(ies_enable_viewport_shading, 0, 1);
    ASSERT_NE(loaded->proxyLight, nullptr);
    EXPECT_FLOAT_EQ(loaded->proxyLight->intensity, 900);
}

TEST_F(LumoIESHost, TheViewportProxyAnimatesThroughCopiesOfTheLightsColourControllers) {
    IParamBlock2* pb = light->pblock;
    PhotometricLight* proxy = light->proxyLight;
    ASSERT_NE(proxy, nullptr);
    auto keyed = [&](ParamID id, SClass_ID kind, auto first, auto last) {
        Control* c = CreateValueControl(kind);
        pb->SetValue(id, 0, first);
        EXPECT_TRUE(pb->SetControllerByID(id, 0, c));
        ip()->SetAnimateButtonState(TRUE);
        pb->SetValue(id, 160, last);
        ip()->SetAnimateButtonState(FALSE);
        return c;
    };
    // Colour mode: the filter animates through its own copy of the colour's controller.
    Control* colour = keyed(ies_color, CTRL_POINT3_CLASS_ID, Color(1, 1, 1), Color(0, 0, 1));
    ASSERT_NE(proxy->filterControl(), nullptr);
    EXPECT_NE(proxy->filterControl(), colour) << "a copy, not the light's own";
    EXPECT_EQ(proxy->kelvinControl(), nullptr);
    EXPECT_EQ(proxy->GetRGBColor(80), Color(0.5f, 0.5f, 1));
    EXPECT_FLOAT_EQ(proxy->kelvinAt(80), 6500);

    // Temperature mode: the temperature's controller is copied and the filter's goes, as it
    // does when the temperature itself changes later.
    keyed(ies_color_temperature, CTRL_FLOAT_CLASS_ID, 3000.0f, 6000.0f);
    pb->SetValue(ies_color_mode, 0, 1);
    ASSERT_NE(proxy->kelvinControl(), nullptr);
    EXPECT_NE(proxy->kelvinControl(), pb->GetControllerByID(ies_color_temperature));
    EXPECT_EQ(proxy->filterControl(), nullptr);
    EXPECT_FLOAT_EQ(proxy->kelvinAt(80), 4500);
    EXPECT_EQ(proxy->GetRGBColor(80), Color(1, 1, 1));
    ip()->SetAnimateButtonState(TRUE);
    pb->SetValue(ies_color_temperature, 160, 9000.0f);
    ip()->SetAnimateButtonState(FALSE);
    EXPECT_EQ(proxy->filterControl(), nullptr);
    EXPECT_FLOAT_EQ(proxy->kelvinAt(80), 6000) << "the copy is taken again from the new keys";

    // A saved scene and a clone keep the proxy's copies.
    LumoIES* loaded = savedAndLoaded();
    ASSERT_NE(loaded, nullptr);
    ASSERT_NE(loaded->proxyLight, nullptr);
    EXPECT_FLOAT_EQ(loaded->proxyLight->kelvinAt(80), 6000);
    RemapDir remap;
    auto* copy = static_cast<LumoIES*>(remap.CloneRef(loaded));
    ASSERT_NE(copy->proxyLight, nullptr);
    ASSERT_NE(copy->proxyLight->kelvinControl(), nullptr);
    EXPECT_NE(copy->proxyLight->kelvinControl(), loaded->proxyLight->kelvinControl());
    EXPECT_FLOAT_EQ(copy->proxyLight->kelvinAt(160), 9000);

    // Back in colour mode the filter follows the colour's controller again.
    loaded->pblock->SetValue(ies_color_mode, 0, 0);
    EXPECT_EQ(loaded->proxyLight->kelvinControl(), nullptr);
    ASSERT_NE(loaded->proxyLight->filterControl(), nullptr);
    EXPECT_EQ(loaded->proxyLight->GetRGBColor(160), Color(0, 0, 1));
    copy->DeleteMe();
}

}  // namespace
}  // namespace LumoUtils
