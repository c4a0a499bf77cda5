// The sun's rollout, generated from its block with the Exclude button: the horizontal
// illuminance is live only for the CIE skies.
#include <extra_buttons.h>
#include <host/render_params.h>
#include <lumorender/pb2_template.h>
#include <plugin_entry.h>

#include "lumo_sun.h"

namespace LumoUtils {

namespace {

class LumoSunDlgProc : public ParamMap2UserDlgProc {
  public:
    INT_PTR DlgProc(TimeValue, IParamMap2* map, HWND, UINT msg, WPARAM wParam, LPARAM) override {
        auto* sun = map ? dynamic_cast<LumoSun*>(map->GetParamBlock()->GetOwner()) : nullptr;
        if (!sun)
            return FALSE;
        if (msg == WM_INITDIALOG)
            applySunEnableRules(map, sun->pblock);
        else if (msg == WM_COMMAND && LOWORD(wParam) == ExcludeButton::excludeButtonID)
            host::DoExclusionListDialog(&sun->exclList, true);
        return FALSE;
    }
    void DeleteThis() override {}
};

LumoSunDlgProc dlgProc;

}  // namespace

void applySunEnableRules(IParamMap2* map, IParamBlock2* pb) {
    if (map && pb)
        map->Enable(sun_indirect_horiz_illum, pb->GetInt(sun_sky_model, 0) != kSkyPreetham);
}

void LumoSun::BeginEditParams(IObjParam* ip, ULONG, Animatable*) {
    openRollout(ip, &dlgProc);
}

}  // namespace LumoUtils
