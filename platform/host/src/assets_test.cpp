// What a plug-in finds through the host: its file assets, its dependents up to the nodes, the
// polygon form of a primitive.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "host.h"

namespace {

namespace AM = MaxSDK::AssetManagement;

enum { p_file };
// The block belongs to no class descriptor, so FileMap's constructor has to create it, in spite of
// the auto-construct flag.
ParamBlockDesc2 fileDesc(0, "Files", 0, nullptr, P_AUTO_CONSTRUCT, 0,
                         {Param(p_file, "file", TYPE_FILENAME, 0, 0).assetType(AM::kBitmapAsset)});

// Records what an enumeration reports.
struct Recorder : IEnumAuxAssetsCallback {
    void RecordAsset(const AM::AssetUser& a) override { recorded.push_back(a.GetFileName()); }
    void DeclareAsset(AM::IAssetAccessor& a) override {
        declared.push_back(a.GetAsset().GetFileName());
    }
    std::vector<MSTR> recorded, declared;
};

// A map that reads one file, enumerated the way file-reading plug-ins do.
class FileMap : public Texmap {
  public:
    FileMap() { ReplaceReference(0, CreateParameterBlock2(&fileDesc, this)); }
    int NumRefs() override { return 1; }
    ReferenceTarget* GetReference(int) override { return pb; }
    void SetReference(int, ReferenceTarget* t) override { pb = static_cast<IParamBlock2*>(t); }
    RefResult NotifyRefChanged(Interval, ReferenceTarget*, PartID&, RefMessage) override {
        return REF_SUCCEED;
    }
    // The asset is read from the block on each call, so a changed file name shows in the next
    // enumeration, and an empty name is dropped by RecordInputAsset for its null id.
    void EnumAuxFiles(AssetEnumCallback& cb, DWORD flags) override {
        IPathConfigMgr::GetPathConfigMgr()->RecordInputAsset(pb->GetAssetUser(p_file), cb, flags);
    }
    IParamBlock2* pb = nullptr;
};

class HostServices : public ::testing::Test {
  protected:
    // The core interface is shared by the tests, so nodes and the scene path would carry over into
    // the next one. The test of file names relies on starting with no scene path.
    void TearDown() override {
        GetCOREInterface()->ResetScene();
        GetCOREInterface()->SetCurFilePath("");
    }
};

TEST_F(HostServices, AssetsOfOneFileShareAnIdAndTheEmptyNameHasTheNullId) {
    auto* manager = AM::IAssetManager::GetInstance();
    AM::AssetUser a = manager->GetAsset("maps/box.ptx", AM::kBitmapAsset);
    AM::AssetUser b = manager->GetAsset("maps/box.ptx", AM::kBitmapAsset);
    AM::AssetUser c = manager->GetAsset("maps/other.ptx", AM::kBitmapAsset);
    EXPECT_FALSE(a.GetId().IsNull());
    EXPECT_EQ(a.GetId(), b.GetId());
    EXPECT_FALSE(a.GetId() == c.GetId());
    EXPECT_TRUE(manager->GetAsset("", AM::kBitmapAsset).GetId().IsNull());
    EXPECT_EQ(a.GetType(), AM::kBitmapAsset);

    FileMap map;
    // No file has been set yet, so the asset is built from an empty name and never reaches the id
    // table.
    EXPECT_TRUE(map.pb->GetAssetUser(p_file).GetId().IsNull());
    // The asset overload stores c's file name and not its id. The id read back below matches
    // because the same name is looked up again.
    EXPECT_TRUE(map.pb->SetValue(p_file, 0, c));
    EXPECT_STREQ(map.pb->GetStr(p_file), "maps/other.ptx");
    EXPECT_EQ(map.pb->GetAssetUser(p_file).GetId(), c.GetId());
}

TEST_F(HostServices, TheSceneListsEachObjectsFilesOnceAndMissingOnesWhenAsked) {
    Interface* ip = GetCOREInterface();
    auto* mtl = static_cast<Mtl*>(GetStdMatDesc()->Create());
    auto* map = new FileMap;
    map->pb->SetValue(p_file, 0, "nowhere/box.ptx");
    mtl->SetSubTexmap(0, map);
    // The map can be reached through both nodes, yet its file must be reported once. This is what
    // the expected list of one entry checks.
    for (int i = 0; i < 2; ++i) {  // two nodes share the material and so its map
        INode* node = ip->CreateObjectNode(static_cast<Object*>(GetBoxDesc()->Create()));
        node->SetMtl(mtl);
    }
    Recorder all;
    ip->EnumAuxFiles(all, 0);
    EXPECT_EQ(all.recorded, (std::vector<MSTR>{"nowhere/box.ptx"}));
    // A new Recorder starts with empty lists, so the comparison sees this pass alone. The file
    // does not exist, so the list of missing files equals the full one.
    Recorder missing;
    ip->EnumAuxFiles(missing, FILE_ENUM_MISSING_ONLY);
    EXPECT_EQ(missing.recorded, (std::vector<MSTR>{"nowhere/box.ptx"}));
    // Clearing the name gives the asset a null id, which RecordInputAsset ignores before it looks
    // at any flag.
    map->pb->SetValue(p_file, 0, "");
    Recorder none;
    ip->EnumAuxFiles(none, 0);
    EXPECT_TRUE(none.recorded.empty());
}

TEST_F(HostServices, FileNamesResolveAsGivenThenBesideTheScene) {
    // The process id in the folder name keeps test runs going on at the same time out of each
    // other's files.
    auto folder =
        std::filesystem::temp_directory_path() / ("lumo_assets_" + std::to_string(getpid()));
    std::filesystem::create_directories(folder / "ptex");
    std::ofstream(folder / "ptex" / "box.ptx") << "x";
    auto* resolver = IFileResolutionManager::GetInstance();
    MSTR path = "ptex/box.ptx";
    // With no scene path there is no second place to look, so the relative name fails, and the
    // next check shows that a failure leaves it unchanged.
    EXPECT_FALSE(resolver->GetFullFilePath(path, AM::kBitmapAsset)) << "no scene open";
    EXPECT_EQ(path, "ptex/box.ptx");
    // The scene file itself is never created: the resolver uses just the folder part of its path.
    GetCOREInterface()->SetCurFilePath((folder / "scene.json").string());
    EXPECT_TRUE(resolver->GetFullFilePath(path, AM::kBitmapAsset));
    EXPECT_EQ(std::filesystem::path(path), folder / "ptex" / "box.ptx");
    MSTR absolute = (folder / "ptex" / "box.ptx").string();
    EXPECT_TRUE(resolver->GetFullFilePath(absolute, AM::kBitmapAsset));
    // A missing absolute path fails at once, without a search beside the scene.
    MSTR gone = (folder / "gone.ptx").string(), empty;
    EXPECT_FALSE(resolver->GetFullFilePath(gone, AM::kBitmapAsset));
    EXPECT_FALSE(resolver->GetFullFilePath(empty, AM::kBitmapAsset));
    // The checks above are EXPECTs, which carry on after a failure, so the folder is removed in
    // that case too.
    std::filesystem::remove_all(folder);
}

// Counts what the walk meets and stops at the first node.
struct FindNode : DependentEnumProc {
    int proc(ReferenceMaker* r) override {
        seen.push_back(r);
        if (auto* n = dynamic_cast<INode*>(r)) {
            node = n;
            // Halting makes DoEnumDependents return true, which is how the test below knows that a
            // node was found.
            return DEP_ENUM_HALT;
        }
        return DEP_ENUM_CONTINUE;
    }
    std::vector<ReferenceMaker*> seen;
    INode* node = nullptr;
};

// References run from node to material to map, and the walk goes the opposite way, from the map up
// to whatever refers to it.
TEST_F(HostServices, AMapsDependentsLeadThroughItsMaterialToTheNode) {
    Interface* ip = GetCOREInterface();
    auto* mtl = static_cast<Mtl*>(GetStdMatDesc()->Create());
    auto* map = new FileMap;
    mtl->SetSubTexmap(0, map);
    INode* node = ip->CreateObjectNode(static_cast<Object*>(GetBoxDesc()->Create()));
    node->SetMtl(mtl);
    FindNode find;
    EXPECT_TRUE(map->DoEnumDependents(&find));
    EXPECT_EQ(find.node, node);
    ASSERT_NE(node->GetInterface(NODE_INTERFACE), nullptr);
    EXPECT_EQ(node->GetInterface(NODE_INTERFACE)->GetID(), NODE_INTERFACE);
    // A material answers null for the same id, so this interface tells a node from other objects
    // met on the walk.
    EXPECT_EQ(mtl->GetInterface(NODE_INTERFACE), nullptr);
    EXPECT_EQ(find.seen.front(), map) << "the target itself comes first";
    EXPECT_NE(std::find(find.seen.begin(), find.seen.end(), mtl), find.seen.end());

    // The walk starts at the map, itself a Texmap, so the first answer is to skip and nothing
    // above it is visited. That gives one call, and false because nothing halted.
    struct Skip : DependentEnumProc {
        int proc(ReferenceMaker* r) override {
            ++calls;
            return dynamic_cast<Texmap*>(r) ? DEP_ENUM_SKIP : DEP_ENUM_CONTINUE;
        }
        int calls = 0;
    } skip;
    EXPECT_FALSE(map->DoEnumDependents(&skip));
    EXPECT_EQ(skip.calls, 1);
}

TEST_F(HostServices, ABoxConvertsToSixQuadsInTheOrderOfItsTrianglePairs) {
    // The box is never placed in a node, so no scene reset frees it; the test deletes it and both
    // converted objects at the end.
    auto* box = static_cast<Object*>(GetBoxDesc()->Create());
    ASSERT_TRUE(box->CanConvertToType(polyObjectClassID));
    auto* poly = static_cast<PolyObject*>(box->ConvertToType(0, polyObjectClassID));
    auto* tri = static_cast<TriObject*>(box->ConvertToType(0, triObjectClassID));
    ASSERT_NE(poly, nullptr);
    MNMesh& mn = poly->GetMesh();
    Mesh& mesh = tri->GetMesh();
    ASSERT_EQ(mn.FNum(), 6);
    ASSERT_EQ(mesh.getNumFaces(), 12);
    for (int i = 0; i < 6; ++i) {
        const MNFace* f = mn.F(i);
        ASSERT_EQ(f->deg, 4);
        const Face& a = mesh.faces[std::size_t(2 * i)];
        const Face& b = mesh.faces[std::size_t(2 * i + 1)];
        // Triangles 2i and 2i + 1 together form quad i. The first gives three corners and the
        // middle vertex of the second gives the fourth: (0, 1, 2) and (2, 3, 0) make the quad 0,
        // 1, 2, 3.
        EXPECT_EQ(f->vtx, (std::vector<int>{int(a.v[0]), int(a.v[1]), int(a.v[2]), int(b.v[1])}));
        Point3 centre;
        mn.ComputeCenter(i, centre);
        Point3 mean = (mn.P(f->vtx[0]) + mn.P(f->vtx[1]) + mn.P(f->vtx[2]) + mn.P(f->vtx[3])) / 4;
        EXPECT_NEAR(Length(centre - mean), 0, 1e-6f);
    }
    Mesh back;
    mn.OutToTri(back);
    EXPECT_EQ(back.getNumFaces(), 12) << "each quad is two triangles again";
    // A face needs at least three corners, and each must be an existing vertex. Two corners, or
    // the index 99 in a box, are refused with -1.
    EXPECT_EQ(mn.NewFace({0, 1}), -1);
    EXPECT_EQ(mn.NewFace({0, 1, 99}), -1);
    EXPECT_FALSE(box->IsParticleSystem());
    // The references mn and mesh point into these objects, so they are deleted after the last
    // check that uses them.
    delete poly;
    delete tri;
    box->DeleteThis();
}

}  // namespace
