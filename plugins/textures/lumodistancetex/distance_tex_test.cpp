/*
 * Builds a small scene around one texture, sets its parameters and checks the colour it returns at
 * chosen points, along with its face count, dialog and saved chunks. The fixture makes a fresh
 * texture and cube for a test and clears the host's shared scene afterwards. A sample goes through
 * `at`, which updates the texture before evaluating it, so a parameter changed between two samples
 * counts from the next one. Within a test the settings pile up, so the order of the steps matters.
 */
#include "distance_tex.h"

#include <gtest/gtest.h>

#include <set>

#include <host.h>
#include <host/imtl_params.h>
#include <lumocore/context.h>
#include <plugin_entry.h>

#include "particle_flow.h"

namespace {

using LumoUtils::LumoContext;

// A map of one value everywhere.
class ConstantMap : public Texmap {
  public:
    explicit ConstantMap(float v) : v_(v) {}
    RefResult NotifyRefChanged(Interval, ReferenceTarget*, PartID&, RefMessage) override {
        return REF_SUCCEED;
    }
    AColor EvalColor(ShadeContext&) override { return AColor(v_, v_, v_, 1); }

  private:
    float v_;
};

// A unit cube (0..1 on every axis) listed in a distance texture of distance 1.
class DistanceTexTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The plugin's entry point must run once per process, though SetUp runs for every test;
        // the static's initialiser sees to that.
        static bool once = [] {
            DllMain(GetModuleHandleA(nullptr), DLL_PROCESS_ATTACH, nullptr);
            return true;
        }();
        (void)once;
        Interface* ip = GetCOREInterface();
        auto* box = static_cast<Object*>(GetBoxDesc()->Create());
        for (ParamID id : {box_length, box_width, box_height})
            box->GetParamBlock(0)->SetValue(id, 0, 1.0f);
        cube = ip->CreateObjectNode(box);
        // The offset is half the side in x and y but 0 in z, because the box stands on its base
        // with its origin in the middle of it.
        cube->SetNodeTM(0, Matrix3::Translation({0.5f, 0.5f, 0}));
        tex = static_cast<LumoDistanceTex*>(GetLumoDistanceTexDesc()->Create());
        pb = tex->GetParamBlock(0);
        pb->SetCount(dist_objects, 1);
        pb->SetValue(dist_objects, 0, cube, 0);
        pb->SetValue(dist_distance, 0, 1.0f);
        // White far and black near make a grey level read as distance divided by `dist_distance`,
        // while red and blue show that the inside or outside colour was taken.
        pb->SetValue(dist_far_color, 0, Color(1, 1, 1));
        pb->SetValue(dist_near_color, 0, Color(0, 0, 0));
        pb->SetValue(dist_inside_color, 0, Color(1, 0, 0));
        pb->SetValue(dist_outside_color, 0, Color(0, 0, 1));
    }
    void TearDown() override {
        tex->DeleteMe();
        GetCOREInterface()->ResetScene();
    }
    // Samples the texture at time 0. Update has to come before EvalColor, as it takes over changed
    // parameters; the interval it narrows is not needed here.
    Color at(const Point3& p) {
        Interval valid = FOREVER;
        tex->Update(0, valid);
        LumoContext ctx;
        for (int a = 0; a < 3; ++a)
            ctx.hit.point[a] = p[a];
        AColor c = tex->EvalColor(ctx);
        EXPECT_FLOAT_EQ(c.a, 1.0f);
        return Color(c.r, c.g, c.b);
    }
    void expectColor(const Point3& p, const Color& expected, const char* what) {
        Color c = at(p);
        EXPECT_NEAR(c.r, expected.r, 1e-4f) << what;
        EXPECT_NEAR(c.g, expected.g, 1e-4f) << what;
        EXPECT_NEAR(c.b, expected.b, 1e-4f) << what;
    }

    INode* cube = nullptr;
    LumoDistanceTex* tex = nullptr;
    IParamBlock2* pb = nullptr;
};

TEST_F(DistanceTexTest, TheUnitCubeBlendsFromItsSurfacesToTheFarColour) {
    EXPECT_EQ(tex->numFaces(), 0);
    expectColor({0.5f, 0.5f, 1.0f}, {1, 0, 0}, "on the surface counts as inside");
    expectColor({0.5f, 0.5f, 0.75f}, {1, 0.25f, 0.25f}, "inside, a quarter of the distance in");
    expectColor({0.5f, 0.5f, 1.5f}, {0.5f, 0.5f, 0.5f}, "outside: near towards far");
    expectColor({0.5f, 0.5f, 2.0f}, {1, 1, 1}, "at the distance: far");
    expectColor({0.5f, 0.5f, 7.0f}, {1, 1, 1}, "beyond it");
    // Six sides of two triangles; sampling five times has not added them again.
    EXPECT_EQ(tex->numFaces(), 12);

    pb->SetValue(dist_inside_solid, 0, 1);
    // The centre is 0.5 deep, so a blend would have given (1, 0.5, 0.5).
    expectColor({0.5f, 0.5f, 0.5f}, {1, 0, 0}, "inside solid, at any depth");
    pb->SetValue(dist_outside_solid, 0, 1);
    expectColor({0.5f, 0.5f, 1.5f}, {0.5f, 0.5f, 0.5f},
                "outside solid without outside separate: still the near blend");
    pb->SetValue(dist_outside_separate, 0, 1);
    expectColor({0.5f, 0.5f, 30.0f}, {0, 0, 1}, "outside solid and separate: far away too");
    pb->SetValue(dist_inside_separate, 0, 0);
    pb->SetValue(dist_outside_separate, 0, 0);
    pb->SetValue(dist_outside_solid, 0, 0);
    // dist_inside_solid is still 1, so this also shows that it has no effect once the inside is
    // not separate.
    expectColor({0.5f, 0.5f, 0.75f}, {0.25f, 0.25f, 0.25f}, "inside, not separate: near blend");
    // The point is on the surface, where a positive distance gives the near colour; with 0 the far
    // one wins.
    pb->SetValue(dist_distance, 0, 0.0f);
    expectColor({0.5f, 0.5f, 1.0f}, {1, 1, 1}, "distance 0: far everywhere");
}

