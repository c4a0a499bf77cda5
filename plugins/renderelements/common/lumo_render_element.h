// The base every render element of the suite is built on: a host render element with one
// parameter block whose renderer-side part registers the element's channel callback with the
// renderer and turns the element's sample values into pixels.
#pragma once

#include <host/classdesc.h>
#include <host/ioapi.h>
#include <host/iparamb2.h>
#include <host/render_element.h>

#include <lumocore/frame_data.h>
#include <lumocore/render_elements.h>

#include "charstring.h"
#include "plugin_base.h"

namespace LumoUtils {

// Interface ids of the element protocol.
constexpr int kRegionChannelCallbackID = 0x7792aa79;
constexpr ULONG kElementSelfID1 = 0xeffeeffe;
constexpr ULONG kElementSelfID2 = 0x66b073ea;

// Parameter ids every element block begins with, and the two colour elements may have.
enum CommonElementParam : ParamID {
    kEnabled = 0,
    kFilterOn = 1,
    kAtmosphereOn = 2,
    kShadowOn = 3,
    kElementName = 4,
    kBitmap = 5,
    kColorMapping = 8,
    kLumoVFB = 9,
    kMultiplier = 21,
};

// The colour channel's pixel read-back: from the filtered source, or the unfiltered sum
// divided by its weight. A zero weight reads as black, never as NaN.
void fetchColor(bool filtered, float* out, PixelAccumulator* unfiltered, PixelSource* source,
                int channel);
// The hit is on a matte object: its surface properties' default facet says so.
bool surfaceIsMatte(const LumoContext& ctx);

// What the renderer asks of the element behind a channel callback.
class LumoRegionChannelCallback : public PluginInterface {
  public:
    int getInterfaceID() override { return kRegionChannelCallbackID; }
    void toDisplayColor(const Color& c, AColor& out, float alpha) {
        out = AColor(c.r, c.g, c.b, alpha);
    }
    void* getOutputBitmap() { return nullptr; }
};

class LumoRenderElement : public MaxRenderElement,
                          public LumoRenderElementBase,
                          public LumoRegionChannelCallback,
                          public PluginBase,
                          public RegionChannelCallback {
  public:
    LumoRenderElement(ClassDesc2* cd, const char* title);
    ~LumoRenderElement() override;

    // Renderer-side element.
    void registerChannel(RenderElementSet& renderer) override;
    int isEnabled() override { return IsEnabled(); }
    void renderBegin() override;
    void renderEnd() override;
    void frameBegin(const FrameData* frame) override;
    void frameEnd(const FrameData*) override {}
    void setPassFlag() override { passFlag = 1; }
    void clearPassFlag() override { passFlag = 0; }

    // Pixel callback: colour values scaled by the multiplier.
    PluginInterface* getInterface(int id) override;
    void clearValue(void* value) override;
    void addValue(void* dst, const void* src) override;
    void accumulateValue(void* dst, const void* src, const Color* w, void*, int) override;
    void scaleValue(void* dst, const Color* w, int) override;
    void colorMapValue(float* color, void*, ColorMapper* mapper, void*, double arg,
                       void* extra) override;
    void fetchValue(void*, void*, float* out, PixelAccumulator* unfiltered, PixelSource* filtered,
                    void*, int channel) override;
    int getDataType() override { return 2; }
    const char* getChannelName() override;
    PluginBase* getPlugin() override { return this; }

    // Host object.
    void* GetInterface(ULONG id) override;
    void GetClassName(MSTR& name) override { name = classDesc ? classDesc->ClassName() : ""; }
    Class_ID ClassID() override { return classDesc ? classDesc->ClassID() : Class_ID(0, 0); }
    int NumSubs() override { return 1; }
    Animatable* SubAnim(int i) override { return i == 0 ? pblock : nullptr; }
    MSTR SubAnimName(int i) override { return i == 0 && title ? title : ""; }
    int NumParamBlocks() override { return 1; }
    IParamBlock2* GetParamBlock(int) override { return pblock; }
    IParamBlock2* GetParamBlockByID(BlockID id) override {
        return pblock && pblock->ID() == id ? pblock : nullptr;
    }
    int NumRefs() override { return 1; }
    ReferenceTarget* GetReference(int i) override { return i == 0 ? pblock : nullptr; }
    void SetReference(int i, ReferenceTarget* t) override;
    RefResult NotifyRefChanged(Interval, ReferenceTarget* target, PartID&, RefMessage msg) override;
    ReferenceTarget* Clone(RemapDir& remap) override;
    IOResult Save(ISave* isave) override;
    IOResult Load(ILoad* iload) override;

    virtual const char* GetName() { return classDesc ? classDesc->ClassName() : ""; }
    // A rollout laid out from the block; the element's updateUI applies its enabling once it
    // is open.
    SFXParamDlg* CreateParamDialog(IRendParams* rendParams) override;
    void SetEnabled(BOOL on) override { setBool(kEnabled, on); }
    BOOL IsEnabled() const override { return getBool(kEnabled, TRUE); }
    void SetFilterEnabled(BOOL on) override { setBool(kFilterOn, on); }
    BOOL IsFilterEnabled() const override { return getBool(kFilterOn, TRUE); }
    BOOL BlendOnMultipass() const override { return TRUE; }
    BOOL AtmosphereApplied() const override { return getBool(kAtmosphereOn, TRUE); }
    BOOL ShadowsApplied() const override { return getBool(kShadowOn, TRUE); }
    void SetElementName(const char* name) override;
    const char* ElementName() const override;
    virtual void updateUI() {}

    // The block defines parameter id.
    bool hasParam(ParamID id) const { return pblock && pblock->IDtoIndex(id) >= 0; }

    IParamBlock2* pblock = nullptr;
    int registered = 0;
    int rendererWord = 0;
    int filterOn = 1;
    int frameWord = 0;
    int passFlag = 0;
    int colorMapping = 0;
    int channelIndex = -1;
    float multiplier = 1.0f;
    CharString channelName;
    ClassDesc2* classDesc;
    const char* title;

  protected:
    // Puts an element's hook at the head of the renderer's chain; answers the old head.
    static LumoIntersectionShader* chainHook(RenderElementSet& renderer,
                                             LumoIntersectionShader* hook);
    // What an element's hook lets shade first: the hook after it, else the renderer itself.
    static void shadeRestOfChain(LumoIntersectionShader* next, LumoContext& ctx);

  private:
    BOOL getBool(ParamID id, BOOL fallback) const;
    void setBool(ParamID id, BOOL on);
};

// A stand-alone colour channel callback.
class ColorElementChannelCallback : public PluginBase, public RegionChannelCallback {
  public:
    ColorElementChannelCallback() : name("Color element") {}
    void clearValue(void* value) override;
    void addValue(void* dst, const void* src) override;
    void accumulateValue(void* dst, const void* src, const Color* w, void*, int) override;
    void scaleValue(void* dst, const Color* w, int) override;
    void colorMapValue(float* color, void*, ColorMapper* mapper, void*, double arg,
                       void* extra) override;
    void fetchValue(void*, void*, float* out, PixelAccumulator* unfiltered, PixelSource* filtered,
                    void*, int channel) override;
    int getDataType() override { return 2; }
    int getAlias() override { return alias; }
    const char* getChannelName() override { return name.ptr(); }

    CharString name;
    int alias = kElementChannelAlias;
    unsigned char colorMapping = 0;
    int filtered = 1;
};

}  // namespace LumoUtils
