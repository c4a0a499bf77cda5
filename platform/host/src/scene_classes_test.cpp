// The host's own scene classes: node transforms, primitives, material, lights, camera,
// notifications, and their trip through a scene file.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "host.h"
#include "host/primitive_meshes.h"
#include "scene_test_support.h"

namespace {

// Angles go to the matrix and camera calls in radians; the tests write degrees and convert with
// this.
constexpr float kPi = std::numbers::pi_v<float>;
constexpr TimeValue kFrame = GetTicksPerFrame();

// Compares all four rows of three; the last row is the translation. The tolerance is absolute, so
// it suits the small scales and distances used here.
void expectNear(const Matrix3& a, const Matrix3& b, float tol = 1e-4f) {
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(a.GetRow(r)[c], b.GetRow(r)[c], tol) << "row " << r << " col " << c;
}

void expectNear(const Point3& a, const Point3& b, float tol = 1e-4f) {
    EXPECT_NEAR(a.x, b.x, tol);
    EXPECT_NEAR(a.y, b.y, tol);
    EXPECT_NEAR(a.z, b.z, tol);
}

// The factors apply from left to right: scale, then turn about Z, then move. With the translation
// last, t lands in the matrix unscaled and unturned, so srt(3, 90, {10, 0, 0}) sits at x = 10, not
// 30.
Matrix3 srt(float s, float zDegrees, const Point3& t) {
    return Matrix3::Scale({s, s, s}) * Matrix3::RotateZ(zDegrees * kPi / 180) *
           Matrix3::Translation(t);
}

class SceneClasses : public SceneTest {
  protected:
    // Gives null both for a name that is not registered and for a class that is not a T. The test
    // owns what it gets until it hands it to a node.
    template <class T>
    static T* create(const char* className) {
        ClassDesc* cd = host::ClassDirectory::instance().find(className);
        return cd ? dynamic_cast<T*>(cd->Create(FALSE)) : nullptr;
    }
};

TEST_F(SceneClasses, NodeTransformInterpolatesBetweenKeys) {
    INode* node = ip()->CreateObjectNode(nullptr);
    EXPECT_EQ(node->GetNodeTM(50), Matrix3());  // no key: the identity
    node->SetNodeTM(0, srt(1, 0, {0, 0, 0}));
    expectNear(node->GetNodeTM(7 * kFrame), srt(1, 0, {0, 0, 0}));  // one key holds always
    node->SetNodeTM(10 * kFrame, srt(3, 90, {10, 0, 0}));
    // Halfway, scale 1 to 3 gives 2, 0 to 90 degrees gives 45 and x 0 to 10 gives 5, so each part
    // is blended by itself. Averaging the matrix entries instead would give a scale of about 1.58
    // and a turn of about 72 degrees.
    expectNear(node->GetNodeTM(5 * kFrame), srt(2, 45, {5, 0, 0}));
    // Outside the keys the nearest one holds, and its validity says how long.
    Interval valid = FOREVER;
    // The interval goes in as FOREVER and comes back narrowed to begin at the last key.
    expectNear(node->GetNodeTM(20 * kFrame, &valid), srt(3, 90, {10, 0, 0}));
    EXPECT_EQ(valid.Start(), 10 * kFrame);
    expectNear(node->GetNodeTM(-kFrame), srt(1, 0, {0, 0, 0}));
    // Setting a key where one is replaces it.
    node->SetNodeTM(10 * kFrame, srt(1, 0, {20, 0, 0}));
    EXPECT_EQ(node->NumTMKeys(), 2);
    // The replaced key now holds scale 1, no turn and x = 20, so halfway gives x = 10 and no trace
    // of the old 90 degrees.
    expectNear(node->GetNodeTM(5 * kFrame), srt(1, 0, {10, 0, 0}));
}

TEST_F(SceneClasses, RotationTakesTheShortArc) {
    // 170 to -170 degrees is 20 degrees through 180, not 340 back through 0.
    Matrix3 m = host::InterpolateTM(srt(1, 170, {}), srt(1, -170, {}), 0.5f);
    // Half of the 20 degree arc is 10, and 170 + 10 = 180. The long way round would end at 0
    // degrees, the identity.
    expectNear(m, srt(1, 180, {}));
}

TEST_F(SceneClasses, ChildFollowsItsParent) {
    INode* parent = ip()->CreateObjectNode(nullptr);
    INode* child = ip()->CreateObjectNode(nullptr);
    parent->SetNodeTM(0, Matrix3::Translation({0, 0, 0}));
    parent->SetNodeTM(10 * kFrame, Matrix3::Translation({10, 0, 0}));
    child->SetNodeTM(0, Matrix3::Translation({0, 5, 0}));
    parent->AttachChild(child);  // keeps the child's world transform at its key
    expectNear(child->GetNodeTM(0).GetTrans(), {0, 5, 0});
    // The child has a single key, so all its movement comes from the parent: the parent's x = 5
    // plus the child's own offset of y = 5.
    expectNear(child->GetNodeTM(5 * kFrame).GetTrans(), {5, 5, 0});
    expectNear(child->GetNodeTM(10 * kFrame).GetTrans(), {10, 5, 0});
    // Setting a world transform on the child is relative to where the parent is then.
    child->SetNodeTM(10 * kFrame, Matrix3::Translation({10, 0, 0}));
    expectNear(child->GetNodeTM(10 * kFrame).GetTrans(), {10, 0, 0});
    // Back at the top the child keeps where it is.
    child->Detach(10 * kFrame);
    // The parent stands at x = 10 at this time, so the child's key relative to it is now zero. A
    // detach that left that key alone would drop the child at the origin.
    expectNear(child->GetNodeTM(10 * kFrame).GetTrans(), {10, 0, 0});
}

// One row of the table: parameters by name, and the face count and bounds they must lead to.
// Values are doubles so that one list can carry both int and float parameters.
struct PrimitiveCase {
    const char* className;
    std::vector<std::pair<const char*, double>> params;
    int faces;
    Box3 box;
};

TEST_F(SceneClasses, PrimitivesConvertToTriObjects) {
    // Width runs along x, length along y and height up from z = 0. The box's width 10 gives x from
    // -5 to 5, its length 20 gives y from -10 to 10, and its height 5 gives z from 0 to 5. Faces
    // are triangles: 256 for the sphere, two for each of the box's six sides, and two for each of
    // the plane's 3 * 2 cells.
    const PrimitiveCase cases[] = {
        {"Sphere", {{"radius", 10}, {"segs", 16}}, 16 * 8 * 2, {{-10, -10, -10}, {10, 10, 10}}},
        {"Box", {{"length", 20}, {"width", 10}, {"height", 5}}, 12, {{-5, -10, 0}, {5, 10, 5}}},
        {"Plane",
         {{"length", 30}, {"width", 40}, {"lengthsegs", 3}, {"widthsegs", 2}},
         3 * 2 * 2,
         {{-20, -15, 0}, {20, 15, 0}}},
    };
    for (const PrimitiveCase& c : cases) {
        SCOPED_TRACE(c.className);
        auto* obj = create<GeomObject>(c.className);
        ASSERT_NE(obj, nullptr);
        IParamBlock2* pb = obj->GetParamBlock(0);
        for (const auto& [name, value] : c.params) {
            const ParamDef* def = pb->GetDesc()->FindParamDef(name);
            ASSERT_NE(def, nullptr) << name;
            // The definition's type decides which overload of SetValue is called, so the double
            // from the table is cast before it is stored.
            if (def->type == TYPE_INT)
                pb->SetValue(def->ID, 0, static_cast<int>(value));
            else
                pb->SetValue(def->ID, 0, static_cast<float>(value));
        }
        ASSERT_TRUE(obj->CanConvertToType(triObjectClassID));
        auto* tri = dynamic_cast<TriObject*>(obj->ConvertToType(0, triObjectClassID));
        ASSERT_NE(tri, nullptr);
        // The conversion gives a separate object, which is why both tri and obj are deleted at the
        // end of the loop.
        ASSERT_NE(static_cast<Object*>(tri), obj);
        const Mesh& mesh = tri->GetMesh();
        EXPECT_EQ(mesh.getNumFaces(), c.faces);
        EXPECT_TRUE(mesh.hasNormals());
        EXPECT_TRUE(mesh.mapSupport(1));
        Box3 box = mesh.getBoundingBox();
        expectNear(box.pmin, c.box.pmin, 1e-3f);
        expectNear(box.pmax, c.box.pmax, 1e-3f);
        // A TriObject converts to itself; the render mesh of a primitive is the caller's.
        EXPECT_EQ(tri->ConvertToType(0, triObjectClassID), tri);
        // The call reports through needDelete whether the mesh it returns must be deleted here, so
        // the flag is tested before the delete.
        BOOL needDelete = FALSE;
        Mesh* render = obj->GetRenderMesh(0, nullptr, needDelete);
        ASSERT_NE(render, nullptr);
        EXPECT_EQ(render->getNumFaces(), c.faces);
        if (needDelete)
            delete render;
        tri->DeleteThis();
        obj->DeleteMe();
    }
}

TEST_F(SceneClasses, BuiltinClassesRegisterOnceAndAnswerTheirKinds) {
    // The count taken first covers classes registered before this test; a second registration must
    // leave it as it is.
    std::size_t n = host::ClassDirectory::instance().all().size();
    host::registerBuiltinClasses();
    EXPECT_EQ(host::ClassDirectory::instance().all().size(), n);

    auto* mtl = create<StdMat>("Standard");
    ASSERT_NE(mtl, nullptr);
    EXPECT_EQ(mtl->GetDiffuse(), Color(0.5f, 0.5f, 0.5f));
    mtl->SetDiffuse({1, 0, 0}, 0);
    EXPECT_EQ(mtl->GetDiffuse(), Color(1, 0, 0));
    EXPECT_EQ(mtl->GetDiffuseMap(), nullptr);
    // The bump slot: sub-texmap 1, its amount 1 until set and read at the next Update.
    EXPECT_EQ(mtl->NumSubTexmaps(), 2);
    EXPECT_EQ(mtl->GetSubTexmapSlotName(1), "Bump");
    EXPECT_EQ(mtl->GetBumpAmount(), 1.0f);
    auto* bump = new Texmap;
    mtl->SetSubTexmap(1, bump);
    EXPECT_EQ(mtl->GetBumpMap(), bump);
    // Both getters must show the same map after one set, and slot 0, the diffuse map, must stay
    // empty.
    EXPECT_EQ(mtl->GetSubTexmap(1), bump);
    EXPECT_EQ(mtl->GetSubTexmap(0), nullptr);
    ParamBlockDesc2* pbd = mtl->GetParamBlock(0)->GetDesc();
    EXPECT_EQ(pbd->FindParamDef("bumpMap")->sub_tex, 1);
    // This writes to the block and not through a setter of the material, so the new amount has to
    // travel through Update to reach GetBumpAmount.
    mtl->GetParamBlock(0)->SetValue(std_bumpAmount, 0, 0.25f);
    Interval valid = FOREVER;
    mtl->Update(0, valid);
    EXPECT_EQ(mtl->GetBumpAmount(), 0.25f);
    mtl->DeleteMe();

    auto* omni = create<GenLight>("Omni");
    auto* dir = create<GenLight>("Directional");
    ASSERT_TRUE(omni && dir);
    EXPECT_EQ(omni->SuperClassID(), LIGHT_CLASS_ID);
    EXPECT_EQ(omni->Type(), OMNI_LIGHT);
    EXPECT_EQ(dir->Type(), DIR_LIGHT);
    EXPECT_EQ(omni->GetRGBColor(0), Color(1, 1, 1));
    EXPECT_EQ(omni->GetIntensity(0), 1.0f);
    EXPECT_EQ(omni->GetDecayType(), DECAY_NONE);
    omni->DeleteMe();
    dir->DeleteMe();

    auto* cam = create<GenCamera>("TargetCamera");
    ASSERT_NE(cam, nullptr);
    EXPECT_EQ(cam->SuperClassID(), CAMERA_CLASS_ID);
    EXPECT_NEAR(cam->GetFOV(0), 45 * kPi / 180, 1e-6);
    cam->DeleteMe();
}

TEST_F(SceneClasses, SceneFileKeepsClassesParamsMaterialsKeysAndHierarchy) {
    auto* sphere = create<GeomObject>("Sphere");
    sphere->GetParamBlock(0)->SetValue(sphere_radius, 0, 7.0f);
    auto* mtl = create<StdMat>("Standard");
    mtl->SetName("red");
    mtl->SetDiffuse({0.8f, 0.1f, 0.1f}, 0);
    INode* ball = ip()->CreateObjectNode(sphere);
    ball->SetName("ball");
    ball->SetMtl(mtl);
    ball->SetNodeTM(0, Matrix3::Translation({0, 0, 0}));
    ball->SetNodeTM(10 * kFrame, Matrix3::Translation({10, 0, 0}));
    auto* cam = create<GenCamera>("TargetCamera");
    cam->SetFOV(0, 60 * kPi / 180);
    INode* camNode = ip()->CreateObjectNode(cam);
    camNode->SetName("cam");
    camNode->SetNodeTM(0, Matrix3::Translation({0, -50, 0}));
    // The camera's key is at time 0, when the ball is at the origin, so its offset from the ball
    // is the same (0, -50, 0).
    ball->AttachChild(camNode);
    auto* tri = CreateNewTriObject();
    BuildBoxMesh(tri->GetMesh(), 1, 2, 3);
    ip()->CreateObjectNode(tri)->SetName("mesh");
    ip()->CreateObjectNode(create<GenLight>("Omni"))->SetName("light");

    // The round trip stays in memory. After the reset the objects are looked up again by node
    // name, and the pointers taken above are not used any more.
    std::vector<std::uint8_t> bytes = host::SaveScene(ip());
    std::string error;
    ip()->ResetScene();
    ASSERT_TRUE(host::LoadScene(ip(), bytes.data(), bytes.size(), error)) << error;

    INode* b = ip()->GetINodeByName("ball");
    ASSERT_NE(b, nullptr);
    auto* s = dynamic_cast<SphereObject*>(b->GetObjectRef());
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->GetParamBlock(0)->GetFloat(sphere_radius, 0), 7.0f);
    auto* m = dynamic_cast<StdMat*>(b->GetMtl());
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->GetName(), "red");
    EXPECT_EQ(m->GetDiffuse(), Color(0.8f, 0.1f, 0.1f));
    // Halfway between keys at x = 0 and x = 10, so both keys came back and not just the first.
    expectNear(b->GetNodeTM(5 * kFrame).GetTrans(), {5, 0, 0});

    INode* c = ip()->GetINodeByName("cam");
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->GetParentNode(), b);
    // The ball's x = 5 plus the camera's saved offset of y = -50. It holds only if the offset was
    // kept relative to the parent on loading.
    expectNear(c->GetNodeTM(5 * kFrame).GetTrans(), {5, -50, 0});
    auto* camera = dynamic_cast<GenCamera*>(c->GetObjectRef());
    ASSERT_NE(camera, nullptr);
    EXPECT_NEAR(camera->GetFOV(0), 60 * kPi / 180, 1e-5);

    auto* meshObj = dynamic_cast<TriObject*>(ip()->GetINodeByName("mesh")->GetObjectRef());
    ASSERT_NE(meshObj, nullptr);
    EXPECT_EQ(meshObj->GetMesh().getNumFaces(), 12);
    EXPECT_TRUE(meshObj->GetMesh().mapSupport(1));
    // The box was built with length 1, width 2 and height 3: half the width gives x = 1, half the
    // length gives y = 0.5, and the full height gives z = 3.
    expectNear(meshObj->GetMesh().getBoundingBox().pmax, {1, 0.5f, 3});
    EXPECT_NE(dynamic_cast<GenLight*>(ip()->GetINodeByName("light")->GetObjectRef()), nullptr);
}

