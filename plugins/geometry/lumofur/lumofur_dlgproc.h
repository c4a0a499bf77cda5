// The user dialog procedures of the fur's "Parameters" and "Viewport display" rollouts.
#pragma once

#include <host.h>

class LumoFur;

// One shared object serves whichever fur SetThing last received, so it holds no state of its own
// per fur.
class LumoFurDlgProc : public ParamMap2UserDlgProc {
  public:
    static LumoFurDlgProc& instance();
    INT_PTR DlgProc(TimeValue t, IParamMap2* map, HWND hWnd, UINT msg, WPARAM wParam,
                    LPARAM lParam) override;
    // Does nothing because instance() returns a function-local static, which must not be deleted.
    void DeleteThis() override {}
    void SetThing(ReferenceTarget* m) override;

    LumoFur* fur = nullptr;
};

class LumoFurDlgProc_Viewport : public ParamMap2UserDlgProc {
  public:
    static LumoFurDlgProc_Viewport& instance();
    INT_PTR DlgProc(TimeValue t, IParamMap2* map, HWND hWnd, UINT msg, WPARAM wParam,
                    LPARAM lParam) override;
    void DeleteThis() override {}
    void SetThing(ReferenceTarget* m) override;

    // Null until SetThing receives a fur; not owned.
    LumoFur* fur = nullptr;
};
