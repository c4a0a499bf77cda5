#include "file_asset_accessor.h"

namespace LumoUtils {

namespace {
IParamBlock2* mainBlock(Animatable* owner) {
    return owner ? owner->GetParamBlock(0) : nullptr;
}
}  // namespace

MaxSDK::AssetManagement::AssetUser FileAssetAccessor::GetAsset() const {
    IParamBlock2* pb = mainBlock(owner_);
    return pb ? pb->GetAssetUser(0, 0) : MaxSDK::AssetManagement::AssetUser();
}

bool FileAssetAccessor::SetAsset(const MaxSDK::AssetManagement::AssetUser& asset) {
    IParamBlock2* pb = mainBlock(owner_);
    return pb && pb->SetValue(0, 0, asset);
}

void enumFileAsset(Animatable* owner, AssetEnumCallback& callback, DWORD flags) {
    IParamBlock2* pb = mainBlock(owner);
    if (!pb)
        return;
    MaxSDK::AssetManagement::AssetUser asset = pb->GetAssetUser(0, 0);
    if (flags & FILE_ENUM_ACCESSOR_INTERFACE) {
        FileAssetAccessor accessor(owner);
        // Only a callback that takes accessors is handed one.
        auto* assets = dynamic_cast<IEnumAuxAssetsCallback*>(&callback);
        if (assets && !accessor.GetAsset().GetId().IsNull())
            assets->DeclareAsset(accessor);
        return;
    }
    IPathConfigMgr::GetPathConfigMgr()->RecordInputAsset(asset, callback, flags);
}

}  // namespace LumoUtils
