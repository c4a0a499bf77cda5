/*
 * Calls the library's entry functions directly, checking which classes they list by index and how
 * DllMain treats the module handle and the common controls.
 */
#include <gtest/gtest.h>
#include <plugin_entry.h>

#include "normal_map.h"
#include "vector_displ_bake.h"

namespace {

TEST(VectorDisplEntry, DescribesItsTwoClasses) {
    EXPECT_STREQ(LibDescription(), "LumoVectorDisplBake and LumoNormalMap plugins");
    EXPECT_EQ(LibVersion(), 779886080ul);
    ASSERT_EQ(LibNumberClasses(), 2);
    ClassDesc* bake = LibClassDesc(0);
    ClassDesc* normal = LibClassDesc(1);
    ASSERT_NE(bake, nullptr);
    ASSERT_NE(normal, nullptr);
    EXPECT_STREQ(bake->ClassName(), "LumoVectorDisplBake");
    EXPECT_EQ(bake->SuperClassID(), MATERIAL_CLASS_ID);
    EXPECT_EQ(bake->ClassID(), Class_ID(0x637e4a5a, 0x50613d28));
    EXPECT_STREQ(normal->ClassName(), "LumoNormalMap");
    EXPECT_STREQ(normal->InternalName(), "LumoNormalMap");
    EXPECT_EQ(normal->SuperClassID(), TEXMAP_CLASS_ID);
    EXPECT_EQ(normal->ClassID(), Class_ID(0x71fa6e51, 0x72057c2f));
    EXPECT_STREQ(normal->Category(), "");
    // Two classes make 0 and 1 the valid indexes; 2 is the first past the end, and both misses
    // must answer null.
    EXPECT_EQ(LibClassDesc(2), nullptr);
    EXPECT_EQ(LibClassDesc(-1), nullptr);
}

TEST(VectorDisplEntry, InitialisesControlsOnceAndKeepsTheHandle) {
    HINSTANCE a = reinterpret_cast<HINSTANCE>(0x10), b = reinterpret_cast<HINSTANCE>(0x20);
    int before = win::commonControlsInitCount();
    DllMain(a, DLL_PROCESS_ATTACH, nullptr);
    EXPECT_EQ(hInstance, a);
    DllMain(b, DLL_THREAD_ATTACH, nullptr);
    EXPECT_EQ(hInstance, b);
    // An upper bound, not an exact count: the flag in DllMain lasts for the process, so these
    // calls add 1 or, if it was already set, 0.
    EXPECT_LE(win::commonControlsInitCount(), before + 1);
    // The handle is a global, so the made-up value must not outlive the test.
    hInstance = nullptr;
}

}  // namespace
