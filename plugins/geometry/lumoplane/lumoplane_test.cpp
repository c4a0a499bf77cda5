// The plane on the host side: its entry and class, its block and rollout, the icon it draws
// and hits, its boxes, its creation by one click, and its empty mesh for other renderers.
#include <gtest/gtest.h>

#include <algorithm>

#include <host.h>
#include <plugin_entry.h>

#include "lumoplane.h"
#include "resource.h"

namespace {

class Plane : public ::testing::Test {
  protected:
    void SetUp() override {
        DllMain(GetModuleHandleA(nullptr), DLL_PROCESS_ATTACH, nullptr);
        ip->ResetScene();
        plane = static_cast<InfinitePlane*>(GetInfinitePlaneDesc()->Create(FALSE));
        node = ip->CreateObjectNode(plane);
    }
    void TearDown() override { ip->ResetScene(); }

    int count(const GraphicsWindow& gw, GraphicsWindow::Kind kind) {
        return int(std::count_if(gw.primitives().begin(), gw.primitives().end(),
                                 [&](const auto& p) { return p.kind == kind; }));
    }

    Interface* ip = GetCOREInterface();
    InfinitePlane* plane = nullptr;
    INode* node = nullptr;
};

TEST_F(Plane, EntryClassAndBlock) {
    EXPECT_STREQ(LibDescription(), "Infinite plane plug-on for Lumo");
    EXPECT_EQ(LibNumberClasses(), 1);
    EXPECT_EQ(LibClassDesc(0), GetInfinitePlaneDesc());
    EXPECT_EQ(LibClassDesc(1), nullptr);
    ClassDesc2* cd = GetInfinitePlaneDesc();
    EXPECT_EQ(cd->ClassID(), Class_ID(0x628140f6, 0x3bdb0e0c));
    EXPECT_EQ(cd->SuperClassID(), 0x10u);
    EXPECT_STREQ(cd->Category(), "Lumo");
    EXPECT_STREQ(cd->InternalName(), "LumoPlane");
    EXPECT_EQ(plane->NumRefs(), 1);
    EXPECT_EQ(plane->GetParamBlockByID(0), plane->pblock);
    EXPECT_EQ(plane->GetParamBlockByID(1), nullptr);
    EXPECT_EQ(plane->SubAnimName(0), "Parameters");
    EXPECT_EQ(plane->pblock->GetInt(plane_iconText_on, 0), 1);
    EXPECT_EQ(plane->GetInterface(LumoUtils::LUMO_RENDER_OBJECT_INTERFACE),
              static_cast<LumoUtils::LumoRenderObject*>(plane));
    // Other renderers get an empty mesh the plane keeps.
    BOOL needDelete = TRUE;
    Mesh* mesh = plane->GetRenderMesh(0, node, needDelete);
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(mesh->getNumFaces(), 0);
    EXPECT_FALSE(needDelete);
}

TEST_F(Plane, EditingOpensTheRolloutWithItsProcedureAndTheCheckBoxSetsTheBlock) {
    plane->BeginEditParams(ip, 0, nullptr);
    ASSERT_NE(plane->dialogProc(), nullptr);
    EXPECT_EQ(plane->dialogProc()->plane(), plane);
    IParamMap2* map = GetInfinitePlaneDesc()->GetParamMap(plane->pblock->GetDesc());
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(map->GetUserDlgProc(), plane->dialogProc());
    HWND check = GetDlgItem(map->GetHWnd(), IDC_ICONTEXT_CHECK);
    ASSERT_NE(check, nullptr);
    EXPECT_EQ(SendMessageA(check, BM_GETCHECK, 0, 0), BST_CHECKED);
    SendMessageA(check, BM_SETCHECK, BST_UNCHECKED, 0);
    SendMessageA(map->GetHWnd(), WM_COMMAND, MAKEWPARAM(IDC_ICONTEXT_CHECK, BN_CLICKED),
                 LPARAM(check));
    EXPECT_EQ(plane->pblock->GetInt(plane_iconText_on, 0), 0);
    plane->EndEditParams(ip, 0, nullptr);
    EXPECT_EQ(plane->dialogProc(), nullptr);
    EXPECT_EQ(GetInfinitePlaneDesc()->GetParamMap(plane->pblock->GetDesc()), nullptr);
}

TEST_F(Plane, IconIsElevenSegmentsTwoFacesAndALabelWhenOn) {
    ViewExp view(1.0f, 360);  // 360 units wide: the icon at its own size
    plane->Display(0, node, &view, 0);
    GraphicsWindow& gw = *view.getGW();
    EXPECT_EQ(count(gw, GraphicsWindow::Kind::Segment), 11);
    EXPECT_EQ(count(gw, GraphicsWindow::Kind::Triangle), 2);
    // The arrow's head ends one fifth of the way to each corner.
    bool arrowEnd = false;
    for (const auto& p : gw.primitives())
        if (p.kind == GraphicsWindow::Kind::Segment && p.points[1] == Point3(8, 8, 32))
            arrowEnd = true;
    EXPECT_TRUE(arrowEnd);
    std::vector<GraphicsWindow::Primitive> texts;
    for (const auto& p : gw.primitives())
        if (p.kind == GraphicsWindow::Kind::Text)
            texts.push_back(p);
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts[0].text, "LumoPlane");
    EXPECT_EQ(texts[0].colour, Point3(0, 0, 0));
    EXPECT_EQ(texts[1].colour, Point3(1, 1, 1));
    EXPECT_EQ(texts[0].points[0], Point3(-27, -6, 0));
    EXPECT_EQ(texts[1].points[0], Point3(-28, -7, 0));

