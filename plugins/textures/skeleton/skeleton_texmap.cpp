/*
 * Holds the skeleton's code that doesn't depend on the host base: chunked saving and loading,
 * refreshing a block's rollout, and the two parameter dialogs. A dialog asks its object for a
 * block, obtains a template, and hands both to a parameter map that it keeps until DeleteThis.
 * SetThing only points the existing maps at another object's blocks, so the rollouts are not
 * rebuilt.
 */
#include "skeleton_texmap.h"

#include <host/mparammap2.h>
#include <lumorender/pb2_template.h>
#include <plugin_entry.h>

#include "skel_tex_param_dlg.h"

namespace LumoUtils {
namespace skeleton {

IOResult save(MtlBase& object, ISave* isave) {
    isave->BeginChunk(kSkeletonBaseChunk);
    IOResult res = object.SaveBase(isave);
    // Closed on failure too: the host reports the error, and the file stays a tree of chunks.
    isave->EndChunk();
    return res;
}

IOResult load(MtlBase& object, ILoad* iload) {
    // Chunks of other ids (older versions, other writers) are skipped.
    return load(object, iload, [](ILoad*) { return IO_OK; });
}

IOResult load(MtlBase& object, ILoad* iload, const std::function<IOResult(ILoad*)>& other) {
    // Chunks are told apart by id, not position, so a deliverable's own chunks need no fixed place
    // around the base chunk.
    return ReadChunks(iload, [&](USHORT id) {
        return id == kSkeletonBaseChunk ? object.LoadBase(iload) : other(iload);
    });
}

ParamMap2UserDlgProc* defaultDlgProc() {
    // Shared by every rollout that uses the default; its DeleteThis does nothing, so a map closing
    // cannot destroy it.
    static SkelTexDlgProc dlgProc;
    return &dlgProc;
}

ParamDlg* createParamDlg(ReferenceTarget* thing, HWND editor, IMtlParams* params,
                         ParamMap2UserDlgProc* proc) {
    return new SkelTexParamDlg(thing, editor, params, proc);
}

void invalidateBlockUI(IParamBlock2* pblock) {
    ParamBlockDesc2* pbd = pblock->GetDesc();
    // Passes on the id of the parameter last notified, so the refresh is aimed at that parameter.
    if (pbd && pbd->cd)
        pbd->cd->InvalidateUI(pbd, pblock->LastNotifyParamID(), -1);
}

}  // namespace skeleton

SkelTexParamDlg::SkelTexParamDlg(ReferenceTarget* thing, HWND editor, IMtlParams* params,
                                 ParamMap2UserDlgProc* proc, const char* rolloutTitle,
                                 Pb2ExtraControl** extra, int extraCount)
    : thing_(thing), mtlParams_(params) {
    IParamBlock2* pblock = thing_ ? thing_->GetParamBlock(0) : nullptr;
    // An explicit title wins, then the object's sub-anim name; with neither, the title is empty.
    MSTR title = rolloutTitle ? MSTR(rolloutTitle) : thing_ ? thing_->SubAnimName(0) : MSTR();
    win::DialogTemplate* dialog = Pb2TemplateGenerator::GenerateTemplateEx(
        pblock, title.c_str(), kSkeletonRolloutWidth, extra, extraCount);
    paramMap_ = CreateMParamMap2(0, pblock, mtlParams_, hInstance, editor, nullptr, nullptr, dialog,
                                 title.c_str(), 0, proc, nullptr, 4000);
    // The template is needed only while the map is being created, so it is released here and not
    // kept.
    Pb2TemplateGenerator::ReleaseDlgTemplate(dialog);
}

void SkelTexParamDlg::SetThing(ReferenceTarget* m) {
    thing_ = m;
    // With a null object the map stays open but is left without a block.
    if (paramMap_)
        paramMap_->SetParamBlock(m ? m->GetParamBlock(0) : nullptr);
}

void SkelTexParamDlg::DeleteThis() {
    if (paramMap_)
        DestroyMParamMap2(paramMap_);
    paramMap_ = nullptr;
    // The dialog frees itself, so it must live on the heap and nothing may touch it afterwards.
    delete this;
}

SkelTexMultiParamDlg::SkelTexMultiParamDlg(ReferenceTarget* thing, HWND editor, IMtlParams* params,
                                           std::vector<SkelTexRollout> rollouts,
                                           ParamMap2UserDlgProc* proc)
    : thing_(thing), rollouts_(std::move(rollouts)) {
    // Walks the member, because the parameter `rollouts` has been moved from.
    for (const SkelTexRollout& r : rollouts_) {
        IParamBlock2* pblock = thing_ ? thing_->GetParamBlock(r.block) : nullptr;
        // A non-zero dialogId selects the deliverable's own dialog resource; 0 has the template
        // generated from the map's parameters.
        const win::DialogTemplate* resource =
            r.dialogId ? win::findDialog(hInstance, r.dialogId) : nullptr;
        win::DialogTemplate* generated =
            r.dialogId ? nullptr
                       : Pb2TemplateGenerator::GenerateTemplate(r.map, pblock, r.title.c_str(),
                                                                kSkeletonRolloutWidth);
        // Pushed even when null, so that maps_[i] always belongs to rollouts_[i]; SetThing relies
        // on that to find each map's block.
        maps_.push_back(CreateMParamMap2(r.map, pblock, params, hInstance, editor, nullptr, nullptr,
                                         resource ? resource : generated, r.title.c_str(), 0, proc,
                                         nullptr, 4000));
        // Only the generated template is released; one found as a resource was not allocated here.
        Pb2TemplateGenerator::ReleaseDlgTemplate(generated);
    }
}

void SkelTexMultiParamDlg::SetThing(ReferenceTarget* m) {
    thing_ = m;
    for (std::size_t i = 0; i < maps_.size(); ++i)
        if (maps_[i])
            maps_[i]->SetParamBlock(m ? m->GetParamBlock(rollouts_[i].block) : nullptr);
}

void SkelTexMultiParamDlg::DeleteThis() {
    // Taken by reference so that the null is written back into the vector.
    for (IParamMap2*& map : maps_) {
        if (map)
            DestroyMParamMap2(map);
        map = nullptr;
    }
    delete this;
}

}  // namespace LumoUtils
