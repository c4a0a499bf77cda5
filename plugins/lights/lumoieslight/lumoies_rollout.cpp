// The IES light's rollout: generated from its block with the Exclude button after the block's
// controls. The file button shows the file's name up to its first dot; the switches enable the
// parameters they govern.
#include <extra_buttons.h>
#include <host/iparamm2.h>
#include <host/render_params.h>
#include <lumorender/pb2_template.h>
#include <plugin_entry.h>

#include "lumoies.h"

namespace LumoUtils {

namespace {

// The caption of the file button: the base name up to its first dot, "None" without a file.
std::string fileCaption(const char* path) {
    std::string base = fileBaseNameOf(path);
    if (base.empty())
        return "None";
    base = base.substr(0, base.find('.'));
    return base.substr(0, 255);
}

class LumoIESDlgProc : public ParamMap2UserDlgProc {
  public:
    INT_PTR DlgProc(TimeValue t, IParamMap2* map, HWND hWnd, UINT msg, WPARAM wParam,
                    LPARAM) override {
        auto* light = map ? dynamic_cast<LumoIES*>(map->GetParamBlock()->GetOwner()) : nullptr;
        if (!light)
            return FALSE;
        if (msg == WM_INITDIALOG) {
            SetWindowTextA(GetDlgItem(hWnd, light->pblock->GetParamDef(ies_file).ctrl_IDs[0]),
                           fileCaption(light->pblock->GetStr(ies_file, t)).c_str());
            applyIESEnableRules(map, light->pblock, t);
        } else if (msg == WM_COMMAND && LOWORD(wParam) == ExcludeButton::excludeButtonID) {
            host::DoExclusionListDialog(&light->exclList, true);
        }
        return FALSE;
    }
    void DeleteThis() override {}
};

LumoIESDlgProc dlgProc;

}  // namespace

void applyIESEnableRules(IParamMap2* map, IParamBlock2* pb, TimeValue t) {
    if (!map || !pb)
        return;
    const bool temperature = pb->GetInt(ies_color_mode, t) == 1;
    map->Enable(ies_color_temperature, temperature);
    map->Enable(ies_color, !temperature);
    map->Enable(ies_shape_subdivs, pb->GetInt(ies_use_light_shape, t) != 0);
    const bool override = pb->GetInt(ies_override_shape, t) != 0;
    const int shape = pb->GetInt(ies_shape, t);
    bool h = false, w = false, l = false, d = false;
    switch (shape) {
        case kIESRectangle:
        case kIESEllipseLength:
        case kIESEllipseWidth:
        case kIESEllipsoidLength:
        case kIESEllipsoidWidth:
            h = w = l = true;
            break;
        case kIESCircle:
        case kIESSphere:
            d = true;
            break;
        case kIESVerticalCylinder:
            h = d = true;
            break;
        case kIESHorizontalCylinderLength:
            l = d = true;
            break;
        case kIESHorizontalCylinderWidth:
            w = d = true;
            break;
        default:
            break;
    }
    map->Enable(ies_height, override && h);
    map->Enable(ies_width, override && w);
    map->Enable(ies_length, override && l);
    map->Enable(ies_diameter, override && d);
}

void LumoIES::BeginEditParams(IObjParam* ip, ULONG, Animatable*) {
    openRollout(ip, &dlgProc);
}

}  // namespace LumoUtils