    gw.clear();
    gw.setRndLimits(GW_WIREFRAME);
    plane->pblock->SetValue(plane_iconText_on, 0, 0);
    plane->Display(0, node, &view, 0);
    EXPECT_EQ(count(gw, GraphicsWindow::Kind::Segment), 11);
    EXPECT_EQ(count(gw, GraphicsWindow::Kind::Triangle), 0);
    EXPECT_EQ(count(gw, GraphicsWindow::Kind::Text), 0);
}

TEST_F(Plane, ClicksHitTheIconAndTheLabelOnlyWhileItShows) {
    // Seen from above, 1 pixel a unit; the label spans x -28..27 at y -7..6, past the
    // arrow's shadow on the screen but inside the square, so it is tested where the square's
    // fill is absent: in wireframe.
    ViewExp view(1.0f, 360, Point3(-180, -180, 0));
    view.getGW()->setRndLimits(GW_WIREFRAME);
    struct Case {
        IPoint2 click;
        bool label;
        bool hit;
    };
    const Case cases[] = {
        {{180 + 40, 180 + 10}, true, true},     // on the square's right edge
        {{180 + 20, 180 + 2}, true, true},      // on the label
        {{180 + 20, 180 + 2}, false, false},    // there is no label to hit
        {{180 + 100, 180 + 100}, true, false},  // away from everything
    };
    for (const Case& c : cases) {
        plane->pblock->SetValue(plane_iconText_on, 0, c.label ? 1 : 0);
        IPoint2 p = c.click;
        EXPECT_EQ(plane->HitTest(0, node, HITTYPE_POINT, 0, 0, &p, &view) != 0, c.hit)
            << p.x << "," << p.y << " label " << c.label;
        EXPECT_EQ(view.getGW()->getRndLimits(), GW_WIREFRAME);
        EXPECT_TRUE(view.getGW()->primitives().empty());
    }
    // A window selection answers 1 whatever it holds.
    IPoint2 far{1000, 1000};
    EXPECT_EQ(plane->HitTest(0, node, HITTYPE_BOX, 0, 0, &far, &view), 1);
}

TEST_F(Plane, BoxesFollowTheIconAndItsLabel) {
    Box3 local;
    plane->GetLocalBoundBox(0, node, nullptr, local);
    EXPECT_EQ(local.pmin, Point3(-40, -40, 0));
    EXPECT_EQ(local.pmax, Point3(40, 40, 40));
    Box3 deform;
    Matrix3 shift = Matrix3::Translation(Point3(10, 0, 0));
    plane->GetDeformBBox(0, deform, &shift);
    EXPECT_EQ(deform.pmin, Point3(-30, -40, 0));
    EXPECT_EQ(deform.pmax, Point3(50, 40, 40));
    plane->GetDeformBBox(0, deform, nullptr);
    EXPECT_EQ(deform.pmin, Point3(-40, -40, 0));

    // Zoomed out twice as far, the icon doubles; the label's margin (54 pixels wide: 27
    // pixels, 54 units here) reaches past the square's half-width of 80.
    node->SetNodeTM(0, Matrix3::Translation(Point3(100, 0, 0)));
    ViewExp view(0.5f, 360);
    Box3 world;
    plane->GetWorldBoundBox(0, node, &view, world);
    EXPECT_EQ(world.pmin, Point3(100 - 80, -80, -54));
    EXPECT_EQ(world.pmax, Point3(100 + 80, 80, 80));
    // The renderer asks without a viewport: the icon at its own size.
    plane->GetWorldBoundBox(0, node, nullptr, world);
    EXPECT_EQ(world.pmin, Point3(60, -40, -27));
    EXPECT_EQ(world.pmax, Point3(140, 40, 40));
}

TEST_F(Plane, OneClickPlacesItAtTheSnappedPoint) {
    ViewExp view(2.0f, 400);
    view.SetSnapSpacing(10);
    host::Creation made = host::createByMouse(
        ip, GetInfinitePlaneDesc(), &view,
        {{MOUSE_FREEMOVE, {50, 50}}, {MOUSE_MOVE, {61, 79}}, {MOUSE_POINT, {61, 79}}});
    ASSERT_NE(made.node, nullptr);
    EXPECT_EQ(made.messages, 3);
    EXPECT_EQ(made.node->GetNodeTM(0).GetTrans(), Point3(30, 40, 0));
    EXPECT_EQ(view.SnapPreviewCount(), 1);
    // An abort before the click makes nothing.
    host::Creation none =
        host::createByMouse(ip, GetInfinitePlaneDesc(), &view, {{MOUSE_ABORT, {0, 0}}});
    EXPECT_EQ(none.node, nullptr);
}

}  // namespace