TEST_F(DistanceTexTest, ANoObjectsListGivesTheFarColour) {
    // The point lies on the cube's top, so a face still in the tree would show as red.
    pb->SetCount(dist_objects, 0);
    expectColor({0.5f, 0.5f, 1.0f}, {1, 1, 1}, "no faces");
    pb->SetCount(dist_objects, 1);  // a null entry adds nothing
    expectColor({0.5f, 0.5f, 1.0f}, {1, 1, 1}, "null entry");
}

// A Particle Flow source listed in place of the cube: every particle of the groups that belong
// to it is a tetrahedron of edge 0.001 along the axes (four outward faces), read anew by every
// Update.
TEST_F(DistanceTexTest, AParticleSourceCountsByTheTetrahedraAtItsParticles) {
    // Kept loaded: the texture looks Particle Flow's library up once per process.
    static HMODULE particleFlow = LoadLibraryA(LUMO_OUTSIDE_DIR "/ParticleFlow.dll");
    ASSERT_NE(particleFlow, nullptr) << LumoLastLoadError();
    Interface* ip = GetCOREInterface();
    INode* source = ip->CreateObjectNode(new outside::ParticleFlowSource);
    auto* group = new outside::ParticleFlowGroup(source, {{0, 0, 5}, {3, 0, 5}});
    INode* groupNode = ip->CreateObjectNode(group);
    // A group below another node is found too; one of another source is not.
    INode* other = ip->CreateObjectNode(new outside::ParticleFlowSource);
    groupNode->AttachChild(
        ip->CreateObjectNode(new outside::ParticleFlowGroup(source, {{-3, 0, 5}})));
    ip->CreateObjectNode(new outside::ParticleFlowGroup(other, {{0, 0, 20}}));
    pb->SetValue(dist_objects, 0, source, 0);

    // A tetrahedron's right-angled corner is at the particle and its edges run along the positive
    // axes. From z = 5.5 the nearest point is the tip at 5.001, 0.499 away; from below it is the
    // corner itself, a full 0.5 away.
    const float corner = 0.001f;  // the nearest point straight above a particle
    expectColor({0, 0, 5.5f}, Color(1, 1, 1) * (0.5f - corner), "above the first particle");
    expectColor({3, 0, 4.5f}, Color(1, 1, 1) * 0.5f, "below the second");
    expectColor({-3, 0, 4.75f}, Color(1, 1, 1) * 0.25f, "below the child group's");
    // 0.5 below the other source's particle: grey 0.5 if it had been counted.
    expectColor({0, 0, 19.5f}, {1, 1, 1}, "another source's particle is not listed");
    EXPECT_EQ(tex->numFaces(), 12);
    // 0.0002 from the nearest face, so green and blue are about 0.0002 rather than 0: beyond
    // expectColor's 1e-4, hence the wider tolerance.
    Color in = at({0.0002f, 0.0002f, 5.0002f});
    EXPECT_NEAR(in.r, 1, 1e-3f) << "inside a tetrahedron";
    EXPECT_NEAR(in.g, 0, 1e-3f) << "inside a tetrahedron";

    group->setPositions({{0, 0, 8}});
    expectColor({0, 0, 5.5f}, {1, 1, 1}, "the particle moved away");
    expectColor({0, 0, 8.5f}, Color(1, 1, 1) * (0.5f - corner), "and is found where it went");
    // One particle left in this group and one in the child, four faces each.
    EXPECT_EQ(tex->numFaces(), 8);
    group->setChannels(true, false);
    at({0, 0, 8.5f});
    EXPECT_EQ(tex->numFaces(), 4) << "a group without positions adds nothing";
    group->hasContainer = false;
    at({0, 0, 8.5f});
    EXPECT_EQ(tex->numFaces(), 4) << "nor one without a container";
}

