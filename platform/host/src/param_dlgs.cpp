// The automatic material-editor dialog of a class: one rollout per map of its blocks.
#include <string>
#include <vector>

#include "host/classdesc.h"
#include "host/imtl_params.h"
#include "host/iparamm2.h"
#include "host/mparammap2.h"
#include "host/texmap.h"

namespace {

// Holds the maps of one dialog and the object they show. It is heap-allocated and ends through
// DeleteThis, which closes the maps before freeing the dialog.
class AutoParamDlg : public ParamDlg {
  public:
    AutoParamDlg(ReferenceTarget* thing, std::vector<IParamMap2*> maps)
        : thing_(thing), maps_(std::move(maps)) {}
    Class_ID ClassID() override { return thing_ ? thing_->ClassID() : Class_ID(0, 0); }
    ReferenceTarget* GetThing() override { return thing_; }
    // Points each map at the block of the new object that has the same descriptor. A map without a
    // match, or a null object, gets a null block.
    void SetThing(ReferenceTarget* thing) override {
        thing_ = thing;
        for (IParamMap2* map : maps_) {
            IParamBlock2* block = nullptr;
            for (int b = 0; thing && b < thing->NumParamBlocks() && !block; ++b)
                if (thing->GetParamBlock(b) && thing->GetParamBlock(b)->GetDesc() == map->GetDesc())
                    block = thing->GetParamBlock(b);
            map->SetParamBlock(block);
        }
    }
    void DeleteThis() override {
        for (IParamMap2* map : maps_)
            DestroyMParamMap2(map);
        delete this;
    }
    const std::vector<IParamMap2*>& maps() const { return maps_; }

  private:
    ReferenceTarget* thing_;
    std::vector<IParamMap2*> maps_;
};

// Gives an empty string for id 0, a null module or a string that cannot be loaded. Text is cut at
// 255 characters by the buffer.
std::string moduleString(HINSTANCE module, int id) {
    char text[256] = "";
    if (id && module)
        LoadStringA(module, static_cast<UINT>(id), text, sizeof text);
    return text;
}

}  // namespace

// Walks the owner's blocks and opens one map per rollout that has a dialog template. Returns null
// when there is no owner, no params or no map at all.
ParamDlg* ClassDesc2::CreateParamDlgs(HWND editor, IMtlParams* params, ReferenceTarget* owner) {
    if (!owner || !params)
        return nullptr;
    HINSTANCE module = HInstance();
    std::vector<IParamMap2*> maps;
    for (int b = 0; b < owner->NumParamBlocks(); ++b) {
        IParamBlock2* block = owner->GetParamBlock(b);
        ParamBlockDesc2* desc = block ? block->GetDesc() : nullptr;
        // Blocks without the automatic UI flag are left out.
        if (!desc || !(desc->flags & P_AUTO_UI))
            continue;
        for (MapID id = 0; id < desc->NumMaps(); ++id) {
            const Rollout* rollout = desc->GetRollout(id);
            // A rollout's own dialog, procedure and title take precedence; without a rollout the
            // block descriptor's are used.
            const int dialogId = rollout ? rollout->dialogId : desc->dlg_template;
            const win::DialogTemplate* dialog = win::findDialog(module, dialogId);
            if (!dialog)
                continue;
            ParamMap2UserDlgProc* proc = rollout ? rollout->dlgProc : desc->dlgProc;
            const std::string title =
                moduleString(module, rollout ? rollout->titleId : desc->title);
            IParamMap2* map = CreateMParamMap2(id, block, params, module, editor, nullptr, nullptr,
                                               dialog, title.c_str(), 0, proc);
            if (!map)
                continue;
            // Runs the procedure once at the current time, so the controls it manages are up to
            // date before the dialog is returned.
            if (proc) {
                Interval valid = FOREVER;
                proc->Update(params->GetTime(), valid, map);
            }
            maps.push_back(map);
        }
    }
    if (maps.empty())
        return nullptr;
    // The dialog takes over the maps and is the one to destroy them.
    return new AutoParamDlg(owner, std::move(maps));
}
