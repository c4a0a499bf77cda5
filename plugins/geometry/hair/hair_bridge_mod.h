// The modifier of a hair bridge. On the host side it changes nothing: the hair passes through
// and its one setting says whether the hair gets W along its length. Around a render with
// the maker's renderer current it puts temporary helper nodes carrying the bridge's geometry
// objects into the scene (pre-render) and takes them out again (post-render). Each bridge
// says where the helpers go.
#pragma once

#include <host.h>
#include <host/modifier.h>

namespace LumoUtils {

// Parameter block 0 of both bridges.
enum HairBridgeParamID { hairbridge_generate_w_coord = 0 };
inline constexpr int kHairBridgeCheckBoxID = 100;
inline constexpr int kHairBridgeTitleString = 101;
inline constexpr USHORT kHairBridgeLoadFlagChunk = 0x3000;

class HairBridgeModifier : public Modifier, public PostLoadCallback {
  public:
    explicit HairBridgeModifier(ClassDesc2* cd);
    ~HairBridgeModifier() override;

    void GetClassName(MSTR& name) override { name = cd_->ClassName(); }
    const char* GetObjectName() override { return cd_->ClassName(); }
    Class_ID ClassID() override { return cd_->ClassID(); }
    void BeginEditParams(IObjParam* ip, ULONG flags, Animatable* prev) override;
    void EndEditParams(IObjParam* ip, ULONG flags, Animatable* next) override;
    int NumParamBlocks() override { return 1; }
    IParamBlock2* GetParamBlock(int) override { return pblock; }
    IParamBlock2* GetParamBlockByID(BlockID) override { return pblock; }
    int NumRefs() override { return 1; }
    ReferenceTarget* GetReference(int i) override { return i == 0 ? pblock : nullptr; }
    void SetReference(int i, ReferenceTarget* target) override;
    RefResult NotifyRefChanged(Interval, ReferenceTarget*, PartID&, RefMessage) override {
        return REF_SUCCEED;
    }
    IOResult Save(ISave* isave) override;
    IOResult Load(ILoad* iload) override;
    ReferenceTarget* Clone(RemapDir& remap) override;

    Interval LocalValidity(TimeValue t) override;
    ChannelMask ChannelsUsed() override { return 0x23FF; }
    ChannelMask ChannelsChanged() override { return 0x800037FF; }
    void ModifyObject(TimeValue t, ModContext& mc, ObjectState* os, INode* node) override;

    void proc(ILoad* iload) override;
    int Priority() override { return 5; }

    // The node whose stack holds this modifier as the first enabled one of its class,
    // searched depth first from `from`; null when none does.
    INode* findCarrier(INode* from);
    int generateW() const;

    INode* helperNode = nullptr;  // Ornatrix's one helper
    int rendering = 0;
    int loadFlag = 1;
    IParamBlock2* pblock = nullptr;
    IParamMap2* paramMap = nullptr;

  protected:
    // Called by the pre-render handler once the maker's renderer is known to be current.
    virtual void insertHelpers(INode* carrier, Interface* ip) = 0;
    // Called by the post-render handler after a render that inserted helpers.
    virtual void removeHelpers(Interface* ip) = 0;
    // Before the renderer check and at the start of the post-render handler.
    virtual void beforeRender() {}
    virtual void afterRender() {}
    // A new geometry object of the bridge for the helper of `carrier`.
    Object* newGeometry(Class_ID geomClass, INode* carrier, int hairObjectIndex);

    ClassDesc2* cd_;

  private:
    static void preRender(void* param, NotifyInfo* info);
    static void postRender(void* param, NotifyInfo* info);
};

}  // namespace LumoUtils
