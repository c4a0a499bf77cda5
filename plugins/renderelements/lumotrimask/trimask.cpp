/*
 * Computes a three-component mask for each shaded hit and keeps the three node lists behind it.
 * Scripts and the dialog edit the lists; renderBegin turns them into sorted render ids and copies
 * the parameters, and shade then works from those copies, so an edit takes effect at the next
 * renderBegin. Registration links the element into the chain of intersection shaders, and shade
 * runs the rest of that chain before writing its own channel. Save, Load and Clone carry the lists
 * themselves, since they live outside the parameter block.
 */
#include "trimask.h"

#include <host/interface.h>
#include <host/ioapi.h>

#include <lumocore/context.h>

#include <algorithm>

#include "collect_render_ids.h"
#include "plugin_entry.h"
#include "render_element_desc.h"
#include "resource.h"

namespace LumoUtils {

namespace {

// Defined ahead of the blocks and the script interface, which take its address; objects in one
// source file are constructed in order, so it exists before they do.
RenderElementClassDesc<TriMask> triMaskDesc("TriMaskElement", "TriMask", kTriMaskClassID);

ParamBlockDesc2 aboutBlock(1, "About Box", 0, &triMaskDesc, P_AUTO_CONSTRUCT | P_AUTO_UI, 0,
                           Rollout{IDD_TRIMASK_ABOUT, 0, 0, 0, nullptr}, {});

// The control ids begin at 103 because the three include/exclude buttons take 100 to 102. The
// block has no automatic rollout; CreateParamDialog builds it.
ParamBlockDesc2 mainBlock(
    0, "Matte render element parameters", 0, &triMaskDesc, P_AUTO_CONSTRUCT, 0,
    {Param(kEnabled, "enabled", TYPE_BOOL, 0, 0).def(1),
     Param(kFilterOn, "filterOn", TYPE_BOOL, 0, 0).def(1),
     Param(kAtmosphereOn, "atmosphereOn", TYPE_BOOL, 0, 0).def(1),
     Param(kShadowOn, "shadowOn", TYPE_BOOL, 0, 0).def(1),
     Param(kElementName, "elementName", TYPE_STRING, 0, 0).defText(""),
     Param(kLumoVFB, "lumoVFB", TYPE_BOOL, 0, 0).def(1).checkBox(103),
     Param(kRGbufIDOn, "R_gbufIDOn", TYPE_BOOL, 0, IDS_RBUF_ON).def(1).checkBox(104),
     Param(kRGbufID, "R_gbufID", TYPE_INT, 0, IDS_RBUF_ID)
         .def(1)
         .range(0, 65535)
         .spinner(EDITTYPE_INT, 105, 106, SPIN_AUTOSCALE),
     Param(kGGbufIDOn, "G_gbufIDOn", TYPE_BOOL, 0, IDS_GBUF_ON).def(1).checkBox(107),
     Param(kGGbufID, "G_gbufID", TYPE_INT, 0, IDS_GBUF_ID)
         .def(2)
         .range(0, 65535)
         .spinner(EDITTYPE_INT, 108, 109, SPIN_AUTOSCALE),
     Param(kBGbufIDOn, "B_gbufIDOn", TYPE_BOOL, 0, IDS_BBUF_ON).def(1).checkBox(110),
     Param(kBGbufID, "B_gbufID", TYPE_INT, 0, IDS_BBUF_ID)
         .def(3)
         .range(0, 65535)
         .spinner(EDITTYPE_INT, 111, 112, SPIN_AUTOSCALE),
     Param(kMatID, "MatID", TYPE_BOOL, 0, IDS_ISMATID).def(0).checkBox(113),
     Param(kTriMaskAffectMatte, "affect_matte_objects", TYPE_BOOL, 0, 0).def(1).checkBox(114)});

// Each colour owns four consecutive function ids: get list, set list, get type, set type.
// _dispatch_fn decodes them by division, so a new property must not break the pattern.
FPInterfaceDesc triMaskFP(kTriMaskInterfaceID, "LumoTriMask", 0, &triMaskDesc, FP_MIXIN,
                          {{"redList", 0, 1, TYPE_INODE_TAB},
                           {"redListType", 2, 3, TYPE_INT},
                           {"greenList", 4, 5, TYPE_INODE_TAB},
                           {"greenListType", 6, 7, TYPE_INT},
                           {"blueList", 8, 9, TYPE_INODE_TAB},
                           {"blueListType", 10, 11, TYPE_INT}});

// In the order of sel, so one index serves both the chunk id and the list.
constexpr USHORT kListChunks[3] = {kRedListChunk, kGreenListChunk, kBlueListChunk};

// Reads the inside of a list chunk that the caller has already opened and will close. The list
// comes either as an exclusion list or as a table of names that is turned into nodes; an inner
// chunk with another id is closed unread. A read error is returned only after its chunk is closed,
// and takes precedence over an error from closing.
IOResult loadSelection(ILoad* iload, ExclList& list) {
    IOResult r;
    while ((r = iload->OpenChunk()) == IO_OK) {
        IOResult res = IO_OK;
        if (iload->CurChunkID() == kNameTabChunk) {
            NameTab names(NT_AFFECT_ILLUM | NT_AFFECT_SHADOWCAST);
            res = names.Load(iload);
            if (res == IO_OK)
                host::ConvertNameTabToExclList(GetCOREInterface(), names, list);
        } else if (iload->CurChunkID() == kExclListChunk) {
            res = list.Load(iload);
        }
        IOResult closed = iload->CloseChunk();
        if (res != IO_OK)
            return res;
        if (closed != IO_OK)
            return closed;
    }
    // IO_END is the normal way out of the loop: no more chunks at this level.
    return r == IO_END ? IO_OK : r;
}

}  // namespace

ClassDesc2* GetTriMaskDesc() {
    return &triMaskDesc;
}

TriMaskInterface::TriMaskInterface(ClassDesc2* cd, const char* title)
    : LumoRenderElement(cd, title) {
    for (ColorSelection& s : sel)
        s.list.SetFlag(NT_AFFECT_ILLUM | NT_AFFECT_SHADOWCAST);
}

FPMixinInterface* TriMaskInterface::GetInterface(Interface_ID id) {
    return id == kTriMaskInterfaceID ? static_cast<FPMixinInterface*>(this) : nullptr;
}

FPInterfaceDesc* TriMaskInterface::GetDesc() {
    return &triMaskFP;
}

// Splits the id into colour (fid / 4) and operation (fid % 4). For example 7 gives 1 and 3: set
// the type of the green list.
FPStatus TriMaskInterface::_dispatch_fn(FunctionID fid, TimeValue, FPValue& result, FPParams* p) {
    // Must come before the division: 11 / 4 = 2 is the last valid index into sel, and 12 would
    // give 3.
    if (fid < 0 || fid > 11)
        return FPS_NO_SUCH_FUNCTION;
    ExclList& list = sel[fid / 4].list;
    switch (fid % 4) {
        case 0: {
            // A new table for every call, so a script that edits the result does not edit the
            // element's list.
            auto tab = std::make_shared<INodeTab>();
            for (int i = 0; i < list.Count(); ++i)
                tab->Append(list[i]);
            result = FPValue::NodeTab(std::move(tab));
            return FPS_OK;
        }
        case 1: {
            // A call without a node table is refused; nothing is read past the arguments given.
            if (!p || p->Count() < 1 || p->params[0].type != TYPE_INODE_TAB)
                return FPS_FAIL;
            const INodeTab* tab = p->params[0].n_tab.get();
            // The list takes the table's exact length and order; a null table empties it.
            list.SetSize(tab ? tab->Count() : 0);
            for (int i = 0; tab && i < tab->Count(); ++i)
                list.Set(i, (*tab)[i]);
            return FPS_OK;
        }
        case 2:
            result = FPValue::Int(list.TestFlag(NT_INCLUDE) ? 1 : 0);
            return FPS_OK;
        default:
            // Any nonzero integer means include, zero means exclude.
            if (!p || p->Count() < 1 || p->params[0].type != TYPE_INT)
                return FPS_FAIL;
            list.SetFlag(NT_INCLUDE, p->params[0].i != 0);
            return FPS_OK;
    }
}

// Include is the starting mode, so an empty list selects nothing. Without the flag, an empty list
// would count as "exclude nothing" and select every sample.
TriMask::TriMask() : TriMaskInterface(&triMaskDesc, "LumoMtlID parameters") {
    for (ColorSelection& s : sel)
        s.list.SetFlag(NT_INCLUDE);
}

void TriMask::registerChannel(RenderElementSet& renderer) {
    LumoRenderElement::registerChannel(renderer);
    // Keeps the previous head of the chain, which shade must call.
    next = chainHook(renderer, this);
}

// Takes the snapshot that maskValue and shade read during the render. It must run again after any
// change to the parameters or lists.
void TriMask::renderBegin() {
    LumoRenderElement::renderBegin();
    MatID = pblock->GetInt(kMatID, 0);
    const ParamID ids[3] = {kRGbufID, kGGbufID, kBGbufID};
    const ParamID ons[3] = {kRGbufIDOn, kGGbufIDOn, kBGbufIDOn};
    for (int c = 0; c < 3; ++c) {
        gbufID[c] = pblock->GetInt(ids[c], 0);
        gbufIDOn[c] = pblock->GetInt(ons[c], 0);
    }
    affect_matte_objects = pblock->GetInt(kTriMaskAffectMatte, 0);
    for (ColorSelection& s : sel) {
        s.renderIDs.setCount(s.list.Count());
        // The table must be empty before collecting, or ids from the previous render would stay in
        // the selection.
        s.renderIDs.setCount(0);
        s.include = s.list.TestFlag(NT_INCLUDE) ? 1 : 0;
        for (int i = 0; i < s.list.Count(); ++i)
            collectRenderIDs(s.renderIDs, s.list[i]);
        // The ids arrive in list and child order, such as 4 then 2 from a group; they are put in
        // ascending order before containsRenderID searches them.
        std::sort(s.renderIDs.data(), s.renderIDs.data() + s.renderIDs.count());
    }
}

// Works out each component in three steps: a matching id gives 1 at once, an empty list gives 0
// for include or 1 for exclude, and otherwise membership is compared with the list's mode. The
// result is then scaled by opacity.
Color TriMask::maskValue(const LumoContext& ctx) const {
    const RenderNodeInfo* info = ctx.getNodeInfo();
    // The list's ids are masked to 16 bits, so the hit's are too.
    int renderID = info ? maskRenderID(info->renderID) : -1;
    int id = MatID ? ctx.materialID : (info ? info->gbufferID : 0);
    float mask[3];
    for (int c = 0; c < 3; ++c) {
        const ColorSelection& s = sel[c];
        // A failed id test does not give 0; it falls through to the list, so the two tests add up.
        if (gbufIDOn[c] && id == gbufID[c])
            mask[c] = 1;
        else if (s.renderIDs.count() == 0)
            mask[c] = s.include ? 0.0f : 1.0f;
        else
            mask[c] = containsRenderID(s.renderIDs, renderID) == (s.include != 0) ? 1.0f : 0.0f;
    }
    // Opacity per component, held at zero or above: transparency 0.25 leaves 0.75, while 1.2 would
    // give -0.2 and becomes 0.
    const Color& t = ctx.resultTransparency;
    return Color(mask[0] * std::max(0.0f, 1 - t.r), mask[1] * std::max(0.0f, 1 - t.g),
                 mask[2] * std::max(0.0f, 1 - t.b));
}

void TriMask::shade(LumoContext& ctx) {
    // Runs before any early return, so the later shaders are still called when this element writes
    // nothing.
    shadeRestOfChain(next, ctx);
    if (!ctx.channelWriter)
        return;
    // The channel is left unwritten here, which is not the same as writing black.
    if (surfaceIsMatte(ctx) && !affect_matte_objects)
        return;
    Color v = maskValue(ctx);
    ctx.channelWriter->setValue(channelIndex, &v.r);
}

// The render ids and parameter copies are not carried over, because renderBegin rebuilds them.
ReferenceTarget* TriMask::Clone(RemapDir& remap) {
    auto* copy = static_cast<TriMask*>(LumoRenderElement::Clone(remap));
    // The node lists are the element's own data, not the block's: they go with the copy.
    if (copy)
        for (int c = 0; c < 3; ++c)
            copy->sel[c].list = sel[c].list;
    return copy;
}

// Writes the base data first, then one chunk per colour with the exclusion list chunk nested
// inside it.
IOResult TriMask::Save(ISave* isave) {
    IOResult r = LumoRenderElement::Save(isave);
    if (r != IO_OK)
        return r;
    for (int c = 0; c < 3; ++c) {
        isave->BeginChunk(kListChunks[c]);
        isave->BeginChunk(kExclListChunk);
        // The result is held until both chunks are closed, so every BeginChunk has its EndChunk
        // even on failure.
        r = sel[c].list.Save(isave);
        isave->EndChunk();
        isave->EndChunk();
        if (r != IO_OK)
            return r;
    }
    return IO_OK;
}

IOResult TriMask::Load(ILoad* iload) {
    // The host's effect data comes first, as a chunk of its own among the lists.
    IOResult r;
    while ((r = iload->OpenChunk()) == IO_OK) {
        IOResult res = IO_OK;
        // Read before loadSelection opens chunks of its own inside this one.
        USHORT id = iload->CurChunkID();
        for (int c = 0; c < 3; ++c)
            if (id == kListChunks[c])
                res = loadSelection(iload, sel[c].list);
        if (id == kSpecialFXNameChunk) {
            // Stays null if the read supplies no text, and the name then becomes empty.
            char* text = nullptr;
            res = iload->ReadCStringChunk(&text);
            name = text ? text : "";
        }
        IOResult closed = iload->CloseChunk();
        if (res != IO_OK)
            return res;
        if (closed != IO_OK)
            return closed;
    }
    return r == IO_END ? IO_OK : r;
}

}  // namespace LumoUtils
