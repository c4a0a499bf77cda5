// Modifier stacks, the scene-side host services the hair bridges use around a render, and the
// recorded viewport.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host.h"
#include "host/graphics_window.h"
#include "host/modifier.h"

namespace {

// ProbeMod and ProbeModDesc must report the same id, since CreateInstance is asked for the class
// by it.
constexpr Class_ID kProbeModID(0x1234, 0x5678);
// Shared by all tests of the fixture, so SetUp empties it before each one.
std::vector<std::string> applied;  // names of the modifiers ModifyObject ran, in order

// Local data that counts how often its modifier ran. Clone carries the current count into a
// separate object, so original and copy count on their own.
class Counter : public LocalModData {
  public:
    explicit Counter(int v) : value(v) {}
    LocalModData* Clone() override { return new Counter(value); }
    int value;
};

// A modifier that leaves the object state untouched and only records that it ran: its name in the
// shared log, the node it was given, and a step of the counter if its context holds one.
class ProbeMod : public Modifier {
  public:
    explicit ProbeMod(std::string name = "", Class_ID input = defObjectClassID)
        : name(std::move(name)), input(input) {}
    Class_ID ClassID() override { return kProbeModID; }
    ChannelMask ChannelsUsed() override { return GEOM_CHANNEL; }
    ChannelMask ChannelsChanged() override { return GEOM_CHANNEL; }
    Class_ID InputType() override { return input; }
    void ModifyObject(TimeValue, ModContext& mc, ObjectState*, INode* node) override {
        applied.push_back(name);
        lastNode = node;
        // The static cast relies on Counter being the only kind of local data these tests attach
        // to a probe.
        if (mc.localData)
            ++static_cast<Counter*>(mc.localData)->value;
    }
    // The added apostrophe tells a copy from its original: "top" becomes "top'".
    ReferenceTarget* Clone(RemapDir&) override { return new ProbeMod(name + "'", input); }
    IOResult Save(ISave* isave) override {
        // The base class has to write first, because Modifier::Load looks for its flags only in
        // the next chunk.
        IOResult r = Modifier::Save(isave);
        isave->BeginChunk(0x3000);
        isave->WriteCString(name.c_str());
        isave->EndChunk();
        return r;
    }
    IOResult Load(ILoad* iload) override {
        IOResult r = Modifier::Load(iload);
        // A peeked id of 0 means that nothing is left at this level. Chunks other than 0x3000 are
        // opened and closed again, which skips them.
        while (r == IO_OK && iload->PeekNextChunkID() != 0) {
            if ((r = iload->OpenChunk()) != IO_OK)
                break;
            char* text = nullptr;
            if (iload->CurChunkID() == 0x3000 && iload->ReadCStringChunk(&text) == IO_OK)
                name = text;
            // The result goes into r, so a failed close ends the loop as well.
            r = iload->CloseChunk();
        }
        return r;
    }
    std::string name;
    Class_ID input;
    INode* lastNode = nullptr;
};

class ProbeModDesc : public ClassDesc2 {
  public:
    int IsPublic() override { return 1; }
    // Makes a probe without a name; when a scene is read, Load fills the name in afterwards.
    Animatable* Create(BOOL) override { return new ProbeMod; }
    const char* ClassName() override { return "ProbeMod"; }
    SClass_ID SuperClassID() override { return OSM_CLASS_ID; }
    Class_ID ClassID() override { return kProbeModID; }
    const char* Category() override { return ""; }
} probeModDesc;

// Gives each test an empty scene in which spheres and probes can be created by class. The probe's
// descriptor is registered only while a test runs.
class ModifierStack : public ::testing::Test {
  protected:
    void SetUp() override {
        host::registerBuiltinClasses();
        host::ClassDirectory::instance().add(&probeModDesc);
        ip->ResetScene();
        applied.clear();
    }
    void TearDown() override {
        // The scene is emptied while the descriptor is still registered, so no probe in it
        // outlives its class entry.
        ip->ResetScene();
        host::ClassDirectory::instance().remove(&probeModDesc);
    }
    INode* sphereNode() {
        ClassDesc* cd = host::ClassDirectory::instance().find("Sphere");
        return ip->CreateObjectNode(static_cast<Object*>(cd->Create(FALSE)));
    }
    // Gives null while the node still refers to a plain object. The superclass check must pass
    // before the static cast is valid.
    static IDerivedObject* stackOf(INode* node) {
        Object* o = node->GetObjectRef();
        return o && o->SuperClassID() == GEN_DERIVOB_CLASS_ID ? static_cast<IDerivedObject*>(o)
                                                              : nullptr;
    }
    Interface* ip = GetCOREInterface();
};

TEST_F(ModifierStack, EvaluatesEnabledModifiersBottomUpWithTheirNodeAndLocalData) {
    INode* node = sphereNode();
    Object* base = node->GetObjectRef();
    auto* lower = new ProbeMod("lower");
    auto* middle = new ProbeMod("middle");
    auto* top = new ProbeMod("top");
    // Each added modifier lands on top, at index 0, and pushes the others down, so "lower" ends at
    // index 2.
    ASSERT_TRUE(ip->AddModifier(node, lower));
    ASSERT_TRUE(ip->AddModifier(node, middle));
    ASSERT_TRUE(ip->AddModifier(node, top));
    IDerivedObject* stack = stackOf(node);
    ASSERT_NE(stack, nullptr);
    EXPECT_EQ(stack->NumModifiers(), 3);
    EXPECT_EQ(stack->GetModifier(0), top) << "0 is the topmost";
    EXPECT_EQ(stack->GetModifier(2), lower);
    EXPECT_EQ(stack->GetModifier(3), nullptr);
    EXPECT_EQ(stack->GetObjRef(), base);
    // Slot 2 belongs to "lower". Its context now owns the counter, which goes from 0 to 1 in the
    // single evaluation below.
    stack->GetModContext(2)->localData = new Counter(0);

    middle->DisableMod();
    EXPECT_TRUE(middle->TestAFlag(A_MOD_DISABLED));
    ObjectState os = node->EvalWorldState(0);
    // The probes do not replace the object, so the evaluated state still points at the base
    // itself.
    EXPECT_EQ(os.obj, base);
    EXPECT_EQ(applied, (std::vector<std::string>{"lower", "top"}));
    EXPECT_EQ(top->lastNode, node);
    EXPECT_EQ(static_cast<Counter*>(stack->GetModContext(2)->localData)->value, 1);
}

// Covers refusal both on a node with a plain object and on one that already has a stack, then
// acceptance by exact class match.
TEST_F(ModifierStack, RefusesAModifierOfAnotherInputType) {
    INode* node = sphereNode();
    Object* base = node->GetObjectRef();
    auto* picky = new ProbeMod("picky", Class_ID(0x0bfd4d76, 0x5dc22b67));
    EXPECT_FALSE(ip->AddModifier(node, picky));
    EXPECT_EQ(node->GetObjectRef(), base) << "the node keeps its plain object";
    // A refused modifier stays with the caller, who has to delete it.
    picky->DeleteMe();
    auto* anyObject = new ProbeMod("any");
    EXPECT_TRUE(ip->AddModifier(node, anyObject));
    auto* picky2 = new ProbeMod("picky", Class_ID(0x0bfd4d76, 0x5dc22b67));
    EXPECT_FALSE(ip->AddModifier(node, picky2));
    EXPECT_EQ(stackOf(node)->NumModifiers(), 1);
    picky2->DeleteMe();
    // A modifier that takes the base object's own class.
    auto* exact = new ProbeMod("exact", base->ClassID());
    EXPECT_TRUE(ip->AddModifier(node, exact));
}

TEST_F(ModifierStack, SavesLoadsAndClonesWithOrderAndEnabledState) {
    INode* node = sphereNode();
    node->SetName("ball");
    ip->AddModifier(node, new ProbeMod("lower"));
    auto* top = new ProbeMod("top");
    ip->AddModifier(node, top);
    // Only the top one is disabled, so swapped modifiers or a lost flag would both show after
    // loading.
    top->DisableMod();
    std::vector<std::uint8_t> file = host::SaveScene(ip);
    std::string error;
    ASSERT_TRUE(host::LoadScene(ip, file.data(), file.size(), error)) << error;
    // The checks run on the node found by name in the loaded scene, not on the one that was saved.
    INode* loaded = ip->GetINodeByName("ball");
    ASSERT_NE(loaded, nullptr);
    IDerivedObject* stack = stackOf(loaded);
    ASSERT_NE(stack, nullptr);
    ASSERT_EQ(stack->NumModifiers(), 2);
    auto* m0 = dynamic_cast<ProbeMod*>(stack->GetModifier(0));
    auto* m1 = dynamic_cast<ProbeMod*>(stack->GetModifier(1));
    ASSERT_TRUE(m0 && m1);
    EXPECT_EQ(m0->name, "top");
    EXPECT_FALSE(m0->IsEnabled());
    EXPECT_EQ(m1->name, "lower");
    EXPECT_TRUE(m1->IsEnabled());
    ASSERT_NE(stack->GetObjRef(), nullptr);
    EXPECT_EQ(stack->GetObjRef()->ClassID(),
              ip->GetINodeByName("ball")->EvalWorldState(0).obj->ClassID());

    RemapDir remap;
    auto* copy = static_cast<IDerivedObject*>(stack->Clone(remap));
    ASSERT_EQ(copy->NumModifiers(), 2);
    // The apostrophe proves that the stack's Clone cloned the modifier instead of sharing it; the
    // next check shows the same for the base object.
    EXPECT_EQ(static_cast<ProbeMod*>(copy->GetModifier(0))->name, "top'");
    EXPECT_NE(copy->GetObjRef(), stack->GetObjRef());
    // The copy was never attached to a node, so the test deletes it itself.
    copy->DeleteMe();
}

TEST_F(ModifierStack, DeletingAModifierKeepsTheOthers) {
    INode* node = sphereNode();
    ip->AddModifier(node, new ProbeMod("a"));
    ip->AddModifier(node, new ProbeMod("b"));
    ip->AddModifier(node, new ProbeMod("c"));
    IDerivedObject* stack = stackOf(node);
    // The indexes are c = 0, b = 1 and a = 2, so this removes b. Evaluation then runs a before c.
    stack->DeleteModifier(1);
    ASSERT_EQ(stack->NumModifiers(), 2);
    node->EvalWorldState(0);
    EXPECT_EQ(applied, (std::vector<std::string>{"a", "c"}));
}

// Logs its own priority when called. All instances hold a reference to one vector, which therefore
// shows the order in which they ran and must outlive them.
class Ranked : public PostLoadCallback {
  public:
    Ranked(int p, std::vector<int>& log) : p_(p), log_(log) {}
    void proc(ILoad*) override { log_.push_back(p_); }
    int Priority() override { return p_; }

