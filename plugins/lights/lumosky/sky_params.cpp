// The sky's class and its block. Control ids are fixed (100-114); the manual switch enables
// the controls of its own parameters, which open disabled.
#include <iterator>

#include <lumorender/pb2_template.h>

#include "lumo_sky.h"
#include "sky_resources.h"

namespace {

Animatable* createSky() {
    return new LumoSky;
}

// A spinner takes two ids, the edit field's and the next one for its arrows, so neighbouring calls
// must step by two: 102 covers 102 and 103, and the last call's 113 also takes 114.
ParamDef floatSpinner(ParamID id, const char* name, int localName, double def, double lo, double hi,
                      int editId) {
    return Param(id, name, TYPE_FLOAT, P_ANIMATABLE, localName)
        .def(def)
        .range(lo, hi)
        .spinner(EDITTYPE_FLOAT, editId, editId + 1, SPIN_AUTOSCALE)
        .fixedIds();
}

// Built during static initialisation, and it asks for the class description while that happens.
// Parameters without a control, such as the water vapour and the legacy switch, use up no id, so
// the fixed ids of the others do not depend on the order of this list.
ParamBlockDesc2 skyParams(
    0, "LumoSky parameters", 0, GetLumoSkyDesc(), P_AUTO_CONSTRUCT | P_AUTO_UI, 0,
    Rollout{0, ids_sky_title, 0, 0, nullptr, 0},
    {Param(sky_manual_sun_node, "manual_sun_node", TYPE_BOOL, 0, ids_specify_sun_node)
         .def(0)
         .checkBox(100)
         .fixedIds()
         .enableCtrls({sky_sun_node, sky_sun_turbidity, sky_sun_ozone, sky_sun_intensity_multiplier,
                       sky_sun_size_multiplier, sky_sun_filter_color, sky_sun_water,
                       sky_sun_invisible, sky_legacy_model, sky_unused_9, sky_sky_model,
                       sky_indirect_horiz_illum}),
     Param(sky_sun_node, "sun_node", TYPE_INODE, 0, ids_sun_light)
         .pickNodeButton(101)
         .fixedIds()
         .initiallyDisabled(),
     Param(sky_legacy_model, "", TYPE_BOOL, P_RESET_DEFAULT, ids_legacy_model).def(0),
     floatSpinner(sky_sun_turbidity, "sun_turbidity", ids_sun_turbidity, 3.0, 2.0, 20.0, 102)
         .initiallyDisabled(),
     floatSpinner(sky_sun_ozone, "sun_ozone", ids_sun_ozone, 0.35, 0.0, 1.0, 104)
         .initiallyDisabled(),
     Param(sky_sun_water, "sun_water", TYPE_FLOAT, P_ANIMATABLE, ids_sun_water)
         .def(2.0)
         .range(0.0, 100.0)
         .initiallyDisabled(),
     floatSpinner(sky_sun_intensity_multiplier, "sun_intensity_multiplier", 0, 1.0, 0.0, 1e9, 106)
         .initiallyDisabled(),
     Param(sky_unused_9, "", TYPE_BOOL, 0, 0).def(1),
     floatSpinner(sky_sun_size_multiplier, "sun_size_multiplier", 0, 1.0, 0.0, 1e9, 108)
         .initiallyDisabled(),
     Param(sky_sun_filter_color, "sun_filter_color", TYPE_RGBA, P_ANIMATABLE, 0)
         .defPoint(Point3(1, 1, 1))
         .colorSwatch(110)
         .fixedIds(),
     Param(sky_sun_invisible, "sun_invisible", TYPE_BOOL, P_ANIMATABLE, 0)
         .def(0)
         .checkBox(111)
         .fixedIds()
         .initiallyDisabled(),
     Param(sky_sky_model, "sky_model", TYPE_INT, 0, 0)
         .def(0)
         .comboBox(112, {ids_preetham, ids_cie_clear, ids_cie_overcast})
         .fixedIds(),
     floatSpinner(sky_indirect_horiz_illum, "indirect_horiz_illum", 0, 25000.0, 0.0, 50000.0,
                  113)});

}  // namespace

LumoSkyClassDesc::LumoSkyClassDesc()
    : SkeletonClassDesc({"LumoSky", "LumoSky", "", TEXMAP_CLASS_ID, LUMOSKY_CLASS_ID,
                         ids_browser_image, ids_browser_mask, &createSky}) {}

// A function-local static is built on the first call, so the description is ready for the block
// above and for callers in other files, whichever file is initialised first. A plain global would
// depend on that order.
LumoSkyClassDesc* GetLumoSkyDesc() {
    static LumoSkyClassDesc desc;
    return &desc;
}

// The description goes to the base class first; the block is then set up in the body.
LumoSky::LumoSky() : SkeletonTexture(GetLumoSkyDesc()) {
    // The static makes the set-up run once, when the first sky is constructed; later skies skip
    // it. The value itself is not used, hence the cast to void.
    static const bool described = LumoUtils::initPBlockDesc(skyParams);
    (void)described;
}
