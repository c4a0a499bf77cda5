// Hands a file that a plug-in object reads or writes (a file-name parameter of its main block)
// to the host's asset tracking, so the host can list it, resolve it and re-path it.
#pragma once

#include <host/assetmanagement.h>
#include <host/iparamb2.h>

namespace LumoUtils {

class FileAssetAccessor : public MaxSDK::AssetManagement::IAssetAccessor {
  public:
    // The owner's main block holds the file name in `param`. The accessor lives for one
    // enumeration call.
    explicit FileAssetAccessor(
        Animatable* owner, ParamID param = 0,
        MaxSDK::AssetManagement::AssetType type = MaxSDK::AssetManagement::kBitmapAsset)
        : owner_(owner), param_(param), type_(type) {}

    // The parameter at time 0.
    MaxSDK::AssetManagement::AssetUser GetAsset() const override;
    // Re-paths the parameter at time 0; true when the block took it.
    bool SetAsset(const MaxSDK::AssetManagement::AssetUser& asset) override;
    MaxSDK::AssetManagement::AssetType GetAssetType() const override { return type_; }

  protected:
    Animatable* owner() const { return owner_; }

  private:
    Animatable* owner_;
    ParamID param_;
    MaxSDK::AssetManagement::AssetType type_;
};

// What an owner's EnumAuxFiles does with one file: declare the accessor when the flags ask for
// accessors and the file is set; otherwise record the file, an input through the host's path
// configuration (which knows which are missing), an output as it stands unless only missing
// files are asked for (an output is not expected to exist before the render).
void enumFileAsset(FileAssetAccessor& accessor, AssetEnumCallback& callback, DWORD flags);
// The same for the input file in parameter 0 of the owner's main block.
void enumFileAsset(Animatable* owner, AssetEnumCallback& callback, DWORD flags);

}  // namespace LumoUtils
