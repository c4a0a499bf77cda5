// The outside stand-ins: the Ornatrix module loads its core library, whose curve evaluator is
// found by its decorated name; hair objects grow the same hair on every evaluation and answer
// what the bridges read; Particle Flow's library hands out its objects, whose groups answer
// their particles.
#include <gtest/gtest.h>

#include <host.h>

#include "hairfarm_object.h"
#include "ornatrix_hair.h"
#include "particle_flow.h"

namespace {

using namespace outside;

// The built-in classes are registered before the lookup, because the directory is searched by name
// and the result is used unchecked.
INode* sphereNode(Interface* ip) {
    host::registerBuiltinClasses();
    ClassDesc* cd = host::ClassDirectory::instance().find("Sphere");
    return ip->CreateObjectNode(static_cast<Object*>(cd->Create(FALSE)));
}

TEST(OrnatrixModule, LoadsOrnaCoreWhoseCurveEvaluatorIsFoundByItsDecoratedName) {
    // The core must be absent at the start, or finding it later would not show that the plug-in
    // loaded it.
    EXPECT_EQ(GetModuleHandleA(kOrnaCoreModule), nullptr);
    HMODULE ornatrix = LoadLibraryA(LUMO_OUTSIDE_DIR "/ornatrix.dlo");
    ASSERT_NE(ornatrix, nullptr) << LumoLastLoadError();
    // Spelled in another letter case on purpose: Windows module names are matched without regard
    // to case.
    HMODULE core = GetModuleHandleA("ornacore.DLL");
    ASSERT_NE(core, nullptr) << "the plug-in loads its core library";
    auto eval = reinterpret_cast<OrnaCurveEvalFn>(GetProcAddress(core, kOrnaCurveEvalExport));
    ASSERT_NE(eval, nullptr);
    // Three points falling from 1 through 0.5 to 0. At 0.25, halfway between the first two, linear
    // interpolation gives 0.75.
    OrnaCurveDiagramData curve{3, {0, 0.5f, 1}, {1, 0.5f, 0}};
    EXPECT_FLOAT_EQ(eval(&curve, 0), 1);
    EXPECT_FLOAT_EQ(eval(&curve, 0.25f), 0.75f);
    EXPECT_FLOAT_EQ(eval(&curve, 1), 0);
    EXPECT_FLOAT_EQ(eval(&curve, 2), 0) << "past the last point the curve holds";
    EXPECT_EQ(reinterpret_cast<int (*)()>(GetProcAddress(ornatrix, "LibNumberClasses"))(), 2);
    // Unloading the plug-in runs its detach branch, which releases the core; the next line checks
    // that no reference is left.
    FreeLibrary(ornatrix);
    EXPECT_EQ(GetModuleHandleA(kOrnaCoreModule), nullptr) << "and frees it when it goes";
}

// Covers the library on its own: objects are built directly in the test, then the exported lookup,
// the group interface and the switches that withhold parts of an answer are tried in turn.
TEST(ParticleFlowModule, GetPFObjectFoundByItsDecoratedNameAnswersOnlyParticleFlowObjects) {
    Interface* ip = GetCOREInterface();
    HMODULE pf = LoadLibraryA(LUMO_OUTSIDE_DIR "/ParticleFlow.dll");
    ASSERT_NE(pf, nullptr) << LumoLastLoadError();
    EXPECT_EQ(GetModuleHandleA("particleflow.dll"), pf);
    auto getPFObject = reinterpret_cast<GetPFObjectFn>(GetProcAddress(pf, kGetPFObjectExport));
    ASSERT_NE(getPFObject, nullptr);

    auto* source = new ParticleFlowSource;
    INode* sourceNode = ip->CreateObjectNode(source);
    // The group takes its source node and two particle positions in the constructor, so no
    // parameter block is filled here.
    auto* group = new ParticleFlowGroup(sourceNode, {{1, 2, 3}, {4, 5, 6}});
    ip->CreateObjectNode(group);
    INode* sphere = sphereNode(ip);
    // The lookup hands back the object itself for a source and a group, and null for a sphere or a
    // null argument.
    EXPECT_EQ(getPFObject(source), source);
    EXPECT_EQ(getPFObject(group), group);
    EXPECT_EQ(getPFObject(sphere->GetObjectRef()), nullptr);
    EXPECT_EQ(getPFObject(nullptr), nullptr);
    EXPECT_TRUE(source->IsParticleSystem());
    EXPECT_FALSE(source->CanConvertToType(triObjectClassID)) << "a source has no mesh";
    EXPECT_EQ(source->GetInterface(PARTICLEGROUP_INTERFACE), nullptr);

    auto* g = static_cast<IParticleGroup*>(group->GetInterface(PARTICLEGROUP_INTERFACE));
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->GetParticleSystem(), sourceNode);
    IObject* container = g->GetParticleContainer();
    ASSERT_NE(container, nullptr);
    auto* amount = static_cast<IParticleChannelAmountR*>(
        container->GetInterface(PARTICLECHANNELAMOUNTR_INTERFACE));
    // Amount and position are separate channel interfaces of one container, each asked for by its
    // own id.
    auto* position = static_cast<IParticleChannelPoint3R*>(
        container->GetInterface(PARTICLECHANNELPOSITIONR_INTERFACE));
    ASSERT_NE(amount, nullptr);
    ASSERT_NE(position, nullptr);
    EXPECT_EQ(amount->Count(), 2);
    EXPECT_EQ(position->GetValue(1), Point3(4, 5, 6));
    // The second flag switches the position channel off, after which the container answers null
    // for it. The group interface belongs to the group, so the container does not answer that
    // either.
    group->setChannels(true, false);
    EXPECT_EQ(container->GetInterface(PARTICLECHANNELPOSITIONR_INTERFACE), nullptr);
    EXPECT_EQ(container->GetInterface(PARTICLEGROUP_INTERFACE), nullptr);
    // The group still answers its interface when it has no container; readers have to check the
    // container separately.
    group->hasContainer = false;
    EXPECT_EQ(g->GetParticleContainer(), nullptr);
    ip->ResetScene();
    FreeLibrary(pf);
    EXPECT_EQ(GetModuleHandleA(kParticleFlowModule), nullptr);
}

