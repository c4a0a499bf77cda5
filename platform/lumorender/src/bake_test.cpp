// The bake as a caller of the host's render protocol sees it: a plane of the renderer's white
// material, invisible and selected with its bake on, and the two lighting elements, filled
// with texels that sit at their map-1 coordinates and hold the light a white diffuse surface
// with the mesh's vertex normal reflects.
#include <gtest/gtest.h>

#include <cmath>

#include "bake_pass.h"
#include "host/inode.h"
#include "host/interface.h"
#include "host/lights.h"
#include "host/primitive_meshes.h"
#include "host/primitives.h"
#include "host/stdmat.h"
#include "lumorender/bake.h"
#include "lumorender/renderer.h"

namespace LumoUtils {
namespace {

TEST(BakeTexels, CentresLieAtTheirMapCoordinatesWithTheMeshsVertexNormals) {
    // A plane 4 wide (x) and 2 long (y), its map 1 running corner to corner.
    Mesh mesh;
    BuildPlaneMesh(mesh, 2, 4, 1, 1);
    const Point3 tilted(std::sin(0.05f), 0, std::cos(0.05f));
    for (int v = 0; v < mesh.getNumVerts(); ++v)
        mesh.setNormal(v, tilted);
    Matrix3 tm = Matrix3::RotateZ(float(M_PI / 2));
    tm.SetTrans(Point3(10, 0, 5));
    const std::vector<BakeTexel> texels = bakeTexels(mesh, tm, 3, 2);
    ASSERT_EQ(texels.size(), 6u);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x) {
            const BakeTexel& t = texels[std::size_t(y * 3 + x)];
            ASSERT_TRUE(t.covered) << x << "," << y;
            // Row 0 is the top of the map (v near 1).
            const float u = (x + 0.5f) / 3, v = 1 - (y + 0.5f) / 2;
            const Point3 local((u - 0.5f) * 4, (v - 0.5f) * 2, 0);
            const Point3 world = tm.PointTransform(local);
            EXPECT_NEAR(t.point.x, world.x, 1e-5f);
            EXPECT_NEAR(t.point.y, world.y, 1e-5f);
            EXPECT_NEAR(t.point.z, 5.0f, 1e-5f);
            // The normal turns with the node: x goes to y.
            EXPECT_NEAR(t.normal.x, 0, 1e-6f);
            EXPECT_NEAR(t.normal.y, tilted.x, 1e-6f);
            EXPECT_NEAR(t.normal.z, tilted.z, 1e-6f);
        }
    // Without map 1 nothing is covered; without vertex normals the smoothed ones serve.
    Mesh bare = mesh;
    bare.setMapSupport(1, false);
    for (const BakeTexel& t : bakeTexels(bare, Matrix3(), 3, 2))
        EXPECT_FALSE(t.covered);
    Mesh plain;
    BuildPlaneMesh(plain, 2, 4, 1, 1);
    for (const BakeTexel& t : bakeTexels(plain, Matrix3(), 3, 2))
        EXPECT_NEAR(t.normal.z, 1.0f, 1e-6f);
}

// Radiance the same from every direction.
class UniformMap : public Texmap {
  public:
    explicit UniformMap(Color c) : colour(c) {}
    AColor EvalColor(ShadeContext&) override { return AColor(colour.r, colour.g, colour.b, 1); }
    Color colour;
};

template <class T>
T* make(SClass_ID sc, Class_ID id) {
    return dynamic_cast<T*>(::CreateInstance(sc, id));
}

// A 10 x 10 plane at height 1 to be baked, as a measurement sets one up.
struct BakeScene {
    Interface* ip = GetCOREInterface();
    LumoRenderer* renderer;
    INode* plane;
    LumoLightingBakeElement* total;
    LumoLightingBakeElement* direct;

