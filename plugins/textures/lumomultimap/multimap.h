// LumoMultiSubTex: picks one of a list of slots by an integer ID (the face's material ID, or
// the object ID of the node being shaded) and answers the slot's colour blended with its own
// texture; a default colour and texture answer every ID no enabled slot carries. A plain host
// map: it asks nothing of the renderer. Its rollout shows twenty slot rows at a time over a
// scroll bar; scripts add and remove slots; scenes saved before the slot tables existed are
// converted once they are loaded.
#pragma once

#include <memory>
#include <vector>

#include <host.h>
#include <host/dadmgr.h>
#include <host/fpinterface.h>
#include <host/imtlrender_compat.h>
#include <host/ioapi.h>
#include <host/iparamb2.h>
#include <host/texmap.h>

namespace LumoMultiSub {

constexpr Class_ID kMultiMapClassID(0x6caa340d, 0x6e0214f5);
constexpr Interface_ID kMultiMapInterfaceID(0x640c397e, 0x7092138c);

enum MultiParam : ParamID {
    mm_from_id = 0,
    mm_default_color = 1,
    mm_default_texmap = 2,
    mm_default_texmap_on = 3,
    mm_default_texmap_mult = 4,
    // 5 to 104: the older per-slot groups of five (ID, colour, texture, switch, multiplier).
    mm_old_first = 5,
    mm_texmap_on = 105,
    mm_texmap_id = 106,
    mm_texmap_color = 107,
    mm_texmap = 108,
    mm_texmap_mapOn = 109,
    mm_texmap_mult = 110,
};
constexpr int kOldGroups = 20;
constexpr int kRows = 20;       // rows of the rollout, and the tables' initial size
constexpr int kMaxSlots = 255;  // what the rollout and scripts let the slot count reach
constexpr int kMaxSlotID = 65535;

enum MultiFunction : FunctionID {
    mm_get_texmap_num = 0,
    mm_add_subtex = 1,
    mm_delete_subtex = 2,
    mm_delete_unused = 3,
};

class LumoMultiMapClassDesc;
LumoMultiMapClassDesc* GetLumoMultiMapDesc();
ParamBlockDesc2* multiMapBlockDesc();
FPInterfaceDesc* multiMapInterfaceDesc();

// The scripting mix-in: its four operations are the texture's.
class LumoMultiMapFPInterface : public FPMixinInterface {
  public:
    virtual void addSubtex(int count) = 0;
    virtual void deleteSubtex(FPParams* p) = 0;
    virtual void deleteUnused() = 0;
    virtual int getTexmapNum() = 0;
    FPInterfaceDesc* GetDesc() override { return multiMapInterfaceDesc(); }