// What a scene makes: the plug-in's classes by name, a group whose block names its source and
// holds its particles; the plug-in brings Particle Flow's library with it and takes it away.
TEST(ParticleFlowModule, ThePlugInLoadsTheLibraryAndItsGroupsAnswerWhatTheirBlockHolds) {
    Interface* ip = GetCOREInterface();
    HMODULE plugin = LoadLibraryA(LUMO_OUTSIDE_DIR "/particleflow.dlo");
    ASSERT_NE(plugin, nullptr) << LumoLastLoadError();
    HMODULE library = GetModuleHandleA(kParticleFlowModule);
    ASSERT_NE(library, nullptr) << "the plug-in loads Particle Flow's library";
    // The lookup function comes from the library and the class descriptors from the plug-in, so
    // two module handles are in play.
    auto getPFObject = reinterpret_cast<GetPFObjectFn>(GetProcAddress(library, kGetPFObjectExport));
    auto classDesc = reinterpret_cast<ClassDesc* (*)(int)>(GetProcAddress(plugin, "LibClassDesc"));
    ASSERT_NE(classDesc, nullptr);
    EXPECT_STREQ(classDesc(0)->ClassName(), "PF Source");
    EXPECT_STREQ(classDesc(1)->ClassName(), "ParticleGroup");
    // Two classes are offered, so index 2 is the first past the end.
    EXPECT_EQ(classDesc(2), nullptr);

    auto* source = static_cast<Object*>(classDesc(0)->Create(FALSE));
    INode* sourceNode = ip->CreateObjectNode(source);
    auto* group = static_cast<Object*>(classDesc(1)->Create(FALSE));
    IParamBlock2* pb = group->GetParamBlock(0);
    ASSERT_NE(pb, nullptr);
    pb->SetValue(pg_system, 0, sourceNode);
    // The table is sized before its entries are set, as each SetValue below addresses an existing
    // slot by its last argument.
    pb->SetCount(pg_positions, 2);
    pb->SetValue(pg_positions, 0, Point3(1, 2, 3), 0);
    pb->SetValue(pg_positions, 0, Point3(-4, 5, 0), 1);
    ip->CreateObjectNode(group);
    EXPECT_TRUE(source->IsParticleSystem());
    EXPECT_EQ(getPFObject(source), source);
    // The path a reader takes: from object to Particle Flow object, and from there to the group
    // interface.
    auto* g =
        static_cast<IParticleGroup*>(getPFObject(group)->GetInterface(PARTICLEGROUP_INTERFACE));
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->GetParticleSystem(), sourceNode);
    auto* position = static_cast<IParticleChannelPoint3R*>(
        g->GetParticleContainer()->GetInterface(PARTICLECHANNELPOSITIONR_INTERFACE));
    auto* amount = static_cast<IParticleChannelAmountR*>(
        g->GetParticleContainer()->GetInterface(PARTICLECHANNELAMOUNTR_INTERFACE));
    ASSERT_NE(position, nullptr);
    ASSERT_EQ(amount->Count(), 2);
    EXPECT_EQ(position->GetValue(1), Point3(-4, 5, 0));
    // Shrinking the block's table does not touch the container filled earlier, so the amount still
    // reads 2.
    pb->SetCount(pg_positions, 1);
    EXPECT_EQ(amount->Count(), 2) << "a container read stays as it was read";
    // Called for its effect: it refills the container from the block. The amount pointer obtained
    // before shows the new count, so the same container is reused.
    g->GetParticleContainer();
    EXPECT_EQ(amount->Count(), 1) << "the next read follows the block";
    // The block refers to the source's node, and deleting that node must leave null behind and not
    // a dangling pointer.
    ip->DeleteNode(sourceNode);
    EXPECT_EQ(g->GetParticleSystem(), nullptr) << "the source's node is gone";
    // The scene is emptied before the plug-in is unloaded, since its objects were created by the
    // plug-in and their code goes with it.
    ip->ResetScene();
    FreeLibrary(plugin);
    EXPECT_EQ(GetModuleHandleA(kParticleFlowModule), nullptr) << "and frees it when it goes";
}