    BakeScene() {
        registerLumoRenderer();
        host::registerBuiltinClasses();
        renderer = make<LumoRenderer>(RENDERER_CLASS_ID, LUMO_RENDERER_CLASS_ID);
        auto* object = new PlaneObject;
        object->GetParamBlock(0)->SetValue(plane_length, 0, 10.0f);
        object->GetParamBlock(0)->SetValue(plane_width, 0, 10.0f);
        plane = ip->CreateObjectNode(object);
        plane->SetNodeTM(
            0, Matrix3(Point3(1, 0, 0), Point3(0, 1, 0), Point3(0, 0, 1), Point3(0, 0, 1)));
        plane->SetMtl(make<Mtl>(MATERIAL_CLASS_ID, LUMO_BAKE_MTL_CLASS_ID));
        plane->SetVisibility(0, 0);
        ip->SelectNode(plane, 1);
        auto* bake =
            static_cast<INodeBakeProperties*>(plane->GetInterface(NODE_BAKE_PROPERTIES_INTERFACE));
        bake->SetBakeEnabled(TRUE);
        total =
            make<LumoLightingBakeElement>(BAKE_ELEMENT_CLASS_ID, LUMO_TOTAL_LIGHTING_BAKE_CLASS_ID);
        direct = make<LumoLightingBakeElement>(BAKE_ELEMENT_CLASS_ID,
                                               LUMO_DIRECT_LIGHTING_BAKE_CLASS_ID);
        for (LumoLightingBakeElement* e : {total, direct}) {
            e->GetParamBlock(0)->SetValue(bake_clampOutput, 0, 0);
            bake->AddBakeElement(e);
        }
    }
    ~BakeScene() {
        ip->ResetScene();
        renderer->DeleteThis();
    }

    // A white directional light at `elevation` degrees above the horizon, from +x.
    StandardLight* addSun(float elevation, bool shadows = true) {
        auto* light = new StandardLight(DIR_LIGHT);
        light->GetParamBlock(0)->SetValue(light_castShadows, 0, shadows ? 1 : 0);
        INode* node = ip->CreateObjectNode(light);
        const float a = elevation * float(M_PI) / 180;
        const Point3 toLight(std::cos(a), 0, std::sin(a));
        const Point3 x = CrossProd(Point3(0, 1, 0), toLight).Normalize();
        node->SetNodeTM(0, Matrix3(x, CrossProd(toLight, x), toLight, toLight * 100));
        return light;
    }

    // A box of side `size` and height `height` (default: a cube) standing on `at`.
    INode* addBox(const Point3& at, float size, float visibility = 1, float height = 0) {
        auto* box = new BoxObject;
        box->GetParamBlock(0)->SetValue(box_length, 0, size);
        box->GetParamBlock(0)->SetValue(box_width, 0, size);
        box->GetParamBlock(0)->SetValue(box_height, 0, height > 0 ? height : size);
        INode* node = ip->CreateObjectNode(box);
        node->SetNodeTM(0, Matrix3(Point3(1, 0, 0), Point3(0, 1, 0), Point3(0, 0, 1), at));
        node->SetVisibility(0, visibility);
        return node;
    }

    void set(LumoRendererParam id, int v) { renderer->GetParamBlock(0)->SetValue(id, 0, v); }

    // Opens, bakes nx x ny texels and closes, as a measurement does.
    bool bake(int nx, int ny) {
        RendParams params;
        ip->SetupRendParams(params, nullptr, RENDTYPE_BAKE_SEL);
        params.width = nx;
        params.height = ny;
        ViewParams view;
        FrameRendParams frame;
        BitmapInfo info;
        info.SetWidth(nx);
        info.SetHeight(ny);
        Bitmap* out = TheManager->Create(&info);
        renderer->Open(ip->GetRootNode(), nullptr, &view, params, nullptr);
        const int ok = renderer->Render(0, out, frame, nullptr);
        renderer->Close(nullptr);
        TheManager->DelBitmap(out);
        return ok != 0 && total->GetRenderBitmap() && direct->GetRenderBitmap();
    }

