// Binds the point editors of a parameter-map rollout to parameter-block tables: it finds the
// editors when the rollout opens, copies the tables into them when the host updates the
// rollout, and turns their notifications into table edits inside undo records. The tables are
// the master copy; the editors are views of them. Gradient controls keep their positions in a
// float table and their colours in the Point3 table with the next id.
#pragma once

#include <host.h>
#include <host/iparamm2.h>

#include <cstdint>
#include <vector>

class CIWnd;
class GradientControl;

class DGManager : public ParamMap2UserDlgProc {
  public:
    ~DGManager() override = default;
    // Always FALSE: the rollout's own handling goes on.
    INT_PTR DlgProc(TimeValue t, IParamMap2* map, HWND hWnd, UINT msg, WPARAM wParam,
                    LPARAM lParam) override;
    void DeleteThis() override { delete this; }
    void SetThing(ReferenceTarget*) override {}
    void Update(TimeValue t, Interval& valid, IParamMap2* map) override;
    void Update(TimeValue) override {}
    void SetParamBlock(IParamBlock2*) override {}
    // Declares the bindings with SetBinding; called before every update and notification.
    virtual void Bind(IParamMap2* map) = 0;

    // Binds the control of a dialog id to a table (and an optional second parameter).
    void SetBinding(int dialogId, int tableId, int secondId);
    // The bound control of a dialog id, or null.
    CIWnd* ControlOf(int dialogId) const;

  protected:
    static constexpr int kFitPending = 4, kRedrawViews = 8;

    struct Entry {
        CIWnd* control;
        int dialogId;
        HWND window;
        int tableId = -1;  // -1: unbound
        int secondId = -1;
        int linkedIds[10] = {};  // zero-terminated: controls sharing this control's range
    };
    Entry* find(int dialogId);
    void handleNotify(TimeValue t, IParamMap2* map, WPARAM id, LPARAM lParam);
    void pointEditorNotify(Entry& e, IParamBlock2* block, int code, std::int64_t value);
    void gradientNotify(Entry& e, GradientControl& g, IParamBlock2* block, TimeValue t, int code,
                        std::int64_t& value);
    // Writes every knot to the entry's tables at time 0, resizing them first when asked.
    void writeKnots(Entry& e, IParamBlock2* block, bool resize);
    void redrawViews();

    int flags_ = 0;
    std::vector<Entry> controls_;
    bool busy_ = false;  // a table edit refreshes the rollout: not while it is being made
};