// Checks repeatability by evaluating at two times and comparing strands, and that just those two
// evaluations are recorded.
TEST(OrnatrixHair, GrowsTheSameHairOnTheSourceAtEveryEvaluationAndRecordsThem) {
    Interface* ip = GetCOREInterface();
    // Clears whatever earlier tests left in the shared scene.
    ip->ResetScene();
    INode* source = sphereNode(ip);
    auto* hair = new OrnatrixHairObject;
    IParamBlock2* pb = hair->GetParamBlock(0);
    pb->SetValue(ox_sourceNode, 0, source);
    pb->SetValue(ox_strands, 0, 5);
    pb->SetValue(ox_points, 0, 4);
    // With varied on, the point counts cycle around the requested 4: 3 + 4 + 5 + 3 + 4 = 19 in
    // total.
    pb->SetValue(ox_varied, 0, 1);
    INode* node = ip->CreateObjectNode(hair);
    EXPECT_EQ(node->EvalWorldState(0).obj, hair);
    auto* strands =
        static_cast<OrnatrixStrandInterface*>(hair->GetInterface(ORNATRIX_STRAND_INTERFACE));
    ASSERT_NE(strands, nullptr);
    ASSERT_NE(hair->GetInterface(ORNATRIX_WIDTH_INTERFACE), nullptr);
    EXPECT_EQ(strands->getStrandCount(), 5);
    EXPECT_EQ(strands->getStrandPointCount(0), 3) << "varied counts: 3, 4, 5, 3, 4";
    EXPECT_EQ(strands->getStrandPointCount(2), 5);
    EXPECT_EQ(strands->getTotalPointCount(0), 19);
    EXPECT_TRUE(strands->hasDistributionMesh());
    Matrix3 tm;
    strands->getStrandTransform(tm, 1);
    EXPECT_FALSE(tm.IsIdentity());
    // Points are numbered through all strands. Strand 0 holds 0 to 2, so index 3 is the first
    // point of strand 1.
    const float* p = strands->getPoint(3);  // strand 1's root in Ornatrix's numbering
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(Point3(p[0], p[1], p[2]), Point3()) << "roots sit at the strand frame's origin";
    // A copy, because the next evaluation replaces the strands it is compared with.
    std::vector<OrnaStrand> first = hair->strands();
    node->EvalWorldState(160);
    // The last strand is compared, as a drift in the growth of earlier strands would show there
    // too.
    EXPECT_EQ(hair->strands()[4].points, first[4].points);
    // Reading through the interfaces in between added no entry, so queries do not trigger an
    // evaluation.
    EXPECT_EQ(hair->evaluations(), (std::vector<TimeValue>{0, 160}));
    BOOL del = TRUE;
    EXPECT_EQ(hair->GetRenderMesh(0, node, del), nullptr);
    ip->ResetScene();
}

