// The material editor's dialog of an object on the skeleton, and the rollout's user procedure.
// The rollout is generated from the object's block; the parameter map does all the work, so
// the procedure only exists for deliverables to replace DlgProc when they need dialog logic.
#pragma once

#include <string>
#include <vector>

#include <host.h>
#include <host/iparamm2.h>
#include <host/texmap.h>

class IMtlParams;

namespace LumoUtils {

class Pb2ExtraControl;

class SkelTexDlgProc : public ParamMap2UserDlgProc {
  public:
    INT_PTR DlgProc(TimeValue, IParamMap2*, HWND, UINT, WPARAM, LPARAM) override { return FALSE; }
    // One static instance per class: the host never deletes it.
    void DeleteThis() override {}
    void SetThing(ReferenceTarget*) override {}
    void Update(TimeValue) override {}
    void Update(TimeValue t, Interval&, IParamMap2*) override { Update(t); }
    void SetParamBlock(IParamBlock2*) override {}
};

class SkelTexParamDlg : public ParamDlg {
  public:
    // Opens the rollout of `thing`'s block 0 in the editor, titled with its sub-anim name (or
    // `title` when given) and handled by `proc` after the map; the extra controls (push
    // buttons) follow the block's.
    SkelTexParamDlg(ReferenceTarget* thing, HWND editor, IMtlParams* params,
                    ParamMap2UserDlgProc* proc, const char* title = nullptr,
                    Pb2ExtraControl** extra = nullptr, int extraCount = 0);

    Class_ID ClassID() override { return thing_ ? thing_->ClassID() : Class_ID(0, 0); }
    void SetThing(ReferenceTarget* m) override;
    ReferenceTarget* GetThing() override { return thing_; }
    void SetTime(TimeValue) override {}
    void ReloadDialog() override {}
    void DeleteThis() override;
    void ActivateDlg(BOOL) override {}
    int FindSubTexFromHWND(HWND) override { return -1; }
    int FindSubMtlFromHWND(HWND) override { return -1; }
    int Execute(int, ULONG_PTR = 0, ULONG_PTR = 0, ULONG_PTR = 0) { return 0; }

    // Null when the rollout could not be opened.
    IParamMap2* paramMap() const { return paramMap_; }

  protected:
    ~SkelTexParamDlg() override = default;

  private:
    ReferenceTarget* thing_;
    IMtlParams* mtlParams_;
    IParamMap2* paramMap_ = nullptr;
};

// One rollout of a dialog with several: a map of one of the object's blocks, laid out by the
// generator or from a dialog resource of the deliverable.
struct SkelTexRollout {
    int block = 0;
    MapID map = 0;
    std::string title;
    int dialogId = 0;  // 0: generated from the map's parameters
};

// The material editor's dialog of an object whose parameters fill several rollouts.
class SkelTexMultiParamDlg : public ParamDlg {
  public:
    SkelTexMultiParamDlg(ReferenceTarget* thing, HWND editor, IMtlParams* params,
                         std::vector<SkelTexRollout> rollouts, ParamMap2UserDlgProc* proc);

    Class_ID ClassID() override { return thing_ ? thing_->ClassID() : Class_ID(0, 0); }
    // Rebinds every rollout to the new object's blocks.
    void SetThing(ReferenceTarget* m) override;
    ReferenceTarget* GetThing() override { return thing_; }
    void DeleteThis() override;

    int numMaps() const { return int(maps_.size()); }
    // Rollout i in the order given; null when it could not be opened.
    IParamMap2* paramMap(int i) const {
        return i >= 0 && i < numMaps() ? maps_[std::size_t(i)] : nullptr;
    }

  protected:
    ~SkelTexMultiParamDlg() override = default;

  private:
    ReferenceTarget* thing_;
    std::vector<SkelTexRollout> rollouts_;
    std::vector<IParamMap2*> maps_;
};

}  // namespace LumoUtils
