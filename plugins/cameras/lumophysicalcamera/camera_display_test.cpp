/*
 * Checks what the camera draws, the boxes it reports and what a click on it picks, by comparing
 * segment counts, points and node names with values worked out by hand. The fixture gives each
 * test a fresh camera on its own node under a fixed unit scale; tests change the camera mostly
 * through its parameter block and then call its methods directly. Further tests cover which
 * rollout controls are enabled, the lens file dialog, the guessed vertical shift and the SCTex
 * context, the last two without a camera. Selection, unit scale and the file dialog handler are
 * shared by the whole process, so whoever changes them has to put them back.
 */
#include <cmath>

#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <windows.h>

#include <host/hit_test.h>

#include "camera_dlgproc.h"
#include "lumo_camera.h"
#include "plugin_entry.h"
#include "resource.h"
#include "sctex.h"

namespace {

class CameraDisplay : public ::testing::Test {
  protected:
    CameraDisplay() {
        // The library's rollouts come from its resources, linked into this program.
        DllMain(GetModuleHandleA(nullptr), DLL_PROCESS_ATTACH, nullptr);
        // The scale is global to the host, so the old value is kept for the destructor. At 0.001
        // metres a unit is a millimetre, which makes the 2.5e-5 m circle of confusion 0.025 units
        // in the expected values below.
        before_ = GetMasterScale(UNITS_METERS);
        SetMasterScale(0.001);
        camera = new LumoCamera;
        node = GetCOREInterface()->CreateObjectNode(camera);
    }
    ~CameraDisplay() override {
        GetCOREInterface()->DeleteNode(node);
        SetMasterScale(before_);
    }
    // Segments drawn in a top view.
    std::size_t segments() {
        // A new view for each call keeps the count to this one Display; a reused one could still
        // hold the primitives of an earlier drawing.
        ViewExp vpt(1.0f, 640);
        camera->Display(0, node, &vpt, 0);
        return vpt.getGW()->primitives().size();
    }