  protected:
    FPStatus _dispatch_fn(FunctionID fid, TimeValue t, FPValue& result, FPParams* p) override;
};

class LumoMultiMap : public Texmap,
                     public ISubMap,
                     public PostLoadCallback,
                     public TexDADMgr,
                     public LumoMultiMapFPInterface {
  public:
    explicit LumoMultiMap(BOOL loading = FALSE);
    ~LumoMultiMap() override;

    void DeleteThis() override { delete this; }
    BaseInterface* GetInterface(Interface_ID id) override;
    void* GetInterface(ULONG id) override;
    void GetClassName(MSTR& name) override { name = "LumoMultiSubTex"; }
    Class_ID ClassID() override { return kMultiMapClassID; }
    SClass_ID SuperClassID() override { return TEXMAP_CLASS_ID; }

    int NumSubs() override;
    Animatable* SubAnim(int i) override;
    MSTR SubAnimName(int i) override;
    int NumParamBlocks() override { return 1; }
    IParamBlock2* GetParamBlock(int i) override { return i == 0 ? pblock : nullptr; }
    IParamBlock2* GetParamBlockByID(BlockID id) override {
        return pblock && pblock->ID() == id ? pblock : nullptr;
    }
    int NumRefs() override { return 2; }
    ReferenceTarget* GetReference(int i) override { return i == 0 ? pblock : nullptr; }
    void SetReference(int i, ReferenceTarget* target) override;
    RefResult NotifyRefChanged(Interval changeInt, ReferenceTarget* target, PartID& partID,
                               RefMessage message) override;
    ReferenceTarget* Clone(RemapDir& remap) override;
    IOResult Save(ISave* isave) override;
    IOResult Load(ILoad* iload) override;

    void Update(TimeValue t, Interval& valid) override;
    void Reset() override;
    Interval Validity(TimeValue t) override;
    ParamDlg* CreateParamDlg(HWND editor, IMtlParams* params) override;
    AColor EvalColor(ShadeContext& sc) override;
    float EvalMono(ShadeContext& sc) override;
    Point3 EvalNormalPerturb(ShadeContext& sc) override;

    // ISubMap: 0 is the default texture, i the texture of slot i - 1.
    int NumSubTexmaps() override;
    Texmap* GetSubTexmap(int i) override;
    int MapSlotType(int) override { return defaultSlotType; }
    void SetSubTexmap(int i, Texmap* map) override;
    int SubTexmapOn(int) override { return 1; }
    MSTR GetSubTexmapSlotName(int i) override;
    ReferenceTarget* GetRefTarget() override { return this; }

    // The older scenes' conversion, once the whole scene is loaded.
    void proc(ILoad* iload) override;
    int Priority() override { return 5; }

    // Slot operations, through the block (its change messages drop the caches).
    int slotCount();
    void appendSlots(int n);
    void removeSlot(int s);
    void clampFirstRow();
    // Brings the open rollout's rows, slot-count spinner and scroll bar in line with the block.
    void refreshSlotRows();

    void addSubtex(int count) override;
    void deleteSubtex(FPParams* p) override;
    void deleteUnused() override;
    int getTexmapNum() override { return slotCount(); }

    IParamBlock2* pblock = nullptr;
    int sceneVersion = 1;
    int firstRow = 0;
    HWND hwMtlEdit = nullptr;
    ParamDlg* paramDlg = nullptr;  // the open dialog, or null

  private:
    struct Source {
        Color color;
        Texmap* map;
        float mult;
    };
    // The slot (or the default) that answers the shade context's ID.
    Source sourceFor(ShadeContext& sc) const;
    void freeCaches();

    struct IdSlot {
        int id, slot;
    };
    std::unique_ptr<IdSlot[]> idIndex;
    std::unique_ptr<int[]> slotOn;
    std::unique_ptr<Texmap*[]> slotTexmaps;
    std::unique_ptr<int[]> slotMapOn;
    std::unique_ptr<float[]> slotMult;
    std::unique_ptr<Color[]> slotColors;
    std::unique_ptr<int[]> slotIds;
    int numSlots = 0;
    int minId = 0x7fffffff;
    int maxId = int(0x80000000);
    Texmap* defTexmap = nullptr;
    int defTexmapOn = 1;
    float defMult = 1;
    Color defColor{0.5f, 0.5f, 0.5f};
    int fromId = 0;
    Interval ivalid = NEVER;
};

class LumoMultiMapClassDesc : public ClassDesc2, public IMtlRender_Compatibility_MtlBase {
  public:
    LumoMultiMapClassDesc();
    ~LumoMultiMapClassDesc() override;
    LumoMultiMapClassDesc(const LumoMultiMapClassDesc&) = delete;
    LumoMultiMapClassDesc& operator=(const LumoMultiMapClassDesc&) = delete;
    // Works under any renderer: it reads only host data.
    bool IsCompatibleWithRenderer(ClassDesc&) override { return true; }
    int IsPublic() override { return 1; }
    Animatable* Create(BOOL loading) override { return new LumoMultiMap(loading); }
    const char* ClassName() override { return "LumoMultiSubTex"; }
    const char* InternalName() override { return "LumoMultiSubTex"; }
    SClass_ID SuperClassID() override { return TEXMAP_CLASS_ID; }
    Class_ID ClassID() override { return kMultiMapClassID; }
    const char* Category() override { return ""; }
    HINSTANCE HInstance() override;
};

// An RGB value (0x00BBGGRR) of a colour, each channel rounded and kept to [0, 255].
DWORD colorToRGB(const Color& c);
Color rgbToColor(DWORD rgb);

}  // namespace LumoMultiSub