// Three hair objects of four strands with four segments each; thickness, channels and materials
// keep their defaults.
TEST(HairFarm, AnswersSegmentRecordsMaterialsAndChannelsPerHairObject) {
    Interface* ip = GetCOREInterface();
    ip->ResetScene();
    INode* source = sphereNode(ip);
    auto* hf = new HairFarmObject;
    IParamBlock2* pb = hf->GetParamBlock(0);
    pb->SetValue(hf_sourceNode, 0, source);
    pb->SetValue(hf_hairObjects, 0, 3);
    pb->SetValue(hf_strands, 0, 4);
    pb->SetValue(hf_segments, 0, 4);
    ip->CreateObjectNode(hf);
    // Evaluated directly, since the queries below read the strands this call stores.
    ObjectState os = hf->Eval(0);
    auto* iface = static_cast<HairFarmInterface*>(os.obj->GetInterface(HAIRFARM_INTERFACE_ID));
    ASSERT_NE(iface, nullptr);
    EXPECT_EQ(iface->getHairObjectCount(), 3);
    // The third object reports its own 4 strands, although Eval grows 12 to reach them.
    EXPECT_EQ(iface->getStrandCount(2), 4);
    EXPECT_EQ(iface->getStrandSegmentCount(1, 0), 4);
    // Zeroed records make an unanswered query visible: the thickness comparison below would fail
    // on 0 > 0.
    HairFarmSegment a{}, b{};
    iface->getSegment(0, 1, 0, &a);
    iface->getSegment(0, 1, 1, &b);
    // Neighbouring segments share a point, so the end of one must equal the start of the next
    // exactly.
    EXPECT_EQ(Point3(a.end[0], a.end[1], a.end[2]), Point3(b.start[0], b.start[1], b.start[2]));
    // The default thickness of 0.2 tapers to 0.05 over four segments, so this one goes from 0.2 to
    // 0.1625.
    EXPECT_GT(a.startThickness, a.endThickness);
    EXPECT_EQ(iface->getMapChannelCount(0), 2);
    // The end of the last segment is the tip: (3 + 1) / 4 = 1.
    EXPECT_FLOAT_EQ(iface->getStrandW(0, 0, 3, 1.0f, 1), 1.0f);
    // No materials were set, so the table is empty and index 0 is already out of range.
    EXPECT_EQ(iface->getHairObjectMaterial(0), nullptr);
    EXPECT_EQ(iface->getStrandCount(3), 0) << "no such hair object";
    ip->ResetScene();
}

}  // namespace
