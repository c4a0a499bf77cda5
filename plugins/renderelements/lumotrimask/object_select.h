// The object-select element: the shaded colour of exactly the samples whose object (or
// material) carries the chosen id. In "Raw" mode a filter and an alpha channel come with it
// and the main colour reads back un-premultiplied by that alpha.
#pragma once

#include "lumo_render_element.h"

namespace LumoUtils {

constexpr Class_ID kObjectSelectClassID(0x674e38df, 0x797b7c2d);
constexpr USHORT kObjSelectFXChunk = 0x6431, kObjSelectFormatChunk = 0x2328;

// The values are given explicitly, and the tests reach the block through these same ids.
enum ObjectSelectParam : ParamID {
    // Flips the id test: with id 0 and a hit of gbuffer id 0, nothing is written when this is 0,
    // yet the same sample is written when it is 1.
    kInvertSelection = 13,
    kConsiderAA = 25,
    // At 0 a matte surface stays unwritten even when its id matches.
    kObjSelAffectMatte = 30,
    // Compared with the node's gbuffer id, or with the hit's material id when kUseMaterialID is
    // set: id 3 then matches material 3 on a node of gbuffer id 1, but not material 1 on a node of
    // gbuffer id 3.
    kObjectID = 100,
    kUseMaterialID = 101,
    kSelectMode = 102,
};

class ObjSelectChannelCallback : public ColorElementChannelCallback {
  public:
    void addValue(void* dst, const void* src) override;
    void accumulateValue(void* dst, const void* src, const Color* w, void*, int pass) override;
    void scaleValue(void* dst, const Color* w, int pass) override;
    void fetchValue(void*, void*, float* out, PixelAccumulator*, PixelSource* filtered, void*,
                    int channel) override;
    AColor* getDefaultColor(AColor* out, const void* value) override;
    // Stays -1 until set; in Raw mode it holds the alpha channel's index, which is 2 when the
    // three channels are the first ones registered.
    int alphaIndex = -1;
    int considerAA = 0;
};

class ObjSelectFilterChannelCallback : public ColorElementChannelCallback {
  public:
    void addValue(void* dst, const void* src) override;
};

class ObjSelectAlphaChannelCallback : public PluginBase, public RegionChannelCallback {
  public:
    ObjSelectAlphaChannelCallback() : name("Alpha element") {}
    // Clears a single float, because this channel's value is one number and not a colour.
    void clearValue(void* v) override { *static_cast<float*>(v) = 0; }
    void addValue(void* dst, const void* src) override;
    void accumulateValue(void* dst, const void* src, const Color* w, void*, int pass) override;
    void scaleValue(void* dst, const Color* w, int pass) override;
    // Left empty so that colour mapping does not alter the alpha.
    void colorMapValue(float*, void*, ColorMapper*, void*, double, void*) override {}
    void fetchValue(void*, void*, float* out, PixelAccumulator*, PixelSource* filtered, void*,
                    int channel) override;
    int getDataType() override { return 1; }
    int getAlias() override { return kElementChannelAlias; }
    const char* getChannelName() override { return name.ptr(); }
    AColor* getDefaultColor(AColor* out, const void* value) override;
    CharString name;
    int considerAA = 0;
};

class LumoObjectSelectElement : public LumoRenderElement,
                                public LumoIntersectionShader,
                                public PostLoadCallback {
  public:
    LumoObjectSelectElement();
    void registerChannel(RenderElementSet& renderer) override;
    void frameBegin(const FrameData* frame) override;
    void shade(LumoContext& ctx) override;
    int getAlias() override { return kElementChannelAlias; }
    IOResult Save(ISave* isave) override;
    IOResult Load(ILoad* iload) override;
    void proc(ILoad* iload) override;

    LumoIntersectionShader* next = nullptr;
    int object_id = 1, use_material_id = 0, affect_matte_objects = 1, consider_for_antialiasing = 0;
    int invert_selection = 0, mode = 0, newFormat = 1;
    // The channel set stores pointers to these members, so the element must outlive every use of
    // the set it registered with.
    ObjSelectChannelCallback mainCallback;
    ObjSelectAlphaChannelCallback alphaCallback;
    ObjSelectFilterChannelCallback filterCallback;
    int mainIndex = -1, filterIndex = -1, alphaIndex = -1;
    CharString mainName, filterName, alphaName;
};

ClassDesc2* GetObjectSelectDesc();

}  // namespace LumoUtils
