/*
 * Builds a render element's rollout from its parameter block and can later point the open rollout
 * at another element. The map stays null when there is no element or block, so a caller has to
 * check map() after construction.
 */
#include "element_param_dlg.h"

#include "lumo_render_element.h"

namespace LumoUtils {

LumoRenderElementParamDlg::LumoRenderElementParamDlg(LumoRenderElement* element,
                                                     IRendParams* rendParams, const char* title,
                                                     ParamMap2UserDlgProc* proc,
                                                     Pb2ExtraControl** extra, int extraCount)
    : element_(element) {
    if (!element_ || !element_->pblock)
        return;
    win::DialogTemplate* dialog = Pb2TemplateGenerator::GenerateTemplateEx(
        element_->pblock, title, kElementRolloutWidth, extra, extraCount);
    HINSTANCE module = element_->classDesc ? element_->classDesc->HInstance() : nullptr;
    map_ = CreateRParamMap2(0, element_->pblock, rendParams, module, dialog, title, 0, proc,
                            ROLLUP_CAT_STANDARD);
    // The template is needed only while the map is being created from it.
    Pb2TemplateGenerator::ReleaseDlgTemplate(dialog);
}

LumoRenderElementParamDlg::~LumoRenderElementParamDlg() {
    DestroyRParamMap2(map_);
}

// An object of another type, or one without a block, is ignored and the current element stays
// shown. Otherwise the element and the map's block change together.
void LumoRenderElementParamDlg::SetThing(ReferenceTarget* thing) {
    auto* element = dynamic_cast<LumoRenderElement*>(thing);
    if (!element || !element->pblock)
        return;
    element_ = element;
    if (map_)
        map_->SetParamBlock(element_->pblock);
}

ReferenceTarget* LumoRenderElementParamDlg::GetThing() {
    return element_;
}

}  // namespace LumoUtils
