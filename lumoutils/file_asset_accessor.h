// Hands the file a plug-in object reads (parameter 0 of its main block) to the host's asset
// tracking, so the host can list it, resolve it and re-path it.
#pragma once

#include <host/assetmanagement.h>
#include <host/iparamb2.h>

namespace LumoUtils {

class FileAssetAccessor : public MaxSDK::AssetManagement::IAssetAccessor {
  public:
    // The owner's main block holds the file name in parameter 0. The accessor lives for one
    // enumeration call.
    explicit FileAssetAccessor(Animatable* owner) : owner_(owner) {}

    // Parameter 0 of the owner's main block at time 0.
    MaxSDK::AssetManagement::AssetUser GetAsset() const override;
    // Re-paths parameter 0 at time 0; true when the block took it.
    bool SetAsset(const MaxSDK::AssetManagement::AssetUser& asset) override;
    MaxSDK::AssetManagement::AssetType GetAssetType() const override {
        return MaxSDK::AssetManagement::kBitmapAsset;
    }

  private:
    Animatable* owner_;
};

// What an owner's EnumAuxFiles does: declare the accessor when the flags ask for accessors and
// the file is set, otherwise record the file as an input asset.
void enumFileAsset(Animatable* owner, AssetEnumCallback& callback, DWORD flags);

}  // namespace LumoUtils
