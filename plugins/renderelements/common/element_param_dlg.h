// The rollout of a render element in the render dialog: a parameter map over the element's
// block, laid out from the block by the renderer plug-in (with extra push buttons when the
// element has any), headless and driven by messages like every rollout.
#pragma once

#include <host/render_element.h>
#include <host/render_params.h>
#include <lumorender/pb2_template.h>

namespace LumoUtils {

class LumoRenderElement;

// Class id of the generated element dialog.
constexpr Class_ID kElementParamDlgClassID(0x4c554d4f, 0x454c4d44);
// Width, in dialog units, of a generated element rollout.
constexpr int kElementRolloutWidth = 217;

class LumoRenderElementParamDlg : public SFXParamDlg {
  public:
    // Opens the rollout for the element; `proc` sees the rollout's messages after the map.
    LumoRenderElementParamDlg(LumoRenderElement* element, IRendParams* rendParams,
                              const char* title, ParamMap2UserDlgProc* proc = nullptr,
                              Pb2ExtraControl** extra = nullptr, int extraCount = 0);
    ~LumoRenderElementParamDlg() override;

    Class_ID ClassID() override { return kElementParamDlgClassID; }
    // Shows another element of the same class in the open rollout.
    void SetThing(ReferenceTarget* thing) override;
    ReferenceTarget* GetThing() override;
    void DeleteThis() override { delete this; }

    IParamMap2* map() const { return map_; }

  private:
    LumoRenderElement* element_;
    IParamMap2* map_ = nullptr;
};

}  // namespace LumoUtils
