/*
 * Gives the lights built on this class the last step of cloning and the opening and closing of
 * their rollout, with paramMap set only while the rollout is open.
 */
#include "block_light.h"

#include <extra_buttons.h>
#include <host/interface.h>
#include <lumorender/pb2_template.h>
#include <plugin_entry.h>

namespace LumoUtils {

ReferenceTarget* LumoBlockLight::finishClone(LumoBlockLight* copy, RemapDir& remap) {
    copy->ReplaceReference(0, remap.CloneRef(pblock));
    BaseClone(this, copy, remap);
    copy->paramVersion = paramVersion;
    copy->exclList = exclList;
    return copy;
}

void LumoBlockLight::openRollout(IObjParam* ip, ParamMap2UserDlgProc* proc) {
    ExcludeButton exclude;
    Pb2ExtraControl* extras[] = {&exclude};
    win::DialogTemplate* dialog =
        Pb2TemplateGenerator::GenerateTemplateEx(pblock, title_.c_str(), 108, extras, 1);
    paramMap = CreateCPParamMap2(0, pblock, ip, hInstance, dialog, title_.c_str(), 0, proc, nullptr,
                                 ROLLUP_CAT_STANDARD);
    // The template is needed only to create the map, so it is released at once.
    Pb2TemplateGenerator::ReleaseDlgTemplate(dialog);
}

void LumoBlockLight::EndEditParams(IObjParam*, ULONG, Animatable*) {
    if (paramMap)
        DestroyCPParamMap2(paramMap);
    // Cleared so that a second call finds nothing to destroy.
    paramMap = nullptr;
}

}  // namespace LumoUtils