  private:
    int p_;
    std::vector<int>& log_;
};

TEST(SceneLoad, PeeksAtTheNextChunkAndRunsPostLoadWorkByPriority) {
    ISave s;
    // Builds a chunk 0x10 whose only content is an empty chunk 0x3000, enough to test peeking at
    // the top level, inside a chunk and at the end of one.
    s.BeginChunk(0x10);
    s.BeginChunk(0x3000);
    s.EndChunk();
    s.EndChunk();
    ILoad in(s.Bytes().data(), s.Bytes().size());
    EXPECT_EQ(in.PeekNextChunkID(), 0x10);
    ASSERT_EQ(in.OpenChunk(), IO_OK);
    EXPECT_EQ(in.PeekNextChunkID(), 0x3000);
    EXPECT_EQ(in.CurChunkID(), 0x10) << "peeking enters nothing";
    ASSERT_EQ(in.OpenChunk(), IO_OK);
    EXPECT_EQ(in.PeekNextChunkID(), 0) << "an empty chunk holds nothing more";
    in.CloseChunk();
    EXPECT_EQ(in.PeekNextChunkID(), 0);
    in.CloseChunk();
    EXPECT_EQ(in.PeekNextChunkID(), 0);

    std::vector<int> log;
    Ranked late(7, log), early(0, log), usual(5, log), usual2(5, log);
    // Registered in the order 7, 5, 0, 5 but run in ascending order, giving 0, 5, 5, 7.
    in.RegisterPostLoadCallback(&late);
    in.RegisterPostLoadCallback(&usual);
    in.RegisterPostLoadCallback(&early);
    in.RegisterPostLoadCallback(&usual2);
    in.RunPostLoadCallbacks();
    EXPECT_EQ(log, (std::vector<int>{0, 5, 5, 7}));
    in.RunPostLoadCallbacks();
    EXPECT_EQ(log.size(), 4u) << "callbacks run once";
}

TEST_F(ModifierStack, NodeServicesAroundARender) {
    INode* a = sphereNode();
    INode* b = sphereNode();
    a->SetWireColor(0x0000ff);
    a->SetRenderable(FALSE);
    a->SetGBufID(7);
    a->Freeze(TRUE);
    // Wire colour, renderable flag and G-buffer id are copied to b, while its frozen state stays
    // off.
    b->CopyProperties(a);
    EXPECT_EQ(b->GetWireColor(), 0x0000ffu);
    EXPECT_FALSE(b->Renderable());
    EXPECT_EQ(b->GetGBufID(), 7u);
    EXPECT_FALSE(b->IsFrozen()) << "frozen is a state of the node, not a property";
    EXPECT_TRUE(a->IsFrozen());

    EXPECT_EQ(ip->DeleteNode(b), 1);
    // The answer is 0, and not a failure, both for no node and for the root node.
    EXPECT_EQ(ip->DeleteNode(nullptr), 0);
    EXPECT_EQ(ip->DeleteNode(ip->GetRootNode()), 0);

    Animatable* made = CreateInstance(OSM_CLASS_ID, kProbeModID);
    ASSERT_NE(dynamic_cast<ProbeMod*>(made), nullptr);
    // The instance was never put in the scene, so it is freed here.
    made->DeleteThis();
    EXPECT_EQ(CreateInstance(OSM_CLASS_ID, Class_ID(1, 1)), nullptr);

    EXPECT_EQ(ip->GetCurrentRenderer(), nullptr);
}

TEST(RecordedViewport, RecordsTrianglesInWorldSpaceAndPicksByScreenDistance) {
    ViewExp view(2.0f, 400);  // two pixels a unit
    GraphicsWindow* gw = view.getGW();
    // 400 pixels at 2 pixels a unit span 200 world units.
    EXPECT_FLOAT_EQ(view.GetVPWorldWidth(Point3()), 200.0f);
    EXPECT_FLOAT_EQ(view.NonScalingObjectSize(), 1.0f);
    const Point3 tri[3] = {{0, 0, 0}, {10, 0, 0}, {0, 10, 0}};
    const Point3 n[3] = {{0, 0, 1}, {0, 0, 1}, {0, 0, 1}};
    // Points are recorded after the transform: (10, 0, 0) moved by 5 in x becomes (15, 0, 0).
    gw->setTransform(Matrix3::Translation({5, 0, 0}));
    gw->setColor(FILL_COLOR, 1, 0, 0);
    gw->startTriangles();
    gw->triangleN(tri, n, nullptr);
    gw->endTriangles();
    ASSERT_EQ(gw->primitives().size(), 1u);
    EXPECT_EQ(gw->primitives()[0].points[1], Point3(15, 0, 0));
    EXPECT_EQ(gw->primitives()[0].colour, Point3(1, 0, 0));

    // Pick mode: the triangle covers pixels (10..30, 0..20); nothing is recorded.
    struct Case {
        IPoint2 p;
        int epsilon;
        bool hit;
        DWORD code;
    } cases[] = {{{12, 4}, 4, true, 0}, {{8, 4}, 4, true, 2}, {{2, 4}, 4, false, 0}};
    // Pick mode is added to the limits already set. From here on, drawing tests against the hit
    // region instead of recording.
    gw->setRndLimits(gw->getRndLimits() | GW_PICK);
    // x = 12 lies inside the triangle, giving code 0. x = 8 is 2 pixels left of its edge at 10,
    // within the tolerance of 4, giving code 2. x = 2 is 8 pixels away and misses.
    for (const Case& c : cases) {
        HitRegion region;
        IPoint2 p = c.p;
        MakeHitRegion(region, HITTYPE_POINT, 0, c.epsilon, &p);
        EXPECT_EQ(region.type, POINT_RGN);
        gw->setHitRegion(&region);
        // Without this, a hit from an earlier case would still be set in the next one.
        gw->clearHitCode();
        gw->triangleN(tri, n, nullptr);
        EXPECT_EQ(gw->checkHitCode() != FALSE, c.hit) << c.p.x;
        if (c.hit) {
            EXPECT_EQ(gw->getHitCode(), c.code) << c.p.x;
        }
    }
    // Still the single triangle drawn before pick mode was switched on.
    EXPECT_EQ(gw->primitives().size(), 1u);
    EXPECT_NE(GetUIColor(COLOR_FREEZE), GetUIColor(COLOR_SELECTION));
}

}  // namespace
