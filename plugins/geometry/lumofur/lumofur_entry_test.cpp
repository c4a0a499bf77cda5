/*
 * Checks the plug-in's entry points, its class descriptor and the make-up of a newly created fur.
 * The tests share the process-wide module handle, so those that change it put it back before they
 * end.
 */
#include "lumofur_test_support.h"

namespace {

using FurEntry = FurTest;

TEST_F(FurEntry, EveryCallStoresTheHandleButControlsAreInitialisedOnce) {
    // The real module handle, kept to be restored by the second DllMain call.
    HINSTANCE self = GetModuleHandleA(nullptr);
    int custom = host::customControlsInitCount();
    int common = win::commonControlsInitCount();
    // Loading has already initialised the controls, so the later checks compare with these counts
    // instead of with a fixed number.
    EXPECT_GE(custom, 1);
    EXPECT_GE(common, 1);

    // Any address that differs from the real handle will do, as it is only stored and compared.
    auto* other = reinterpret_cast<HINSTANCE>(&custom);
    EXPECT_TRUE(DllMain(other, DLL_THREAD_ATTACH, nullptr));
    EXPECT_EQ(hInstance, other);
    EXPECT_TRUE(DllMain(self, DLL_PROCESS_DETACH, nullptr));
    EXPECT_EQ(hInstance, self);
    EXPECT_EQ(host::customControlsInitCount(), custom);
    EXPECT_EQ(win::commonControlsInitCount(), common);
}

TEST_F(FurEntry, LibraryExportsDescribeOneFurClass) {
    EXPECT_STREQ(LibDescription(), "Fur plug-in for Lumo");
    EXPECT_EQ(LibVersion(), 779886080ul);
    EXPECT_EQ(LibNumberClasses(), 1);
    // Index 0 is the only valid one; the two checks below probe one past the end and one before
    // the start.
    EXPECT_EQ(LibClassDesc(0), GetLumoFurDesc());
    EXPECT_EQ(LibClassDesc(1), nullptr);
    EXPECT_EQ(LibClassDesc(-1), nullptr);
}

TEST_F(FurEntry, ClassDescriptorValues) {
    ClassDesc2* cd = GetLumoFurDesc();
    EXPECT_EQ(cd->IsPublic(), 1);
    EXPECT_STREQ(cd->ClassName(), "LumoFur");
    EXPECT_STREQ(cd->InternalName(), "LumoFur");
    EXPECT_STREQ(cd->Category(), "Lumo");
    // Literal numbers are used here and below instead of the named constants, so changing a
    // constant by accident fails the test.
    EXPECT_EQ(cd->SuperClassID(), 0x10u);
    EXPECT_EQ(cd->ClassID(), Class_ID(0x527763c6, 0x26b35193));
    EXPECT_EQ(cd->InitialRollupPageState(), 0x7fffffffu);
    EXPECT_EQ(cd->HInstance(), GetModuleHandleA(nullptr));
    EXPECT_EQ(cd->NumParamBlockDescs(), 3);
}

TEST_F(FurEntry, GetStringAnswersNullForMissingIdsAndBeforeTheHandleIsKnown) {
    EXPECT_STREQ(GetString(2), "Parameters");
    EXPECT_EQ(GetString(9999), nullptr);
    EXPECT_EQ(GetString(0), nullptr);
    // String lookup depends on this global. The checks made while it is null are EXPECT, which
    // carries on after a failure, so the restoring line is still reached.
    HINSTANCE saved = hInstance;
    hInstance = nullptr;
    EXPECT_EQ(GetString(2), nullptr);
    EXPECT_EQ(LibDescription(), nullptr);
    hInstance = saved;
}

TEST_F(FurEntry, OkToCreateNeedsExactlyOneSelectedGeometricObjectThatIsNotFur) {
    ClassDesc2* cd = GetLumoFurDesc();
    EXPECT_FALSE(cd->OkToCreate(ip)) << "nothing selected";

    INode* sphere = ip->CreateObjectNode(new TestSphere);
    ip->SelectNode(sphere);
    EXPECT_TRUE(cd->OkToCreate(ip)) << "one sphere";

    INode* second = ip->CreateObjectNode(new TestSphere);
    // The 0 adds to the selection instead of replacing it, which makes two selected nodes. The
    // calls without it leave just the new node selected, so each later case fails for its own
    // reason and not for the count.
    ip->SelectNode(second, 0);
    EXPECT_FALSE(cd->OkToCreate(ip)) << "two nodes";

    ip->SelectNode(ip->CreateObjectNode(newFur()));
    EXPECT_FALSE(cd->OkToCreate(ip)) << "fur is not grown on fur";

    ip->SelectNode(ip->CreateObjectNode(new TestHelper));
    EXPECT_FALSE(cd->OkToCreate(ip)) << "not a geometric object";

    ip->SelectNode(ip->CreateObjectNode(nullptr));
    EXPECT_FALSE(cd->OkToCreate(ip)) << "a node without an object";
}

TEST_F(FurEntry, CreateGivesFurWithItsThreeBlocksAsReferences) {
    LumoFur* fur = newFur();
    // ASSERT ends the test here, since the lines below dereference the pointer.
    ASSERT_NE(fur, nullptr);
    ASSERT_EQ(fur->NumRefs(), 3);
    for (int i = 0; i < 3; ++i) {
        auto* pb = dynamic_cast<IParamBlock2*>(fur->GetReference(i));
        ASSERT_NE(pb, nullptr);
        // Block id, reference index and sub-animation index must all agree, because the fur's code
        // uses the block ids to index its slots.
        EXPECT_EQ(pb->ID(), i);
        EXPECT_EQ(fur->SubAnim(i), pb);
        EXPECT_EQ(fur->GetParamBlockByID(static_cast<BlockID>(i)), pb);
    }
    EXPECT_EQ(fur->GetParamBlockByID(5), nullptr);
    // One past the last reference gives null instead of reading beyond the array.
    EXPECT_EQ(fur->GetReference(3), nullptr);
    EXPECT_EQ(fur->SubAnimName(0), "Parameters");
    EXPECT_EQ(fur->SubAnimName(1), "Maps");
    EXPECT_EQ(fur->SubAnimName(2), "Viewport display");
    EXPECT_EQ(fur->SubAnimName(3), "");
    // No node was created for this fur, so the test deletes it itself.
    fur->DeleteMe();
}

}  // namespace
