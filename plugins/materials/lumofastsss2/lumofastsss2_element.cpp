/*
 * Describes the subsurface render element to the host: its class descriptor, its constructor and
 * the parameter block with its switches and multiplier. The constructor and the block both refer
 * to the one descriptor.
 */
#include "lumofastsss2_element.h"

#include "render_element_desc.h"

namespace LumoUtils {

// Being a function-local static, the descriptor is built on first use, so the block below can ask
// for it during static initialisation without depending on the order of definitions.
ClassDesc2* GetFastSSS2ElementDesc() {
    static RenderElementClassDesc<LumoFastSSS2Element> desc("LumoSSS2", "LumoSSS2",
                                                            kFastSSS2ElementClassID);
    return &desc;
}

LumoFastSSS2Element::LumoFastSSS2Element()
    : LumoRenderElement(GetFastSSS2ElementDesc(), "LumoSSS2 parameters") {}

namespace {

// The element's controls continue the library's counter after the material's block.
ParamBlockDesc2 elementBlock(
    0, "LumoSSS2 parameters", 0, GetFastSSS2ElementDesc(), P_AUTO_CONSTRUCT, 0,
    {Param(kEnabled, "enabled", TYPE_BOOL, 0, 0).def(1),
     Param(kFilterOn, "filterOn", TYPE_BOOL, 0, 0).def(1),
     Param(kAtmosphereOn, "atmosphereOn", TYPE_BOOL, 0, 0).def(1),
     Param(kShadowOn, "shadowOn", TYPE_BOOL, 0, 0).def(1),
     Param(kElementName, "elementName", TYPE_STRING, 0, 0).defText(""),
     Param(kLumoVFB, "lumoVFB", TYPE_BOOL, 0, 0).def(1).checkBox(184),
     Param(kColorMapping, "color_mapping", TYPE_BOOL, 0, 0).def(1).checkBox(185),
     Param(kMultiplier, "multiplier", TYPE_FLOAT, P_ANIMATABLE, 0)
         .def(1.0)
         .range(-1e9, 1e9)
         .spinner(EDITTYPE_FLOAT, 186, 187, SPIN_AUTOSCALE)});

}  // namespace

}  // namespace LumoUtils
