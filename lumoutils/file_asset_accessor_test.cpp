/*
 * Runs file enumeration on a small texture map whose one parameter is a file name. The callback
 * plays the host: it notes what is recorded or declared, and re-paths a declared file through its
 * accessor. The passes go from no file, to a declared file, to plain recording, each with a new
 * callback so its lists start empty.
 */
#include "file_asset_accessor.h"

#include <gtest/gtest.h>

#include <host/texmap.h>

namespace LumoUtils {
namespace {

namespace AM = MaxSDK::AssetManagement;

// Parameter 0 is the one an accessor uses by default, so the owner can call enumFileAsset without
// naming it.
ParamBlockDesc2 fileDesc(0, "Files", 0, nullptr, P_AUTO_CONSTRUCT, 0,
                         {Param(0, "filename", TYPE_FILENAME, 0, 0).assetType(AM::kBitmapAsset)});

class Owner : public Texmap {
  public:
    // ReplaceReference stores the block through SetReference, which sets pb; pb's null initialiser
    // has already run by then and cannot overwrite it.
    Owner() { ReplaceReference(0, CreateParameterBlock2(&fileDesc, this)); }
    int NumRefs() override { return 1; }
    ReferenceTarget* GetReference(int) override { return pb; }
    void SetReference(int, ReferenceTarget* t) override { pb = static_cast<IParamBlock2*>(t); }
    int NumParamBlocks() override { return 1; }
    IParamBlock2* GetParamBlock(int) override { return pb; }
    void EnumAuxFiles(AssetEnumCallback& cb, DWORD flags) override {
        enumFileAsset(this, cb, flags);
    }
    IParamBlock2* pb = nullptr;
};

// Declares nothing but re-paths what it is handed, as the host's asset tracking would.
struct Repath : IEnumAuxAssetsCallback {
    void RecordAsset(const AM::AssetUser& a) override { recorded.push_back(a.GetFileName()); }
    void DeclareAsset(AM::IAssetAccessor& a) override {
        // The name is noted before SetAsset changes it, so declared holds the old path.
        declared.push_back(a.GetAsset().GetFileName());
        EXPECT_EQ(a.GetAssetType(), AM::kBitmapAsset);
        a.SetAsset(AM::IAssetManager::GetInstance()->GetAsset("moved/box.ptx", AM::kBitmapAsset));
    }
    std::vector<MSTR> recorded, declared;
};

TEST(FileAssetAccessor, DeclaresASetFileAndRepathsIt) {
    Owner* owner = new Owner;
    Repath empty;
    owner->EnumAuxFiles(empty, FILE_ENUM_ACCESSOR_INTERFACE);
    EXPECT_TRUE(empty.declared.empty()) << "no file: a null asset, nothing declared";

    owner->pb->SetValue(0, 0, "maps/box.ptx");
    Repath repath;
    owner->EnumAuxFiles(repath, FILE_ENUM_ACCESSOR_INTERFACE);
    EXPECT_EQ(repath.declared, (std::vector<MSTR>{"maps/box.ptx"}));
    EXPECT_TRUE(repath.recorded.empty());
    EXPECT_STREQ(owner->pb->GetStr(0), "moved/box.ptx") << "the next Update reads the new file";

    Repath record;
    // The same callback type also takes accessors, but with flags 0 the file is recorded: the flag
    // decides, not the callback's type.
    owner->EnumAuxFiles(record, 0);
    EXPECT_EQ(record.recorded, (std::vector<MSTR>{"moved/box.ptx"}));
    EXPECT_TRUE(record.declared.empty());
    owner->DeleteMe();
}

}  // namespace
}  // namespace LumoUtils
