// The procedure of the camera's Basic and Distortion rollouts: the enable rules, the two
// lens-shift guesses and the lens-file browser.
#pragma once

#include <host.h>

class LumoCamera;

class LumoCameraDlgProc : public ParamMap2UserDlgProc {
  public:
    static LumoCameraDlgProc& instance();

    INT_PTR DlgProc(TimeValue t, IParamMap2* map, HWND hWnd, UINT msg, WPARAM wParam,
                    LPARAM lParam) override;
    void DeleteThis() override {}
    void SetThing(ReferenceTarget* m) override;

    LumoCamera* camera = nullptr;  // the camera whose rollouts are open
};

// The lens shift that keeps verticals upright for a camera of this transform ("Guess vert.").
float guessVerticalShift(const Matrix3& tm);
// The horizontal counterpart ("Guess horiz.").
float guessHorizontalShift(const Matrix3& tm);
