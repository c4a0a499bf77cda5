/*
 * Gives file names ids, resolves them to paths on disk and reports the files a scene uses. An
 * enumeration goes from Interface::EnumAuxFiles into the nodes, and an object that reads a file
 * hands its asset to RecordInputAsset, which filters it and calls the callback. A parameter block
 * stores just the file name, so GetAssetUser builds the asset anew from that name and gets the
 * same id back from the table behind GetAsset.
 */
#include <filesystem>
#include <map>
#include <mutex>
#include <system_error>

#include "host/assetmanagement.h"
#include "host/interface.h"
#include "host/iparamb2.h"

GammaMgr gammaMgr;

namespace MaxSDK::AssetManagement {

namespace {

std::mutex idMutex;

// Ids run from 1 in the order names are first asked for, and a known name keeps its id because
// emplace then changes nothing. Names are compared as exact text, so two spellings of one path get
// two ids.
AssetId idOf(const MSTR& file) {
    static std::map<MSTR, std::uint64_t> ids;
    std::lock_guard lock(idMutex);
    auto [it, added] = ids.emplace(file, ids.size() + 1);
    return AssetId(it->second);
}

}  // namespace

// The output holds the bare file name even when this returns false.
bool AssetUser::GetFullFilePath(MSTR& path) const {
    path = file_;
    return !file_.empty() && IFileResolutionManager::GetInstance()->GetFullFilePath(path, type_);
}

IAssetManager* IAssetManager::GetInstance() {
    static IAssetManager manager;
    return &manager;
}

AssetUser IAssetManager::GetAsset(const MSTR& file, AssetType type) {
    AssetUser asset;
    asset.type_ = type;
    if (!file.empty()) {
        asset.file_ = file;
        asset.id_ = idOf(file);
    }
    return asset;
}

}  // namespace MaxSDK::AssetManagement

IPathConfigMgr* IPathConfigMgr::GetPathConfigMgr() {
    static IPathConfigMgr manager;
    return &manager;
}

void IPathConfigMgr::RecordInputAsset(const MaxSDK::AssetManagement::AssetUser& asset,
                                      AssetEnumCallback& callback, DWORD flags) {
    if (asset.GetId().IsNull())
        return;
    MSTR found;
    // The disk is searched just when missing files alone are wanted; a file that resolves is then
    // left out.
    if ((flags & FILE_ENUM_MISSING_ONLY) && asset.GetFullFilePath(found))
        return;
    callback.RecordAsset(asset);
}

IFileResolutionManager* IFileResolutionManager::GetInstance() {
    static IFileResolutionManager manager;
    return &manager;
}

namespace {

bool isFile(const std::filesystem::path& p) {
    // The error_code form makes a failed lookup count as "not a file" instead of throwing.
    std::error_code ec;
    return std::filesystem::is_regular_file(p, ec);
}

}  // namespace

bool IFileResolutionManager::GetFullFilePath(MSTR& path, MaxSDK::AssetManagement::AssetType) {
    if (path.empty())
        return false;
    std::filesystem::path given(path);
    if (isFile(given))
        return true;
    if (given.is_absolute())
        return false;
    // A relative name not found from the working directory is tried beside the scene file. The
    // caller's path is rewritten on that success alone and is otherwise left as it came.
    std::filesystem::path scene(GetCOREInterface()->GetCurFilePath());
    if (scene.empty())
        return false;
    std::filesystem::path beside = scene.parent_path() / given;
    if (!isFile(beside))
        return false;
    path = beside.string();
    return true;
}

void Interface::EnumAuxFiles(AssetEnumCallback& callback, DWORD flags) {
    for (INode* node : SceneNodes())
        if (callback.firstVisit(node))
            node->EnumAuxFiles(callback, flags);
}

BOOL IParamBlock2::SetValue(ParamID id, TimeValue t, const MaxSDK::AssetManagement::AssetUser& v,
                            int tabIndex) {
    if (!IsTextType(GetParameterType(id)) || IDtoIndex(id) < 0)
        return FALSE;
    return SetValue(id, t, v.GetFileName().c_str(), tabIndex);
}

MaxSDK::AssetManagement::AssetUser IParamBlock2::GetAssetUser(ParamID id, TimeValue t,
                                                              int tabIndex) {
    // The definition is fetched just for an id the block knows. An unknown id or a parameter that
    // isn't text ends as an asset with an empty name.
    const ParamDef* d = IDtoIndex(id) >= 0 ? &GetParamDef(id) : nullptr;
    const char* file = d && IsTextType(d->type) ? GetStr(id, t, tabIndex) : nullptr;
    auto type = static_cast<MaxSDK::AssetManagement::AssetType>(d ? d->asset_type : 0);
    return MaxSDK::AssetManagement::IAssetManager::GetInstance()->GetAsset(file ? file : "", type);
}
