// The material editor's side of a map's or material's rollouts: the editor's time and the
// rollup pages it shows for the map or material in its active slot.
#pragma once

#include <vector>

#include "host/interface.h"

class IMtlParams {
  public:
    virtual ~IMtlParams();

    virtual TimeValue GetTime() { return time_; }
    void SetTime(TimeValue t) { time_ = t; }

    // A page of the editor from a dialog template (rollouts generated at run time).
    virtual HWND AddRollupPage(HINSTANCE module, const win::DialogTemplate* dialog, DLGPROC proc,
                               const char* title, LPARAM param = 0, DWORD flags = 0,
                               int category = ROLLUP_CAT_STANDARD);
    virtual void DeleteRollupPage(HWND page);
    const std::vector<RollupPage>& RollupPages() const { return rollups_; }

  private:
    TimeValue time_ = 0;
    std::vector<RollupPage> rollups_;
};
