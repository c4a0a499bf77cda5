/*
 * Writes the shaded colour of surfaces selected by object or material ID into a render channel.
 * registerChannel fixes the mode, appends the channels and joins the shading chain; frameBegin
 * reads the selection settings; shade needs both, as it writes through the stored channel indices.
 * Mode 1 adds a filter and an alpha channel, and the main callback's alphaIndex, -1 in the other
 * mode, tells it which accumulation to use. Loading ends in proc, which brings scenes without a
 * format chunk up to the current form.
 */
#include "object_select.h"

#include <host/ioapi.h>

#include <lumocore/context.h>

#include "plugin_entry.h"
#include "render_element_desc.h"
#include "resource.h"

namespace LumoUtils {

namespace {

// Defined ahead of the parameter block, which takes its address; objects in one source file are
// constructed in order.
RenderElementClassDesc<LumoObjectSelectElement> objectSelectDesc("LumoObjectSelect",
                                                                 "LumoObjectSelect",
                                                                 kObjectSelectClassID);

ParamBlockDesc2 objectSelectBlock(
    0, "LumoObjectSelect parameters", 0, &objectSelectDesc, P_AUTO_CONSTRUCT, 0,
    {Param(kEnabled, "enabled", TYPE_BOOL, 0, 0).def(1),
     Param(kFilterOn, "filterOn", TYPE_BOOL, 0, 0).def(1),
     Param(kAtmosphereOn, "atmosphereOn", TYPE_BOOL, 0, 0).def(1),
     Param(kShadowOn, "shadowOn", TYPE_BOOL, 0, 0).def(1),
     Param(kElementName, "elementName", TYPE_STRING, 0, 0).defText(""),
     Param(kLumoVFB, "lumoVFB", TYPE_BOOL, 0, 0).def(1).checkBox(100),
     Param(kColorMapping, "color_mapping", TYPE_BOOL, 0, 0).def(1).checkBox(101),
     Param(kMultiplier, "multiplier", TYPE_FLOAT, P_ANIMATABLE, 0)
         .def(1.0)
         .range(-1e9, 1e9)
         .spinner(EDITTYPE_FLOAT, 102, 103, SPIN_AUTOSCALE),
     Param(kSelectMode, "mode", TYPE_INT, 0, 0).def(0).range(0, 1).radio({104}),
     Param(kObjectID, "object_id", TYPE_INT, 0, IDS_GBUF_ID)
         .def(1)
         .range(0, 65535)
         .spinner(EDITTYPE_INT, 105, 106, SPIN_AUTOSCALE),
     Param(kUseMaterialID, "use_material_id", TYPE_BOOL, 0, IDS_ISMATID).def(0).checkBox(107),
     Param(kInvertSelection, "invert_selection", TYPE_BOOL, 0, 0).def(0).checkBox(108),
     Param(kConsiderAA, "consider_for_antialiasing", TYPE_BOOL, 0, 0).def(0).checkBox(109),
     Param(kObjSelAffectMatte, "affect_matte_objects", TYPE_BOOL, 0, 0).def(1).checkBox(110)});

float* F(void* p) {
    return static_cast<float*>(p);
}
const float* F(const void* p) {
    return static_cast<const float*>(p);
}
// Reduces a coloured weight to one number: (0.2, 0.4, 0.6) gives 0.4. Colour and alpha use the
// same number, so their ratio survives accumulation and fetchValue can divide one by the other.
float meanWeight(const Color* w) {
    return (w->r + w->g + w->b) / 3.0f;
}

}  // namespace

ClassDesc2* GetObjectSelectDesc() {
    return &objectSelectDesc;
}

// Replaces the stored colour instead of adding to it, so the last write to a sample wins.
void ObjSelectChannelCallback::addValue(void* dst, const void* src) {
    std::copy_n(F(src), 3, F(dst));
}

void ObjSelectChannelCallback::accumulateValue(void* dst, const void* src, const Color* w, void* u,
                                               int pass) {
    // Without an alpha channel the base class does the accumulation, with the coloured weight.
    if (alphaIndex == -1)
        return ColorElementChannelCallback::accumulateValue(dst, src, w, u, pass);
    // Pass 1 starts the sum by overwriting what dst held; other passes add to it.
    if (pass == 1)
        return (void)std::copy_n(F(src), 3, F(dst));
    float m = meanWeight(w);
    for (int i = 0; i < 3; ++i)
        F(dst)[i] += F(src)[i] * m;
}

void ObjSelectChannelCallback::scaleValue(void* dst, const Color* w, int pass) {
    if (alphaIndex == -1)
        return ColorElementChannelCallback::scaleValue(dst, w, pass);
    if (pass == 1)
        return;
    float m = meanWeight(w);
    for (int i = 0; i < 3; ++i)
        F(dst)[i] *= m;
}

// Divides the filtered colour by the filtered alpha, so partly covered pixels keep the full
// colour: 0.3 with an alpha of 0.5 gives 0.6.
void ObjSelectChannelCallback::fetchValue(void*, void*, float* out, PixelAccumulator*,
                                          PixelSource* filtered, void*, int channel) {
    // Without a filtered source out is left untouched, so the caller's earlier contents remain.
    if (!filtered)
        return;
    float c[3] = {0, 0, 0};
    filtered->readValue(channel, c);
    if (alphaIndex >= 0) {
        float a = 0;
        filtered->readValue(alphaIndex, &a);
        // An alpha of zero means nothing was gathered, and the colour is passed on undivided.
        if (a != 0)
            for (float& v : c)
                v /= a;
    }
    if (out)
        std::copy_n(c, 3, out);
}

// Hands out the stored colour only when considerAA is set and a value exists; otherwise the result
// is black. Alpha is 0 either way.
AColor* ObjSelectChannelCallback::getDefaultColor(AColor* out, const void* value) {
    const float* v = F(value);
    *out = considerAA && v ? AColor(v[0], v[1], v[2], 0) : AColor(0, 0, 0, 0);
    return out;
}

void ObjSelectFilterChannelCallback::addValue(void* dst, const void* src) {
    std::copy_n(F(src), 3, F(dst));
}

void ObjSelectAlphaChannelCallback::addValue(void* dst, const void* src) {
    *F(dst) = *F(src);
}

// Follows the same pass rule and mean weight as the main channel in mode 1; changing one without
// the other would spoil the division in fetchValue.
void ObjSelectAlphaChannelCallback::accumulateValue(void* dst, const void* src, const Color* w,
                                                    void*, int pass) {
    *F(dst) = pass == 1 ? *F(src) : *F(dst) + *F(src) * meanWeight(w);
}

void ObjSelectAlphaChannelCallback::scaleValue(void* dst, const Color* w, int pass) {
    if (pass != 1)
        *F(dst) *= meanWeight(w);
}

void ObjSelectAlphaChannelCallback::fetchValue(void*, void*, float* out, PixelAccumulator*,
                                               PixelSource* filtered, void*, int channel) {
    if (!filtered)
        return;
    float a = 0;
    filtered->readValue(channel, &a);
    if (out)
        out[0] = a;
}

// The stored alpha goes into the fourth component, with the colour left black.
AColor* ObjSelectAlphaChannelCallback::getDefaultColor(AColor* out, const void* value) {
    *out = considerAA && value ? AColor(0, 0, 0, *F(value)) : AColor(0, 0, 0, 0);
    return out;
}

LumoObjectSelectElement::LumoObjectSelectElement()
    : LumoRenderElement(&objectSelectDesc, "LumoObjectSelect parameters") {}

void LumoObjectSelectElement::registerChannel(RenderElementSet& renderer) {
    rendererWord = renderer.rendererWord;
    registered = 1;
    mode = pblock->GetInt(kSelectMode, 0);
    consider_for_antialiasing = pblock->GetInt(kConsiderAA, 0);
    // Until newFormat is set, colour mapping counts as off whatever the block says.
    colorMapping = newFormat ? pblock->GetInt(kColorMapping, 0) : 0;
    const char* name = ElementName();
    if (name && *name)
        mainName.assign(name);
    else
        mainName.release();
    if (mainName.ptr())
        mainCallback.name.assign(mainName.ptr());
    else
        mainCallback.name.release();
    mainCallback.alias = kElementChannelAlias;
    mainCallback.colorMapping = colorMapping ? 1 : 0;
    bool raw = mode == 1;
    if (raw) {
        // A missing main name counts as empty, so the extra channels are then called "_filter" and
        // "_alpha".
        filterName.assign(mainName.ptr() ? mainName.ptr() : "");
        filterName.append("_filter");
        filterCallback.name.assign(filterName.ptr());
        filterCallback.alias = kElementChannelAlias;
        filterCallback.colorMapping = 0;
        alphaName.assign(mainName.ptr() ? mainName.ptr() : "");
        alphaName.append("_alpha");
        alphaCallback.name.assign(alphaName.ptr());
    }
    // The set receives the address of a member, which is still changed after this call, so the
    // element has to outlive the set's use of it.
    mainIndex = renderer.channels.append(&mainCallback);
    if (raw) {
        alphaCallback.considerAA = consider_for_antialiasing;
        filterIndex = renderer.channels.append(&filterCallback);
        alphaIndex = renderer.channels.append(&alphaCallback);
        // The alpha index exists only after the append above, so the main callback learns it last.
        mainCallback.alphaIndex = alphaIndex;
    } else {
        // Clears an index that an earlier registration in mode 1 may have left behind.
        mainCallback.alphaIndex = -1;
    }
    mainCallback.considerAA = consider_for_antialiasing;
    next = chainHook(renderer, this);
}

void LumoObjectSelectElement::frameBegin(const FrameData* frame) {
    LumoRenderElement::frameBegin(frame);
    // These settings are read again for each frame, whereas the mode stays as registered, because
    // the set of channels depends on it.
    object_id = pblock->GetInt(kObjectID, 0);
    use_material_id = pblock->GetInt(kUseMaterialID, 0);
    affect_matte_objects = pblock->GetInt(kObjSelAffectMatte, 0);
    invert_selection = pblock->GetInt(kInvertSelection, 0);
}

void LumoObjectSelectElement::shade(LumoContext& ctx) {
    // The rest of the chain runs first and for every point, even one this element then leaves out;
    // the colour is read afterwards.
    shadeRestOfChain(next, ctx);
    if (!ctx.channelWriter)
        return;
    // The surface's own properties decide if there are any; the context flag is the fallback.
    bool matte = ctx.surfaceProperties ? surfaceIsMatte(ctx) : (ctx.flags & kContextMatte) != 0;
    if (matte && !affect_matte_objects)
        return;
    const RenderNodeInfo* info = ctx.getNodeInfo();
    int id = use_material_id ? ctx.materialID : (info ? info->gbufferID : 0);
    // An object_id of 0 matches nothing, so a point without node info, which gets id 0, is never
    // taken for a match.
    bool match = object_id != 0 && id == object_id;
    // Skips when both are true or both false: a match is written with inversion off, a non-match
    // with it on. Inverting with object_id 0 therefore selects everything.
    if (match == (invert_selection != 0))
        return;
    ctx.channelWriter->setValue(mainIndex, &ctx.resultColor.r);
    if (mode == 1) {
        const float white[3] = {1, 1, 1};
        ctx.channelWriter->setValue(filterIndex, white);
        // The alpha callback copies one float, so only the first of the three is used.
        ctx.channelWriter->setValue(alphaIndex, white);
    }
}

IOResult LumoObjectSelectElement::Save(ISave* isave) {
    isave->BeginChunk(kObjSelectFXChunk);
    IOResult r = LumoRenderElement::Save(isave);
    // The chunk is closed before the result is checked, so a failed write does not leave it open.
    isave->EndChunk();
    if (r != IO_OK)
        return r;
    isave->BeginChunk(kObjSelectFormatChunk);
    r = WriteValue(isave, newFormat);
    isave->EndChunk();
    return r;
}

IOResult LumoObjectSelectElement::Load(ILoad* iload) {
    // Starts at 0 and changes only if a format chunk is read, which is how proc recognises an
    // older scene.
    newFormat = 0;
    host::RegisterPostLoadCallback(iload, this);
    IOResult r = iload->OpenChunk();
    // An object saved without any chunks is accepted as it is.
    if (r == IO_END)
        return IO_OK;
    if (r != IO_OK)
        return IO_ERROR;
    if (iload->CurChunkID() != kObjSelectFXChunk) {
        // Scenes from before the chunked form hold the effect's data alone.
        if (iload->CurChunkID() == kSpecialFXNameChunk) {
            char* text = nullptr;
            if (iload->ReadCStringChunk(&text) != IO_OK)
                return IO_ERROR;
            name = text ? text : "";
        }
        if (iload->CloseChunk() != IO_OK)
            return IO_ERROR;
        return SpecialFX::Load(iload);
    }
    // After the first chunk the order is free, and chunks with other IDs are closed without being
    // read.
    for (;;) {
        IOResult res = IO_OK;
        if (iload->CurChunkID() == kObjSelectFXChunk)
            res = SpecialFX::Load(iload);
        else if (iload->CurChunkID() == kObjSelectFormatChunk)
            res = ReadValue(iload, newFormat);
        // Closed even when reading failed; either failure ends the load with an error.
        IOResult closed = iload->CloseChunk();
        if (res != IO_OK || closed != IO_OK)
            return IO_ERROR;
        r = iload->OpenChunk();
        if (r == IO_END)
            return IO_OK;
        if (r != IO_OK)
            return IO_ERROR;
    }
}

// Runs after loading. An older scene gets colour mapping 0 written into its block, so that once
// newFormat is 1 registerChannel reads the same value it used before, and the next Save stores the
// current format.
void LumoObjectSelectElement::proc(ILoad*) {
    if (!newFormat)
        pblock->SetValue(kColorMapping, 0, 0);
    newFormat = 1;
}

}  // namespace LumoUtils