    static BMM_Color_fl texel(LumoLightingBakeElement* e, int x, int y) {
        BMM_Color_fl c;
        EXPECT_TRUE(e->GetRenderBitmap()->GetLinearPixels(x, y, 1, &c));
        return c;
    }
};

void expectColour(const BMM_Color_fl& c, const Color& want, float tolerance, const char* what) {
    EXPECT_NEAR(c.r, want.r, tolerance) << what;
    EXPECT_NEAR(c.g, want.g, tolerance) << what;
    EXPECT_NEAR(c.b, want.b, tolerance) << what;
}

TEST(Bake, DirectLightIsTheLightTimesTheCosineAndSwitchedOffLightsGiveNone) {
    BakeScene scene;
    StandardLight* sun = scene.addSun(60);
    ASSERT_TRUE(scene.bake(3, 2));
    const float c = std::cos(float(M_PI) / 6);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x) {
            expectColour(BakeScene::texel(scene.direct, x, y), Color(c, c, c), 1e-5f, "direct");
            expectColour(BakeScene::texel(scene.total, x, y), Color(c, c, c), 1e-5f, "total");
            EXPECT_EQ(BakeScene::texel(scene.total, x, y).a, 1.0f);
        }
    EXPECT_EQ(scene.total->GetRenderBitmap()->Width(), 3);
    EXPECT_EQ(scene.total->GetRenderBitmap()->Height(), 2);
    sun->SetUseLight(FALSE);
    ASSERT_TRUE(scene.bake(3, 2));
    expectColour(BakeScene::texel(scene.direct, 1, 1), Color(), 0, "light off");
}

TEST(Bake, AnInvisibleNodeNeitherCastsShadowsNorReflects) {
    BakeScene scene;
    scene.addSun(90);
    INode* blocker = scene.addBox(Point3(0, 0, 3), 20, 0);
    scene.set(rend_gi_on, 1);
    scene.set(rend_dmcgi_subdivs, 4);
    ASSERT_TRUE(scene.bake(2, 2));
    expectColour(BakeScene::texel(scene.total, 0, 0), Color(1, 1, 1), 1e-5f, "invisible box");
    blocker->SetVisibility(0, 1);
    ASSERT_TRUE(scene.bake(2, 2));
    expectColour(BakeScene::texel(scene.direct, 0, 0), Color(), 0, "visible box");
}

TEST(Bake, IndirectLightIsTheCosineWeightedMeanOfTheLightArriving) {
    BakeScene scene;
    // Nothing but the environment for indirect light, the same from every side.
    auto* sky = new UniformMap(Color(0.2f, 3.0f, 0.6f));
    scene.renderer->GetParamBlock(0)->SetValue(rend_environment_gi_map, 0, sky);
    scene.set(rend_environment_gi_on, 1);
    scene.set(rend_gi_on, 1);
    scene.set(rend_dmcgi_subdivs, 3);
    ASSERT_TRUE(scene.bake(2, 1));
    expectColour(BakeScene::texel(scene.total, 1, 0), Color(0.2f, 3.0f, 0.6f), 1e-5f, "sky");
    expectColour(BakeScene::texel(scene.direct, 1, 0), Color(), 0, "no lights");
    // Element parameter 8 on clamps to what an 8-bit texture holds.
    scene.total->GetParamBlock(0)->SetValue(bake_clampOutput, 0, 1);
    ASSERT_TRUE(scene.bake(2, 1));
    expectColour(BakeScene::texel(scene.total, 1, 0), Color(0.2f, 1.0f, 0.6f), 1e-5f, "clamped");
    // Without indirect light only the direct light counts.
    scene.set(rend_gi_on, 0);
    ASSERT_TRUE(scene.bake(2, 1));
    expectColour(BakeScene::texel(scene.total, 1, 0), Color(), 0, "indirect off");
}

TEST(Bake, LightThatTheSceneReflectsReachesTheTexel) {
    BakeScene scene;
    scene.addSun(90, false);
    // A wide floor of albedo 0.5 below a plane that faces it: no direct light reaches the
    // plane, the floor sends back half of what it receives.
    INode* floor = scene.addBox(Point3(0, 0, -1), 1000, 1, 1);
    auto* grey = new StdMat;
    grey->SetDiffuse(Color(0.5f, 0.5f, 0.5f), 0);
    floor->SetMtl(grey);
    scene.plane->SetNodeTM(
        0, Matrix3(Point3(1, 0, 0), Point3(0, -1, 0), Point3(0, 0, -1), Point3(0, 0, 1)));
    scene.set(rend_gi_on, 1);
    scene.set(rend_dmcgi_subdivs, 16);
    scene.set(rend_dmcgi_depth, 1);
    ASSERT_TRUE(scene.bake(2, 2));
    expectColour(BakeScene::texel(scene.direct, 0, 0), Color(), 0, "facing away");
    expectColour(BakeScene::texel(scene.total, 0, 0), Color(0.5f, 0.5f, 0.5f), 0.01f, "floor");
}

}  // namespace
}  // namespace LumoUtils
