// Asset tracking: the files a scene's objects read. An object lists its files from
// EnumAuxFiles, either recording each asset or declaring an accessor through which the host
// can read and re-path it; the host resolves names to the files it finds.
#pragma once

#include <cstdint>
#include <unordered_set>

#include "host/ref.h"

namespace MaxSDK::AssetManagement {

enum AssetType {
    kOtherAsset = 0,
    kBitmapAsset = 1,
    kXRefAsset = 2,
    kPhotometricAsset = 3,
    kRenderFileAsset = 7  // a file a renderer writes or reads beside its image (prepass maps)
};

// An asset's identity: one file name has one id for the life of the process; the empty name
// has the null id.
class AssetId {
  public:
    AssetId() = default;
    explicit AssetId(std::uint64_t value) : value_(value) {}
    bool IsNull() const { return value_ == 0; }
    bool operator==(const AssetId&) const = default;

  private:
    std::uint64_t value_ = 0;
};

// One use of a file: its name as the object holds it, its id and its type.
class AssetUser {
  public:
    AssetUser() = default;
    const AssetId& GetId() const { return id_; }
    const MSTR& GetFileName() const { return file_; }
    AssetType GetType() const { return type_; }
    // The file the name resolves to (IFileResolutionManager); false when none is found.
    bool GetFullFilePath(MSTR& path) const;

  private:
    friend class IAssetManager;
    AssetId id_;
    MSTR file_;
    AssetType type_ = kOtherAsset;
};

class IAssetManager {
  public:
    static IAssetManager* GetInstance();
    // The asset of a file name; a null asset for the empty name.
    AssetUser GetAsset(const MSTR& file, AssetType type);
};

// Gives the host read and write access to one asset of an object (re-pathing).
class IAssetAccessor {
  public:
    virtual ~IAssetAccessor() = default;
    virtual void* GetInterface(ULONG) { return nullptr; }
    virtual AssetUser GetAsset() const = 0;
    // Points the object at another file; true when it took it.
    virtual bool SetAsset(const AssetUser& asset) = 0;
    virtual bool IsInputAsset() const { return true; }
    virtual AssetType GetAssetType() const = 0;
    virtual const char* GetAssetDesc() const { return nullptr; }
    virtual const char* GetAssetClientDesc() const { return nullptr; }
    virtual bool IsAssetPathWritable() const { return true; }
    virtual int GetAssetTypeIcon() const { return 0; }
    virtual const char* GetRetargetErrorMsg() const { return nullptr; }
};

}  // namespace MaxSDK::AssetManagement

// EnumAuxFiles flags.
constexpr DWORD FILE_ENUM_MISSING_ONLY = 0x0001;  // only files that can't be found
constexpr DWORD FILE_ENUM_ACCESSOR_INTERFACE = 0x4000;

// What EnumAuxFiles reports to. It also remembers the objects visited, so that an object
// reached through several references is asked once.
class AssetEnumCallback {
  public:
    virtual ~AssetEnumCallback() = default;
    virtual void RecordAsset(const MaxSDK::AssetManagement::AssetUser& asset) = 0;
    bool firstVisit(const void* object) { return visited_.insert(object).second; }

  private:
    std::unordered_set<const void*> visited_;
};

class IEnumAuxAssetsCallback : public AssetEnumCallback {
  public:
    // With FILE_ENUM_ACCESSOR_INTERFACE: an object's accessor of one asset, valid during the
    // call only.
    virtual void DeclareAsset(MaxSDK::AssetManagement::IAssetAccessor& accessor) = 0;
};

class IPathConfigMgr {
  public:
    static IPathConfigMgr* GetPathConfigMgr();
    // Records an input file of an object: a non-null asset, and with FILE_ENUM_MISSING_ONLY
    // only one that can't be found.
    void RecordInputAsset(const MaxSDK::AssetManagement::AssetUser& asset,
                          AssetEnumCallback& callback, DWORD flags);
};

class IFileResolutionManager {
  public:
    static IFileResolutionManager* GetInstance();
    // Finds the file of a name: as given (a relative name against the working folder), then
    // a relative name against the folder of the current scene file. On success `path`
    // becomes the file found.
    bool GetFullFilePath(MSTR& path, MaxSDK::AssetManagement::AssetType type);
};

// The host's gamma settings.
struct GammaMgr {
    BOOL enable = FALSE;  // gamma correction on
    float dispGamma = 2.2f;
    float fileInGamma = 2.2f;
    float fileOutGamma = 2.2f;
};
extern GammaMgr gammaMgr;
