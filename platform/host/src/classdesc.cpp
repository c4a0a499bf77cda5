/*
 * Connects plug-in classes with their parameter blocks, rollouts and the directory that finds
 * them. A class descriptor creates an object's automatic blocks, then BeginEditParams opens a
 * parameter map for each rollout and EndEditParams closes them. The open maps are kept in the
 * descriptor, so they are shared by all objects of the class, and GetParamMap and InvalidateUI
 * work on that list. CreateInstance goes through the directory to a descriptor's Create.
 */
#include "host/classdesc.h"

#include <algorithm>
#include <cstring>

#include "host/interface.h"
#include "host/iparamm2.h"
#include "win/module.h"

ParamBlockDesc2* ClassDesc2::GetParamBlockDesc(int i) {
    return i >= 0 && i < NumParamBlockDescs() ? pbDescs_[i] : nullptr;
}

ParamBlockDesc2* ClassDesc2::GetParamBlockDescByID(BlockID id) {
    for (ParamBlockDesc2* d : pbDescs_)
        if (d->ID == id)
            return d;
    return nullptr;
}

void ClassDesc::AddInterface(FPInterfaceDesc* desc) {
    if (desc && std::find(interfaces_.begin(), interfaces_.end(), desc) == interfaces_.end())
        interfaces_.push_back(desc);
}

// Each automatic block goes into the reference slot its description names, replacing what was
// there; the other blocks are left to the object.
void ClassDesc2::MakeAutoParamBlocks(ReferenceMaker* owner) {
    if (!owner)
        return;
    for (ParamBlockDesc2* d : pbDescs_)
        if (d->flags & P_AUTO_CONSTRUCT)
            owner->ReplaceReference(d->ref_no, CreateParameterBlock2(d, owner));
}

namespace {

// The slot may be empty or hold a block of another description, so the block counts just when its
// description is this very one.
IParamBlock2* blockOf(ReferenceMaker* owner, ParamBlockDesc2* d) {
    auto* pb = dynamic_cast<IParamBlock2*>(owner->GetReference(d->ref_no));
    return pb && pb->GetDesc() == d ? pb : nullptr;
}

}  // namespace

void ClassDesc2::BeginEditParams(IObjParam* ip, ReferenceMaker* owner, ULONG, Animatable*) {
    if (!owner)
        return;
    for (ParamBlockDesc2* d : pbDescs_) {
        // A block is shown if it wants automatic UI, has a rollout, exists on this object and has
        // no map open. The last test keeps a second call from opening its rollouts twice.
        IParamBlock2* pb = blockOf(owner, d);
        if (!(d->flags & P_AUTO_UI) || !d->HasRollout() || !pb || GetParamMap(d))
            continue;
        // The procedure must know its object before the rollout's WM_INITDIALOG reaches it.
        if (d->dlgProc)
            d->dlgProc->SetThing(owner->IsRefTarget() ? static_cast<ReferenceTarget*>(owner)
                                                      : nullptr);
        // A multi-map block opens one rollout per map, in the order of its rollouts.
        std::vector<Rollout> rollouts =
            d->flags & P_MULTIMAP ? d->rollouts : std::vector<Rollout>();
        // A block without a list of rollouts is given one made from its own fields, as map 0, so
        // the loop below handles both kinds.
        if (rollouts.empty())
            rollouts.push_back(
                {d->dlg_template, d->title, d->test_flags, d->rollup_flags, d->dlgProc, 0});
        for (const Rollout& r : rollouts) {
            // A title that can't be loaded becomes an empty string, and the rollout still opens.
            char title[256];
            if (!LoadStringA(HInstance(), static_cast<UINT>(r.titleId), title, sizeof title))
                title[0] = '\0';
            // The block's own procedure was given its object above; a rollout with a different
            // procedure needs it as well, before its map is created.
            if (r.dlgProc && r.dlgProc != d->dlgProc)
                r.dlgProc->SetThing(owner->IsRefTarget() ? static_cast<ReferenceTarget*>(owner)
                                                         : nullptr);
            const win::DialogTemplate* dialog = win::findDialog(HInstance(), r.dialogId);
            if (IParamMap2* map = CreateCPParamMap2(r.map, pb, ip, HInstance(), dialog, title,
                                                    r.rollupFlags, r.dlgProc))
                openMaps_.push_back(map);
        }
    }
}

// The list is emptied before the maps are destroyed, so a lookup made while they close can't
// return a map that is going away. The block procedures lose their object after that, since
// closing a rollout may still need it.
void ClassDesc2::EndEditParams(IObjParam*, ReferenceMaker*, ULONG, Animatable*) {
    std::vector<IParamMap2*> maps;
    maps.swap(openMaps_);
    for (IParamMap2* map : maps)
        DestroyCPParamMap2(map);
    for (ParamBlockDesc2* d : pbDescs_)
        if (d->dlgProc)
            d->dlgProc->SetThing(nullptr);
}

// For a block with several maps this returns the first one opened.
IParamMap2* ClassDesc2::GetParamMap(ParamBlockDesc2* pbd) {
    for (IParamMap2* map : openMaps_)
        if (map->GetDesc() == pbd)
            return map;
    return nullptr;
}

// A null description means the open maps of all blocks, and a negative tab index is taken as entry
// 0.
void ClassDesc2::InvalidateUI(ParamBlockDesc2* pbd, ParamID id, int tabIndex) {
    for (IParamMap2* map : openMaps_)
        if (!pbd || map->GetDesc() == pbd)
            map->Invalidate(id, tabIndex < 0 ? 0 : tabIndex);
}

void ClassDesc2::Reset(ReferenceMaker* owner, BOOL updateUI, BOOL callSetHandlers) {
    if (!owner)
        return;
    for (ParamBlockDesc2* d : pbDescs_)
        if (IParamBlock2* pb = blockOf(owner, d))
            pb->ResetAll(updateUI, callSetHandlers);
}

namespace host {

// Built on first use, so it is ready even for code that runs during static initialisation.
ClassDirectory& ClassDirectory::instance() {
    static ClassDirectory directory;
    return directory;
}

void ClassDirectory::add(ClassDesc* cd) {
    if (cd && std::find(classes_.begin(), classes_.end(), cd) == classes_.end())
        classes_.push_back(cd);
}

void ClassDirectory::remove(ClassDesc* cd) {
    std::erase(classes_, cd);
}

// The comparison is case-sensitive, and of two classes with one name the one added first is found.
ClassDesc* ClassDirectory::find(const char* className) const {
    if (!className)
        return nullptr;
    for (ClassDesc* cd : classes_)
        if (cd->ClassName() && std::strcmp(cd->ClassName(), className) == 0)
            return cd;
    return nullptr;
}

ClassDesc* ClassDirectory::find(SClass_ID superClass, const Class_ID& id) const {
    for (ClassDesc* cd : classes_)
        if (cd->SuperClassID() == superClass && cd->ClassID() == id)
            return cd;
    return nullptr;
}

}  // namespace host

// An unregistered class gives null, so callers must check the result.
Animatable* CreateInstance(SClass_ID superClass, Class_ID id) {
    ClassDesc* cd = host::ClassDirectory::instance().find(superClass, id);
    return cd ? cd->Create(FALSE) : nullptr;
}