TEST_F(DistanceTexTest, ADistanceMapThatRaisesTheDistanceWidensTheSearch) {
    auto* map = new ConstantMap(3.0f);  // D = 3 for distance 1
    pb->SetValue(dist_texmap_distance, 0, map);
    // 2.25 / 3 = 0.75; without the map the point would be past the distance of 1 and white.
    expectColor({0.5f, 0.5f, 3.25f}, {0.75f, 0.75f, 0.75f},
                "2.25 from the top of D = 3: found beyond distance + 1");
}

TEST_F(DistanceTexTest, SlotMapsMixIntoTheirColourByTheirMultiplier) {
    pb->SetValue(dist_texmap_far, 0, new ConstantMap(0.5f));
    pb->SetValue(dist_texmap_far_multiplier, 0, 50.0f);
    expectColor({0.5f, 0.5f, 5}, {0.75f, 0.75f, 0.75f}, "half the map, half the colour");
    // Mixing in 0.05 percent would give 0.99975, which the tolerance of 1e-4 tells apart from 1.
    pb->SetValue(dist_texmap_far_multiplier, 0, 0.05f);
    expectColor({0.5f, 0.5f, 5}, {1, 1, 1}, "below 0.1 the slot colour stays");
    pb->SetValue(dist_texmap_far_on, 0, 0);
    pb->SetValue(dist_texmap_far_multiplier, 0, 100.0f);
    expectColor({0.5f, 0.5f, 5}, {1, 1, 1}, "switched off");
    EXPECT_EQ(tex->NumSubTexmaps(), 5);
    EXPECT_EQ(tex->GetSubTexmapSlotName(3), "DistanceTexture");
    EXPECT_EQ(tex->SubTexmapOn(0), 0);
    EXPECT_EQ(tex->GetSubTexmap(9), nullptr);
}

TEST_F(DistanceTexTest, ThreeRolloutsWithTheirControlsAndTheSeparateSwitchesEnable) {
    IMtlParams editor;
    auto* dlg =
        static_cast<LumoUtils::SkelTexMultiParamDlg*>(tex->CreateParamDlg(nullptr, &editor));
    ASSERT_EQ(dlg->numMaps(), 3);
    // The dialog's order differs from the DistanceMap values: textures come second here, objects
    // third.
    IParamMap2* params = dlg->paramMap(0);
    IParamMap2* textures = dlg->paramMap(1);
    IParamMap2* objects = dlg->paramMap(2);
    ASSERT_TRUE(params && textures && objects);
    EXPECT_EQ(editor.RollupPages()[0].title, "LumoDistanceTex Parameters");
    EXPECT_EQ(editor.RollupPages()[2].title, "LumoDistanceTex Objects");
    std::set<int> ids;
    for (IParamMap2* m : {params, textures})
        for (HWND c : win::children(m->GetHWnd()))
            if (GetDlgCtrlID(c) >= 0)
                ids.insert(GetDlgCtrlID(c));
    // Thirty different IDs from 100 to 129 leave no gap; controls with negative IDs were skipped.
    EXPECT_EQ(ids.size(), 30u);
    EXPECT_EQ(*ids.begin(), 100);
    EXPECT_EQ(*ids.rbegin(), 129);
    EXPECT_EQ(win::controlItems(GetDlgItem(objects->GetHWnd(), 1001)),
              std::vector<std::string>{cube->GetName()});
    EXPECT_EQ(win::controlRect(GetDlgItem(objects->GetHWnd(), 1003)).x, 80);

    // The inside is separate by default, so neither side starts from the near colour now, but both
    // blends still run to the far one.
    pb->SetValue(dist_outside_separate, 0, 1);  // both separate: near unused, far still used
    const ParamDef& far = pb->GetParamDef(dist_far_color);
    const ParamDef& near = pb->GetParamDef(dist_near_color);
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(params->GetHWnd(), far.ctrl_IDs[0])));
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(params->GetHWnd(), near.ctrl_IDs[0])));
    // Points inside take the near colour again, so its control comes back and the inside map's is
    // disabled.
    pb->SetValue(dist_inside_separate, 0, 0);
    const ParamDef& inside = pb->GetParamDef(dist_texmap_inside);
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(textures->GetHWnd(), inside.ctrl_IDs[0])));
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(params->GetHWnd(), near.ctrl_IDs[0])));
    dlg->DeleteThis();
    EXPECT_TRUE(editor.RollupPages().empty());
}

TEST_F(DistanceTexTest, SavesAnEmptyObjectsChunkAfterItsBaseChunk) {
    ISave save;
    tex->Save(&save);
    ILoad load(save.Bytes().data(), save.Bytes().size());
    ASSERT_EQ(load.OpenChunk(), IO_OK);
    EXPECT_EQ(load.CurChunkID(), 0x4000);
    load.CloseChunk();
    ASSERT_EQ(load.OpenChunk(), IO_OK);
    EXPECT_EQ(load.CurChunkID(), 0x0200);
    load.CloseChunk();
    EXPECT_EQ(load.OpenChunk(), IO_END);
    // A second reader, because the first has been read to its end.
    ILoad again(save.Bytes().data(), save.Bytes().size());
    EXPECT_EQ(tex->Load(&again), IO_OK) << "the chunk of objects is skipped";
}

}  // namespace
