#include "lumofur.h"

#include <plugin_entry.h>

#include "lumofur_classdesc.h"
#include "resource.h"

LumoFur::LumoFur() {
    GetLumoFurDesc()->MakeAutoParamBlocks(this);
}

LumoFur::~LumoFur() = default;

Class_ID LumoFur::ClassID() {
    return LUMOFUR_CLASS_ID;
}

void LumoFur::BeginEditParams(IObjParam* ip, ULONG flags, Animatable* prev) {
    GetLumoFurDesc()->BeginEditParams(ip, this, flags, prev);
}

void LumoFur::EndEditParams(IObjParam* ip, ULONG flags, Animatable* next) {
    GetLumoFurDesc()->EndEditParams(ip, this, flags, next);
}

MSTR LumoFur::SubAnimName(int i) {
    static const int names[kNumBlocks] = {IDS_PARAMETERS, IDS_MAPS, IDS_VIEWPORT_DISPLAY};
    const char* text = i >= 0 && i < kNumBlocks ? GetString(names[i]) : nullptr;
    return text ? text : "";
}

IParamBlock2* LumoFur::GetParamBlockByID(BlockID id) {
    for (IParamBlock2* pb : pblocks_)
        if (pb && pb->ID() == id)
            return pb;
    return nullptr;
}

void LumoFur::SetReference(int i, ReferenceTarget* target) {
    if (i >= 0 && i < kNumBlocks)
        pblocks_[i] = dynamic_cast<IParamBlock2*>(target);
}

RefResult LumoFur::NotifyRefChanged(Interval, ReferenceTarget* target, PartID&,
                                    RefMessage message) {
    if (message != REFMSG_CHANGE)
        return REF_SUCCEED;
    if (target && target == pblocks_[lumofur_params]) {
        IParamBlock2* params = pblocks_[lumofur_params];
        if (IParamMap2* map = params->GetMap();
            map && LumoFurChangesEnableState(params->LastNotifyParamID()))
            LumoFurEnableControls(params, map, GetCOREInterface()->GetTime());
        GetLumoFurDesc()->InvalidateUI(params->GetDesc());
        previewTime_ = TIME_NegInfinity;
    } else if (target &&
               (target == pblocks_[lumofur_maps] || target == pblocks_[lumofur_display])) {
        previewTime_ = TIME_NegInfinity;
    }
    return REF_SUCCEED;
}

ReferenceTarget* LumoFur::Clone(RemapDir& remap) {
    auto* copy = new LumoFur;
    BaseClone(this, copy, remap);
    for (int i = 0; i < kNumBlocks; ++i)
        copy->ReplaceReference(i, remap.CloneRef(pblocks_[i]));
    return copy;
}

void LumoFur::GetDeformBBox(TimeValue, Box3& box, Matrix3* tm, BOOL) {
    box = tm ? kIconBox * *tm : kIconBox;
}

void* LumoFur::GetInterface(ULONG id) {
    if (id == LumoUtils::LUMO_RENDER_OBJECT_INTERFACE)
        return static_cast<LumoUtils::LumoRenderObject*>(this);
    return GeomObject::GetInterface(id);
}

void LumoFur::ReleaseInterface(ULONG id, void* object) {
    if (id != LumoUtils::LUMO_RENDER_OBJECT_INTERFACE)
        GeomObject::ReleaseInterface(id, object);
}

void LumoFur::buildPreview(TimeValue t, bool force) {
    if (force || previewTime_ != t)
        previewTime_ = t;
}