    LumoCamera* camera;
    INode* node;
    double before_;
};

TEST_F(CameraDisplay, NearAndFarSurfacesFromTheHyperfocalDistance) {
    // computeDofDisplayPoints reads ownParams and not the parameter block, so the parameters must
    // be filled in again after every change of the block, as is done after the f-number below.
    camera->fillCameraParams(0, camera->ownParams, nullptr, 0);
    const float up[2] = {0, 1}, view[3] = {0, 0, 1};
    // f² / (c N) = 40² / (0.025 * 8) = 8000 against a focus of 200.
    DofPoints d = camera->computeDofDisplayPoints(0, 0, up, view);
    // The ray through the film centre runs down -z, hence the negative depths. The near factor is
    // 8000 / (8000 + 200) = 0.97561 and the far one 8000 / (8000 - 200) = 1.02564.
    EXPECT_NEAR(d.focusPoint.z, -200, 1e-3);
    EXPECT_NEAR(d.nearPoint.z, -200 * 0.97561, 1e-2);
    EXPECT_NEAR(d.farPoint.z, -200 * 1.02564, 1e-2);
    camera->pblock->SetValue(pc_f_number, 0, 1000.0f);  // hyperfocal 64 < 200
    camera->fillCameraParams(0, camera->ownParams, nullptr, 0);
    d = camera->computeDofDisplayPoints(0, 0, up, view);
    // With H = 1600 / (0.025 * 1000) = 64 the divisor H - s would be negative, so the far point
    // takes the near factor, 64 / 264, and the two surfaces coincide.
    EXPECT_FLOAT_EQ(d.farPoint.z, d.nearPoint.z);
}

TEST_F(CameraDisplay, ConeShownAsTheSettingAndTheSelectionSay) {
    // The icon's two boxes of twelve edges, each drawn once; no quad's diagonal.
    const std::size_t icon = 24, target = 1, dof = 4 + 3 * 144;
    camera->pblock->SetValue(pc_show_camera_cone, 0, 2);  // Never
    GetCOREInterface()->SelectNode(node);
    // Never wins over the selection: the node is selected here and still shows only its icon and
    // target line.
    EXPECT_EQ(segments(), icon + target);
    camera->pblock->SetValue(pc_show_camera_cone, 0, 0);  // Selected
    EXPECT_EQ(segments(), icon + target + dof);
    GetCOREInterface()->ClearNodeSelection();
    EXPECT_EQ(segments(), icon + target);
    camera->pblock->SetValue(pc_show_camera_cone, 0, 1);  // Always
    EXPECT_EQ(segments(), icon + target + dof);
    Box3 withCone, without;
    // Without a view the icon keeps its scale of 1, so the box comes out in the mesh's own units
    // and does not depend on any zoom.
    camera->GetLocalBoundBox(0, node, nullptr, withCone);
    camera->pblock->SetValue(pc_show_camera_cone, 0, 2);
    camera->GetLocalBoundBox(0, node, nullptr, without);
    // The far surface reaches beyond the focus distance of 200, much deeper than the front of the
    // lens at 11.4.
    EXPECT_LT(withCone.pmin.z, without.pmin.z);
    EXPECT_NEAR(without.pmin.z, -11.4, 1e-4) << "the icon alone";
    camera->SetExtendedDisplay(EXT_DISP_ONLY_SELECTED);
    camera->GetLocalBoundBox(0, node, nullptr, without);
    EXPECT_NEAR(without.pmin.z, -200, 1e-3) << "and the target point";

    // Manual clipping adds the near and far planes: two more 9 x 9 grids.
    camera->pblock->SetValue(pc_show_camera_cone, 0, 1);
    camera->SetManualClip(1);
    camera->SetClipDist(0, 1, 10);
    camera->SetClipDist(0, 2, 500);
    EXPECT_EQ(segments(), icon + target + dof + 2 * 144);
    Box3 clipped;
    camera->GetLocalBoundBox(0, node, nullptr, clipped);
    // The box samples the corners of the film, where the rays are slanted. Each distance is
    // divided by the cosine to the axis, so a corner point is more than 500 away yet its depth is
    // exactly 500.
    EXPECT_NEAR(clipped.pmin.z, -500, 1e-2) << "the far plane, across the axis";
}

TEST_F(CameraDisplay, WorldBoxHoldsIconTargetAndForZoomingOnlyThePlace) {
    Interface* ip = GetCOREInterface();
    ip->ClearNodeSelection();
    // With the depth-of-field surfaces off, only the icon and the target point shape the box.
    camera->pblock->SetValue(pc_show_camera_cone, 0, 2);
    node->SetNodeTM(0, Matrix3::Translation(Point3(100, 0, 0)));
    ViewExp vpt(1.0f, 640);
    Box3 box;
    camera->GetWorldBoundBox(0, node, &vpt, box);
    // The node is only moved, not turned, so it still looks down -z and its target point is (100,
    // 0, -200).
    EXPECT_NEAR(box.pmin.z, -200, 1e-3) << "the target point";
    EXPECT_LT(box.pmin.x, 100 - 1);
    camera->SetExtendedDisplay(EXT_DISP_ZOOM_EXT);
    camera->GetWorldBoundBox(0, node, &vpt, box);
    // The flag replaces the icon's vertices with the node's position, so the box shrinks to a line
    // from (100, 0, 0) to (100, 0, -200). The icon's back would otherwise push pmax.z above 0.
    EXPECT_EQ(box.pmin.x, 100);
    EXPECT_EQ(box.pmax.x, 100);
    EXPECT_EQ(box.pmax.z, 0);
}

TEST_F(CameraDisplay, HitTestFindsTheIcon) {
    ViewExp vpt(1.0f, 640);
    IPoint2 centre(320, 240), away(20, 20);
    Point3 s = vpt.getGW()->screenOf(Point3());
    centre = IPoint2{int(s.x), int(s.y)};
    EXPECT_EQ(camera->HitTest(0, node, 1, 0, 0, &centre, &vpt), 1);
    // A miss needs both of HitTest's tries to fail: the icon's edges, and then the line to the
    // target, which a top view sees end on at the origin's pixel.
    EXPECT_EQ(camera->HitTest(0, node, 1, 0, 0, &away, &vpt), 0);
}

// The line to the target picks the camera with its target, unless only the selection may be
// picked and the target is not in it; the icon picks the camera alone.
TEST_F(CameraDisplay, TheTargetLinePicksThePairOnlyWhereTheSelectionAllowsIt) {
    Interface* ip = GetCOREInterface();
    // The name comes before the target is made, because the cases below expect the target to be
    // called after it.
    node->SetName("cam");
    // A camera is targeted by default, so setting 1 alone would change nothing; going through 0
    // makes it a real change, which creates the target node.
    camera->pblock->SetValue(pc_targeted, 0, 0);
    camera->pblock->SetValue(pc_targeted, 0, 1);
    INode* target = node->GetTarget();
    ASSERT_NE(target, nullptr);
    // Moving the target along x lays the line across the top view. The point at x = 120 is then on
    // the line but well clear of the icon.
    target->SetNodeTM(0, Matrix3::Translation(Point3(200, 0, 0)));
    ViewExp vpt(1.0f, 640);
    Point3 onLine = vpt.getGW()->screenOf(Point3(120, 0, 0));
    node->EvalWorldState(0);  // aims the camera at its target
    // This is a back corner of the icon's body, off the axis along which the target line runs, so
    // only the icon can answer there. The matrix has to be read after the camera is aimed, or the
    // corner would be projected for the old direction.
    Point3 onIcon = vpt.getGW()->screenOf(Point3(6.4f, 6.4f, 5) * camera->getIconTM(0, node, &vpt));
    struct Case {
        const char* what;
        Point3 at;
        bool targetSelected;
        int flags;
        std::vector<std::string> picked;
    };
    const std::vector<Case> cases = {
        {"line", onLine, false, 0, {"cam", "cam.Target"}},
        {"line, selection only", onLine, false, HIT_SELONLY, {}},
        {"line, both selected", onLine, true, HIT_SELONLY, {"cam", "cam.Target"}},
        {"icon, selection only", onIcon, false, HIT_SELONLY, {"cam"}},
    };
    for (const Case& c : cases) {
        // Each case starts with the camera alone selected; the 0 passed for the target adds it
        // without dropping the camera.
        ip->SelectNode(node);
        if (c.targetSelected)
            ip->SelectNode(target, 0);
        IPoint2 at{int(c.at.x), int(c.at.y)};
        std::vector<std::string> picked;
        // Only the camera's node is offered for testing. The target's name can still appear,
        // because a hit on the line marks the node as a pair with its target through
        // SetTargetNodePair.
        for (INode* n : host::HitTestNodes(0, {node}, HITTYPE_POINT, 0, c.flags, &at, &vpt))
            picked.push_back(n->GetName());
        EXPECT_EQ(picked, c.picked) << c.what;
    }
    ip->ClearNodeSelection();
}

TEST_F(CameraDisplay, RolloutRulesAndTheLensFileBrowser) {
    Interface* ip = GetCOREInterface();
    // The parameter maps exist only while the rollouts are open, so this comes before any GetMap,
    // and EndEditParams closes them before the fixture deletes the node.
    camera->BeginEditParams(ip, BEGIN_EDIT_CREATE, nullptr);
    IParamMap2* basic = camera->pblock->GetMap(pc_map_basic);
    IParamMap2* distortion = camera->pblock->GetMap(pc_map_distortion);
    ASSERT_TRUE(basic && distortion);
    // Asks the real window of the control, so a rule counts only once it has reached the dialog.
    auto enabled = [](IParamMap2* m, int id) {
        return IsWindowEnabled(GetDlgItem(m->GetHWnd(), id)) != FALSE;
    };
    EXPECT_TRUE(enabled(basic, IDC_SHUTTER_SPEED_EDIT));
    EXPECT_FALSE(enabled(basic, IDC_LATENCY_EDIT));
    EXPECT_FALSE(enabled(basic, IDC_FOV_EDIT));
    EXPECT_TRUE(IsWindowVisible(GetDlgItem(basic->GetHWnd(), IDC_TDIST_TEXT)));
    EXPECT_FALSE(IsWindowVisible(GetDlgItem(basic->GetHWnd(), IDC_TDIST_EDIT)));
    // A targeted camera's distance comes from the scene and shows as text, as it is set.
    camera->SetTDist(0, 123.5f);
    char text[32] = {};
    GetDlgItemTextA(basic->GetHWnd(), IDC_TDIST_TEXT, text, sizeof text);
    EXPECT_STREQ(text, "123.500");
    EXPECT_TRUE(enabled(basic, IDC_TARGETED_LABEL)) << "not the camera being created";
    camera->pblock->SetValue(pc_type, 0, 2);
    camera->pblock->SetValue(pc_specify_fov, 0, 1);
    // Type 2 trades the shutter speed for the latency, and specifying the field of view trades the
    // focal length for the angle.
    EXPECT_FALSE(enabled(basic, IDC_SHUTTER_SPEED_EDIT));
    EXPECT_TRUE(enabled(basic, IDC_LATENCY_EDIT));
    EXPECT_TRUE(enabled(basic, IDC_FOV_EDIT));
    EXPECT_FALSE(enabled(basic, IDC_FOCAL_EDIT));
    EXPECT_FALSE(enabled(distortion, IDC_LENS_FILE_BUTTON));
    EXPECT_TRUE(enabled(distortion, IDC_DISTORTION_EDIT));
    // Type 2 takes its distortion from a lens file and type 3 from a map, so each enables its own
    // control and disables the other's.
    camera->pblock->SetValue(pc_distortion_type, 0, 2);
    EXPECT_TRUE(enabled(distortion, IDC_LENS_FILE_BUTTON));
    EXPECT_TRUE(enabled(distortion, IDC_LENS_FILE_EDIT));
    EXPECT_FALSE(enabled(distortion, IDC_DISTORTION_EDIT));
    EXPECT_FALSE(enabled(distortion, IDC_DIST_MAP));
    camera->pblock->SetValue(pc_distortion_type, 0, 3);
    EXPECT_TRUE(enabled(distortion, IDC_DIST_MAP));
    EXPECT_FALSE(enabled(distortion, IDC_LENS_FILE_BUTTON));

    std::vector<std::pair<std::string, std::string>> filters;
    std::string title;
    // The handler stands in for the file dialog, so the test needs no user. It captures local
    // variables by reference and must be replaced by the previous one before they go out of scope.
    auto previous = win::setFileDialogHandler(
        [&](win::FileDialogKind, OPENFILENAMEA& r) -> std::optional<std::string> {
            filters = win::fileDialogFilters(r);
            title = r.lpstrTitle;
            return std::string("/lenses/wide.lxlens");
        });
    // SendMessage returns only after the dialog procedure has handled the click, so the chosen
    // path is already stored when the handler is put back.
    SendMessageA(distortion->GetHWnd(), WM_COMMAND, MAKEWPARAM(IDC_LENS_FILE_BUTTON, BN_CLICKED),
                 0);
    win::setFileDialogHandler(previous);
    EXPECT_STREQ(camera->pblock->GetStr(pc_lens_file, 0), "/lenses/wide.lxlens");
    EXPECT_EQ(title, "Choose lens file");
    ASSERT_EQ(filters.size(), 4u);
    EXPECT_EQ(filters[0].second, "*.lens;*.lxlens");
    EXPECT_EQ(filters[2].first, "Lumo lens file (*.lxlens)");
    camera->EndEditParams(ip, END_EDIT_REMOVEUI, nullptr);
}

TEST(CameraGuesses, VerticalShiftKeepsVerticalsUpright) {
    // A camera looking along +y, tilted up by 30 degrees about its x axis.
    double th = 30 * 3.14159265358979 / 180;
    // The rows are the camera's axes and it looks along minus the third, here (0, 1, 0). A level
    // view needs no shift.
    Matrix3 level(Point3(1, 0, 0), Point3(0, 0, 1), Point3(0, -1, 0), Point3());
    EXPECT_NEAR(guessVerticalShift(level), 0, 1e-7);
    Matrix3 up(Point3(1, 0, 0), Point3(0, -float(std::sin(th)), float(std::cos(th))),
               Point3(0, -float(std::cos(th)), -float(std::sin(th))), Point3());
    // The shift is the tangent of the tilt, about 0.577 for 30 degrees, positive looking up and
    // negative looking down.
    EXPECT_NEAR(guessVerticalShift(up), std::tan(th), 1e-5);
    Matrix3 down(Point3(1, 0, 0), Point3(0, float(std::sin(th)), float(std::cos(th))),
                 Point3(0, -float(std::cos(th)), float(std::sin(th))), Point3());
    EXPECT_NEAR(guessVerticalShift(down), -std::tan(th), 1e-5);
    // Looking straight down: no finite shift, none set.
    Matrix3 straightDown(Point3(1, 0, 0), Point3(0, 1, 0), Point3(0, 0, 1), Point3());
    // The tangent grows without bound towards 90 degrees, so the guess has to answer 0 here and
    // not a huge number.
    EXPECT_EQ(guessVerticalShift(straightDown), 0);
}

TEST(SCTexContext, AnswersFromItsMembers) {
    SCTex sc;
    sc.size = 4;
    sc.point = Point3(2, 0, 4);
    sc.uvw = Point3(0.25f, 0.75f, 0.5f);
    sc.duvw = Point3(0.01f, 0.02f, 0);
    // The expected values map a cube from 0 to size onto -1 to 1: with size 4, the coordinates 2,
    // 0 and 4 become 0, -1 and 1.
    EXPECT_EQ(sc.PObjRelBox(), Point3(0, -1, 1));
    Point2 uv, duv;
    sc.ScreenUV(uv, duv);
    EXPECT_EQ(uv.x, 0.25f);
    EXPECT_EQ(uv.y, 0.75f);
    EXPECT_EQ(duv.y, 0.02f);
    EXPECT_EQ(sc.UVW(3), sc.uvw);
    EXPECT_EQ(sc.PointTo(sc.point, REF_WORLD), sc.point);
    sc.SetNormal(Point3(1, 0, 0));
    sc.SetView(Point3(0, 1, 0));
    EXPECT_EQ(sc.OrigNormal(), Point3(1, 0, 0));
    EXPECT_EQ(sc.OrigView(), Point3(0, 1, 0));
    EXPECT_TRUE(sc.InMtlEditor());
    EXPECT_EQ(sc.NodeID(), -1);

    // What a surface would supply answers neutrally; the footprint follows the point's change.
    sc.dpoint = Point3(3, 4, 0);
    // The diameter is the length of dpoint: the square root of 9 + 16 is 5.
    EXPECT_FLOAT_EQ(sc.RayDiam(), 5);
    EXPECT_EQ(sc.Light(0), nullptr);
    AColor cached;
    EXPECT_FALSE(sc.GetCache(nullptr, cached));
    EXPECT_EQ(sc.GetSampleSizeScale(), 1);
    EXPECT_EQ(sc.DiffuseIllum(), Color());
    EXPECT_EQ(sc.EvalGlobalEnvironMap(Point3(0, 0, 1)), AColor(0, 0, 0, 0));
    // Render elements come from the global render context, none without one.
    EXPECT_EQ(sc.NRenderElements(), 0);
    struct TwoElements : RenderGlobalContext {
        int NRenderElements() override { return 2; }
    } globals;
    sc.globContext = &globals;
    EXPECT_EQ(sc.NRenderElements(), 2);
    // TwoElements overrides only the count, so asking for an element still gives null; callers
    // must check it even for an index below the count.
    EXPECT_EQ(sc.GetRenderElement(0), nullptr);
}

}  // namespace
