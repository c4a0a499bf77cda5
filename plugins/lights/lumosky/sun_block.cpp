// The sun's one block. Its rollout is generated: the controls take consecutive ids from the
// library's counter (100 on) in the block's order, then the Exclude button takes the next
// (123). The sky's controls have fixed ids and leave the counter alone.
#include <control_ids.h>
#include <extra_buttons.h>

#include "lumo_sun.h"
#include "sky_resources.h"

namespace LumoUtils {

namespace {

// constinit sets the counter up before any dynamic initialiser runs, so lumoSunBlock() may be
// called from another file's static initialisation and still take its ids from a ready counter.
constinit ControlIdCounter controlIds;
constexpr int A = P_ANIMATABLE;

// Takes one id at the moment of the call, so the order of the calls is the order of the ids.
ParamDef check(ParamID id, const char* name, int flags, int def, int localName = 0) {
    return Param(id, name, TYPE_BOOL, flags, localName).def(def).checkBox(controlIds.take(1));
}
// Takes two consecutive ids, the first for the edit field and the second for its arrows.
ParamDef spinner(ParamID id, const char* name, ParamType2 type, double def, double lo, double hi,
                 EditSpinnerType edit, float scale) {
    const int first = controlIds.take(2);
    return Param(id, name, type, A, 0)
        .def(def)
        .range(lo, hi)
        .spinner(edit, first, first + 1, scale);
}

}  // namespace

// The block is made on the first call and the ids are taken then, once. The elements of a braced
// list are evaluated from left to right, which is what makes the numbering predictable: the five
// check boxes get 100 to 104, turbidity 105 and 106, ozone 107 and 108, and the last spinner 121
// and 122. Parameters without a control take none. Inserting or moving a control renumbers those
// after it.
ParamBlockDesc2& lumoSunBlock() {
    static ParamBlockDesc2 block(
        0, "LumoSun parameters", 0, GetLumoSunDesc(), P_AUTO_CONSTRUCT | P_AUTO_UI, 0,
        {Param(sun_converted, "", TYPE_BOOL, P_RESET_DEFAULT, 0).def(0),
         check(sun_enabled, "enabled", A, 1), check(sun_invisible, "invisible", A, 0),
         check(sun_affect_diffuse, "affect_diffuse", 0, 1),
         check(sun_affect_specular, "affect_specular", 0, 1, ids_affect_specular),
         check(sun_cast_atmospheric_shadows, "cast_atmospheric_shadows", 0, 1),
         spinner(sun_turbidity, "turbidity", TYPE_FLOAT, 3.0, 2.0, 20.0, EDITTYPE_FLOAT, 0.1f),
         spinner(sun_ozone, "ozone", TYPE_FLOAT, 0.35, 0.0, 1.0, EDITTYPE_FLOAT, 0.1f),
         Param(sun_water_vapour, "water_vapour", TYPE_FLOAT, A, 0).def(2.0).range(0.0, 100.0),
         spinner(sun_intensity_multiplier, "intensity_multiplier", TYPE_FLOAT, 1.0, 0.0, 1e9,
                 EDITTYPE_FLOAT, SPIN_AUTOSCALE),
         Param(sun_lighting_units, "lighting units", TYPE_BOOL, 0, 0).def(1),
         spinner(sun_size_multiplier, "size_multiplier", TYPE_FLOAT, 1.0, 0.0, 1e9, EDITTYPE_FLOAT,
                 SPIN_AUTOSCALE),
         Param(sun_filter_color, "filter_color", TYPE_RGBA, A, 0)
             .defPoint({1, 1, 1})
             .colorSwatch(controlIds.take(1)),
         spinner(sun_shadow_subdivs, "shadow_subdivs", TYPE_INT, 3, 1, 1000, EDITTYPE_INT,
                 SPIN_AUTOSCALE),
         spinner(sun_shadow_bias, "shadow_bias", TYPE_FLOAT, 0.2, -1e9, 1e9, EDITTYPE_UNIVERSE,
                 SPIN_AUTOSCALE),
         spinner(sun_photon_emit_radius, "photon_emit_radius", TYPE_WORLD, 50.0, 0.0, 1e9,
                 EDITTYPE_UNIVERSE, SPIN_AUTOSCALE),
         Param(sun_sky_model, "sky_model", TYPE_INT, 0, 0)
             .def(0)
             .range(0, 2)
             .comboBox(controlIds.take(1), {ids_preetham, ids_cie_clear, ids_cie_overcast}),
         spinner(sun_indirect_horiz_illum, "indirect_horiz_illum", TYPE_FLOAT, 25000.0, 0.0,
                 50000.0, EDITTYPE_FLOAT, SPIN_AUTOSCALE)});
    return block;
}

// The Exclude button follows the block's controls.
namespace {
// Forces the block to be built before the next line runs, since the initialisers of one file run
// in the order of their definitions. If the block exists already, the call only returns it.
[[maybe_unused]] const ParamBlockDesc2& blockMade = lumoSunBlock();
// Must stay below blockMade: taken earlier, this id would be 100 and push each of the block's
// controls up.
const int excludeId = takeButtonId(controlIds, ExcludeButton::excludeButtonID);
}  // namespace

}  // namespace LumoUtils
