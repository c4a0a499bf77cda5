// A panel that shows rollup pages for the object it edits (the material editor, the render
// dialog): its time, and the pages made from dialog templates, destroyed with the panel.
#pragma once

#include <vector>

#include "host/interface.h"

class RollupPanel {
  public:
    virtual ~RollupPanel();

    virtual TimeValue GetTime() { return time_; }
    void SetTime(TimeValue t) { time_ = t; }

    // A page from a dialog template (rollouts generated at run time).
    virtual HWND AddRollupPage(HINSTANCE module, const win::DialogTemplate* dialog, DLGPROC proc,
                               const char* title, LPARAM param = 0, DWORD flags = 0,
                               int category = ROLLUP_CAT_STANDARD);
    virtual void DeleteRollupPage(HWND page);
    const std::vector<RollupPage>& RollupPages() const { return rollups_; }

  private:
    TimeValue time_ = 0;
    std::vector<RollupPage> rollups_;
};