// Keeps the code and parameter of each call in order, so a test can check both how many came and
// what they carried.
struct Calls {
    std::vector<std::pair<int, void*>> seen;
};

// param is the pointer given at registration, which is how two registrations of this one function
// fill different Calls.
void record(void* param, NotifyInfo* info) {
    static_cast<Calls*>(param)->seen.push_back({info->intcode, info->callParam});
}

// Runs in the middle of a broadcast and removes the record entry that has the same param, so it
// works only when both were registered with the same Calls.
void unregisterOther(void* param, NotifyInfo*) {
    UnRegisterNotification(record, param, NOTIFY_PRE_RENDER);
}

TEST_F(SceneClasses, NotificationsReachTheirCodeOnly) {
    Calls a, b;
    int info = 0;
    EXPECT_EQ(RegisterNotification(record, &a, NOTIFY_PRE_RENDER), 1);
    RegisterNotification(record, &a, NOTIFY_PRE_RENDER);  // twice is once
    RegisterNotification(record, &b, NOTIFY_POST_RENDER);
    BroadcastNotification(NOTIFY_PRE_RENDER, &info);
    ASSERT_EQ(a.seen.size(), 1u);
    EXPECT_EQ(a.seen[0], std::make_pair(NOTIFY_PRE_RENDER, static_cast<void*>(&info)));
    EXPECT_TRUE(b.seen.empty());

    // A procedure that unregisters a later one keeps it from being called.
    UnRegisterNotification(record, &a, NOTIFY_PRE_RENDER);
    // record was removed above and is put back after this one, so it comes later in the order of
    // calls. Were it first, it would run before being removed and a.seen would grow to 2.
    RegisterNotification(unregisterOther, &a, NOTIFY_PRE_RENDER);
    RegisterNotification(record, &a, NOTIFY_PRE_RENDER);
    BroadcastNotification(NOTIFY_PRE_RENDER);
    EXPECT_EQ(a.seen.size(), 1u);
    // The result tells whether something was removed: 1 for an entry that is there, 0 when the
    // same call is made again.
    EXPECT_EQ(UnRegisterNotification(unregisterOther, &a, NOTIFY_PRE_RENDER), 1);
    EXPECT_EQ(UnRegisterNotification(record, &b, NOTIFY_POST_RENDER), 1);
    EXPECT_EQ(UnRegisterNotification(record, &b, NOTIFY_POST_RENDER), 0);
}

}  // namespace

