// Host hair through the renderer's helper nodes: the binding to the hair primitives library,
// the helpers a render makes and takes away, the one export a frame and its failures, the DRA
// path's folders and the library's strings.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstddef>
#include <filesystem>
#include <string>

#include <host.h>
#include <lumorender/renderer.h>

#include "hair_prims_binding.h"
#include "hairlumo_object.h"

namespace {

namespace fs = std::filesystem;
using hairlumo::HairPrimsBinding;

// Gives each test an unloaded binding, no folders to search for modules, and a temporary folder
// that stands for the Windows drives.
class HostHair : public ::testing::Test {
  protected:
    void SetUp() override {
        // Sets the module handle that GetString depends on; without it the message texts and
        // captions would be null.
        DllMain(GetModuleHandleA(nullptr), DLL_PROCESS_ATTACH, nullptr);
        host::registerBuiltinClasses();
        host::ClassDirectory::instance().add(GetHairLumoObjectDesc());
        // The process id keeps test processes that run side by side out of each other's folders.
        root = fs::temp_directory_path() / ("hairlumoobj_" + std::to_string(getpid()));
        fs::create_directories(root);
        win::setDriveRoot(root.string());
        win::clearModuleSearchFolders();
        HairPrimsBinding::instance().reset();
        ip->AssignCurRenderer(&renderer);
    }
    void TearDown() override {
        // The renderer is a member of the fixture and dies with it, so the interface must let go
        // of it first.
        ip->AssignCurRenderer(nullptr);
        host::setHairExportFault(host::HairExportFault::None);
        HairPrimsBinding::instance().reset();
        win::clearModuleSearchFolders();
        ip->ResetScene();
        win::setDriveRoot("");
        fs::remove_all(root);
        // A global that outlives the fixture: left true, it would make the next test's first
        // frameBegin return without exporting.
        hairlumo::exported = false;
    }
    // Sets flagB and pointA to values a test can recognise in the helper, while flagA keeps its
    // default. The material is set apart from its switch, so either can be given alone.
    INode* hairyNode(int mtlOn = 0, Mtl* mtl = nullptr) {
        INode* node = ip->CreateObjectNode(static_cast<Object*>(GetSphereDesc()->Create(FALSE)));
        auto* mod = static_cast<Modifier*>(GetHairFurModDesc()->Create(FALSE));
        IParamBlock2* pb = mod->GetParamBlock(0);
        pb->SetValue(hairfur_count, 0, 20);
        pb->SetValue(hairfur_mtlOn, 0, mtlOn);
        pb->SetValue(hairfur_flagB, 0, 1);
        pb->SetValue(hairfur_pointA, 0, Point3(1, 2, 3));
        if (mtl)
            pb->SetValue(hairfur_mtl, 0, mtl);
        EXPECT_TRUE(ip->AddModifier(node, mod));
        return node;
    }
    // The tests below get helpers with mode 3 and none with mode 2.
    Effect* hairEffect(int mode, int count = 5) {
        auto* e = static_cast<Effect*>(GetHairFurEffectDesc()->Create(FALSE));
        e->GetParamBlock(0)->SetValue(hairfur_effect_mode, 0, mode);
        e->GetParamBlock(0)->SetValue(hairfur_effect_count, 0, count);
        ip->AddEffect(e);
        return e;
    }
    // Keeps the order of the notifier's node list, so an index here also fits helpers() there. The
    // cast is unchecked and relies on each helper node holding a HairLumoObject.
    std::vector<HairLumoObject*> helpers() {
        std::vector<HairLumoObject*> out;
        for (INode* n : TheHairLumoRenderNotify().helpers())
            out.push_back(static_cast<HairLumoObject*>(n->GetObjectRef()));
        return out;
    }
    void preRender() { BroadcastNotification(NOTIFY_PRE_RENDER, &time); }
    void postRender() { BroadcastNotification(NOTIFY_POST_RENDER, &time); }

