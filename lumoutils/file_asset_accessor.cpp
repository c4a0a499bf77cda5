/*
 * Reads and writes one file parameter in block 0 of an owner and passes it to the host's asset
 * enumeration. The owner version of enumFileAsset builds an accessor and calls the accessor
 * version, which either declares that accessor or records the asset it holds. The block is looked
 * up on each access; without one, reads give a default asset and writes return false.
 */
#include "file_asset_accessor.h"

namespace LumoUtils {

namespace {
IParamBlock2* mainBlock(Animatable* owner) {
    return owner ? owner->GetParamBlock(0) : nullptr;
}
}  // namespace

MaxSDK::AssetManagement::AssetUser FileAssetAccessor::GetAsset() const {
    IParamBlock2* pb = mainBlock(owner_);
    return pb ? pb->GetAssetUser(param_, 0) : MaxSDK::AssetManagement::AssetUser();
}

bool FileAssetAccessor::SetAsset(const MaxSDK::AssetManagement::AssetUser& asset) {
    IParamBlock2* pb = mainBlock(owner_);
    return pb && pb->SetValue(param_, 0, asset);
}

void enumFileAsset(FileAssetAccessor& accessor, AssetEnumCallback& callback, DWORD flags) {
    MaxSDK::AssetManagement::AssetUser asset = accessor.GetAsset();
    if (flags & FILE_ENUM_ACCESSOR_INTERFACE) {
        // Only a callback that takes accessors is handed one.
        auto* assets = dynamic_cast<IEnumAuxAssetsCallback*>(&callback);
        if (assets && !asset.GetId().IsNull())
            assets->DeclareAsset(accessor);
        // Returns even when nothing was declared, so a request for accessors never falls through
        // to recording.
        return;
    }
    // An input goes to the path configuration even with a null id; the id test below is for
    // outputs.
    if (accessor.IsInputAsset())
        IPathConfigMgr::GetPathConfigMgr()->RecordInputAsset(asset, callback, flags);
    else if (!asset.GetId().IsNull() && !(flags & FILE_ENUM_MISSING_ONLY))
        callback.RecordAsset(asset);
}

void enumFileAsset(Animatable* owner, AssetEnumCallback& callback, DWORD flags) {
    if (!mainBlock(owner))
        return;
    FileAssetAccessor accessor(owner);
    enumFileAsset(accessor, callback, flags);
}

}  // namespace LumoUtils