namespace {

// A shading context that answers a fixed UVW on every channel.
struct UVWContext : ShadeContext {
    Point3 uvw;
    Point3 UVW(int) override { return uvw; }
};

// Sets the first colour to 0.2 and leaves the second as the class makes it, 1.0, so the grey value
// tells which of the two was picked.
TEST_F(SceneClasses, CheckerAlternatesItsColoursAcrossUV) {
    auto* checker = create<CheckerTexmap>("Checker");
    ASSERT_NE(checker, nullptr);
    checker->GetParamBlock(0)->SetValue(checker_color1, 0, Color(0.2f, 0.2f, 0.2f));
    checker->GetParamBlock(0)->SetValue(checker_tiling, 0, 2.0f);
    Interval valid = FOREVER;
    checker->Update(0, valid);
    UVWContext sc;
    // With tiling 2 a cell is half a unit wide, and an even sum of floor(2u) + floor(2v) means the
    // first colour. (0.6, 0.1) gives 1 + 0, the second colour; (0.6, 0.6) gives 1 + 1, the first.
    // u = -0.1 gives -1, the second; rounding toward zero would wrongly join it to the cell at
    // 0.1.
    struct Case {
        Point3 uvw;
        float mono;
    } cases[] = {{{0.1f, 0.1f, 0}, 0.2f},
                 {{0.6f, 0.1f, 0}, 1.0f},
                 {{0.6f, 0.6f, 0}, 0.2f},
                 {{-0.1f, 0.1f, 0}, 1.0f},
                 {{1.1f, 0.1f, 0}, 0.2f}};
    for (const Case& c : cases) {
        sc.uvw = c.uvw;
        EXPECT_NEAR(checker->EvalMono(sc), c.mono, 1e-6f) << c.uvw.x << ", " << c.uvw.y;
    }
    checker->DeleteThis();
}

}  // namespace