    Interface* ip = GetCOREInterface();
    LumoUtils::LumoRenderer renderer;
    TimeValue time = 0;
    fs::path root;
};

TEST_F(HostHair, TheBindingLoadsOnceNeedsEveryEntryAndIsFreedAfter) {
    // The struct is handed to the library by address, so its layout is fixed: two flags at 0 and
    // 1, two bytes of padding, then two points of three 4-byte floats at 4 and 16, which ends at
    // 28.
    EXPECT_EQ(sizeof(HairInstanceProps), 28u);
    EXPECT_EQ(offsetof(HairInstanceProps, flagA), 0u);
    EXPECT_EQ(offsetof(HairInstanceProps, flagB), 1u);
    EXPECT_EQ(offsetof(HairInstanceProps, pointA), 4u);
    EXPECT_EQ(offsetof(HairInstanceProps, pointB), 16u);
    auto& b = HairPrimsBinding::instance();
    win::ScriptedMessageBoxes boxes({});
    // Absent: tried once over two renders, no message.
    EXPECT_FALSE(b.load());
    EXPECT_FALSE(b.load());
    // With the load already failed, neither this call nor createStatic may try again; the count of
    // 1 below covers all four calls.
    b.setDRA("C:\\x.dra");
    EXPECT_EQ(b.createStatic(0, nullptr, 0), nullptr);
    EXPECT_EQ(b.loadAttempts(), 1);
    b.unload();
    EXPECT_TRUE(b.failed()) << "unloading after a failure changes nothing";
    EXPECT_TRUE(boxes.boxes().empty());
    // One without "setDRA": refused whole.
    b.reset();
    // The reset before this is needed because a failure sticks: load would otherwise give up
    // without looking in the new folder.
    win::addModuleSearchFolder(std::string(LUMO_HAIRPRIMS_VARIANTS) + "/lacking");
    EXPECT_FALSE(b.load());
    EXPECT_TRUE(b.failed());
    EXPECT_EQ(b.createStatic(0, nullptr, 0), nullptr);
    // The real one.
    b.reset();
    // Takes the incomplete library out of the search, so that it can't be found in place of the
    // real one.
    win::clearModuleSearchFolders();
    win::addModuleSearchFolder(LUMO_OUTSIDE_DIR);
    ASSERT_TRUE(b.load());
    EXPECT_TRUE(b.loaded());
    b.unload();
    EXPECT_FALSE(b.loaded());
    // Unloading after a success leaves neither state set, unlike unloading after a failure above.
    EXPECT_FALSE(b.failed());
}

TEST_F(HostHair, ARenderMakesOneHelperPerHairModifierAndTakesThemAway) {
    Mtl* red = static_cast<Mtl*>(GetStdMatDesc()->Create(FALSE));
    INode* a = hairyNode();
    INode* b = hairyNode(1, red);
    hairEffect(3);
    // Must come before preRender, which loads the library.
    win::addModuleSearchFolder(LUMO_OUTSIDE_DIR);
    preRender();
    auto made = helpers();
    ASSERT_EQ(made.size(), 2u);
    // In node-pointer order.
    INode* first = a < b ? a : b;
    EXPECT_EQ(made[0]->hairIndex, 0);
    EXPECT_EQ(made[1]->hairIndex, 1);
    EXPECT_EQ(made[0]->hairNode, first);
    // Which sphere has the lower address changes from run to run, so the helpers are told apart by
    // their hairNode and not by index.
    HairLumoObject* plain = made[0]->hairNode == a ? made[0] : made[1];
    HairLumoObject* coloured = plain == made[0] ? made[1] : made[0];
    EXPECT_FALSE(plain->hasMtl);
    EXPECT_TRUE(coloured->hasMtl);
    EXPECT_TRUE(plain->flagB);
    EXPECT_FALSE(plain->flagA);
    EXPECT_EQ(plain->pointA, Point3(1, 2, 3));
    const auto& nodes = TheHairLumoRenderNotify().helpers();
    EXPECT_EQ(nodes[made[0] == plain ? 0 : 1]->GetMtl(), nullptr);
    EXPECT_EQ(nodes[made[0] == coloured ? 0 : 1]->GetMtl(), red);
    EXPECT_TRUE(HairPrimsBinding::instance().loaded());

    // One export a frame, whichever object begins first; the next frame exports again.
    const int before = host::hairExportCount();
    // The second helper begins first, to show that the export isn't tied to index 0.
    made[1]->frameBegin(0, nullptr);
    made[0]->frameBegin(0, nullptr);
    EXPECT_EQ(host::hairExportCount(), before + 1);
    made[0]->frameEnd(nullptr);
    // made[1] never ended its frame: the end of made[0] alone lets the export run again.
    made[0]->frameBegin(160, nullptr);
    EXPECT_EQ(host::hairExportCount(), before + 2);
    // The folders of the path were made.
    EXPECT_TRUE(fs::exists(win::localPath(hairlumo::draPath())));

    const std::size_t nodeCount = ip->SceneNodes().size();
    // nodeCount was taken with both helpers in the scene, hence the 2 less afterwards; the spheres
    // stay.
    postRender();
    EXPECT_TRUE(TheHairLumoRenderNotify().helpers().empty());
    EXPECT_EQ(ip->SceneNodes().size(), nodeCount - 2);
    EXPECT_FALSE(HairPrimsBinding::instance().loaded());
}

TEST_F(HostHair, NoHelpersWithoutTheEffectInItsModeOrAnotherRenderer) {
    hairyNode();
    struct Case {
        int mode;  // -1: no effect
        bool ours;
    };
    // Each case lacks one condition: no effect at all, an effect in another mode, and the right
    // mode under a foreign renderer.
    for (Case c : {Case{-1, true}, Case{2, true}, Case{3, false}}) {
        // Runs just for the third case, when the effect of the second is still there. The reset
        // takes the sphere away too, so a new one is made.
        while (ip->NumEffects())
            ip->ResetScene(), hairyNode();
        if (c.mode >= 0)
            hairEffect(c.mode);
        struct OtherRenderer : Renderer {
            RefResult NotifyRefChanged(Interval, ReferenceTarget*, PartID&, RefMessage) override {
                return REF_SUCCEED;
            }
        } other;
        ip->AssignCurRenderer(c.ours ? static_cast<Renderer*>(&renderer) : &other);
        preRender();
        EXPECT_TRUE(helpers().empty()) << c.mode;
        // Zero attempts show that the conditions are checked before the library is touched.
        EXPECT_EQ(HairPrimsBinding::instance().loadAttempts(), 0) << c.mode;
        postRender();
        // `other` ends with this round of the loop, so the interface must not keep pointing at it.
        ip->AssignCurRenderer(&renderer);
    }
}

TEST_F(HostHair, ExportFailuresShowTheirMessageAndLeaveTheFrameUnexported) {
    hairyNode();
    hairEffect(3, 7);
    EXPECT_EQ(hairlumo::exportCount(ip), 7);
    // Made directly, without a pre-render and with no library to be found: the export needs the
    // host alone.
    HairLumoObject object;
    struct Case {
        host::HairExportFault fault;
        const char* text;
        const char* caption;
    };
    for (Case c : {Case{host::HairExportFault::Fail, "DRA Export failed", "Error"},
                   Case{host::HairExportFault::Throw, "An exeption occured when exporting DRA",
                        "Exception"}}) {
        host::setHairExportFault(c.fault);
        win::ScriptedMessageBoxes boxes({});
        object.frameBegin(0, nullptr);
        // The false flag also lets the next round reach the export instead of returning at once.
        EXPECT_FALSE(hairlumo::exported);
        ASSERT_EQ(boxes.boxes().size(), 1u);
        EXPECT_EQ(boxes.boxes()[0].text, c.text);
        EXPECT_EQ(boxes.boxes()[0].caption, c.caption);
    }
    host::setHairExportFault(host::HairExportFault::None);
    // Works without a frameEnd in between, since the failures never set the flag.
    object.frameBegin(0, nullptr);
    EXPECT_TRUE(hairlumo::exported);
    ip->ResetScene();
    // The reset removed the effect and its 7, so the fallback of 5 is back.
    EXPECT_EQ(hairlumo::exportCount(ip), 5);
}

TEST_F(HostHair, FoldersAreMadeFromTheSecondBackslashAndStringsRotateFourBuffers) {
    EXPECT_TRUE(hairlumo::makeFolders("C:\\one\\two\\three\\file.dra"));
    EXPECT_TRUE(fs::is_directory(root / "C" / "one" / "two" / "three"));
    EXPECT_TRUE(hairlumo::makeFolders("C:\\one\\two\\three\\file.dra")) << "all there already";
    // Without a root behind the drive, "C:\four" can't be made and the call reports it.
    win::setDriveRoot("");
    EXPECT_FALSE(hairlumo::makeFolders("C:\\four\\file.dra"));

    const char* s1 = GetString(104);
    const char* s2 = GetString(105);
    const char* s3 = GetString(106);
    const char* s4 = GetString(9999);  // missing: null, yet its buffer is used up
    EXPECT_STREQ(s1, "Error");
    EXPECT_STREQ(s2, "Exception");
    EXPECT_STREQ(s3, "DRA Export failed");
    EXPECT_EQ(s4, nullptr);
    // Compares addresses, not texts: with four buffers in turn, call five lands where call one
    // did, whichever buffer that was. The text behind s1 is overwritten by now, so it had to be
    // checked earlier.
    const char* s5 = GetString(102);
    EXPECT_EQ(s5, s1) << "the fifth call reuses the first buffer";
    EXPECT_STREQ(LibDescription(), "Hair for Lumo");
    EXPECT_EQ(CanAutoDefer(), 0);
    EXPECT_EQ(GetHairLumoObjectDesc()->IsPublic(), 0);
}

}  // namespace
