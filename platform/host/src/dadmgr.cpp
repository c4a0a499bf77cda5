/*
 * Carries a texture map from one dialog button to another. DragAndDrop asks the source button's
 * manager for a type and an object, lets the target's manager accept or refuse, and only then
 * drops. TexDADMgr answers by turning a button into a sub-map index of the object its dialog
 * edits.
 */
#include "host/dadmgr.h"

#include "host/custcont.h"
#include "host/texmap.h"

namespace {

ISubMap* subMaps(ParamDlg* dlg) {
    ReferenceTarget* thing = dlg ? dlg->GetThing() : nullptr;
    return thing ? static_cast<ISubMap*>(thing->GetInterface(I_SUBMAP)) : nullptr;
}

}  // namespace

SClass_ID TexDADMgr::GetDragType(HWND window, POINT p) {
    // An empty slot gives type 0, which ends the drag before it starts.
    return GetInstance(window, p, TEXMAP_CLASS_ID) ? TEXMAP_CLASS_ID : 0;
}

ReferenceTarget* TexDADMgr::GetInstance(HWND window, POINT, SClass_ID) {
    ISubMap* maps = subMaps(dlg_);
    const int n = dlg_ ? dlg_->FindSubTexFromHWND(window) : -1;
    return maps && n >= 0 ? maps->GetSubTexmap(n) : nullptr;
}

BOOL TexDADMgr::OkToDrop(ReferenceTarget* dropThis, HWND, HWND to, POINT, SClass_ID type) {
    return type == TEXMAP_CLASS_ID && dynamic_cast<Texmap*>(dropThis) && subMaps(dlg_) &&
           dlg_->FindSubTexFromHWND(to) >= 0;
}

void TexDADMgr::Drop(ReferenceTarget* dropThis, HWND window, POINT, SClass_ID) {
    // Checks again what OkToDrop checked, so a direct call with an unsuitable object or window
    // does nothing.
    ISubMap* maps = subMaps(dlg_);
    const int n = dlg_ ? dlg_->FindSubTexFromHWND(window) : -1;
    if (auto* map = dynamic_cast<Texmap*>(dropThis); maps && map && n >= 0)
        maps->SetSubTexmap(n, map);
}

namespace host {

bool DragAndDrop(HWND from, HWND to) {
    DADMgr* source = buttonDADMgr(from);
    DADMgr* target = buttonDADMgr(to);
    POINT p{0, 0};
    // A null source yields type 0 and so a null pick, which keeps the next line from calling
    // through it.
    const SClass_ID type = source ? source->GetDragType(from, p) : 0;
    ReferenceTarget* picked = type ? source->GetInstance(from, p, type) : nullptr;
    if (!picked || !target || !target->OkToDrop(picked, from, to, p, type))
        return false;
    target->Drop(picked, to, p, type);
    return true;
}

}  // namespace host
