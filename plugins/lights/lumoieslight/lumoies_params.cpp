// The IES light's one block. Its rollout is generated: the controls take consecutive ids from
// the library's counter (100 on) in the block's order, then the Exclude button takes the next.
#include <control_ids.h>
#include <extra_buttons.h>
#include <host/assetmanagement.h>

#include "lumoies.h"
#include "resource.h"

namespace LumoUtils {

namespace {

// Builds the light's parameter block and numbers its rollout controls as it goes. The small
// helpers each draw ids from this one counter while the block's list is evaluated, so the order of
// the list is the numbering. The block is a function-local static, so the ids are drawn once, on
// the first call, and the two constants at the end of the file make that call before the button
// takes its id. Constant initialization has the counter ready before any dynamic initializer can
// reach the block.
constinit ControlIdCounter controlIds;
// Marks the parameters that can be keyed; those passing 0 instead hold one value for all times.
constexpr int A = P_ANIMATABLE;

// Passes no animatable flag, which is why "enabled" is written out in full in the block instead of
// using this.
ParamDef check(ParamID id, const char* name, int def) {
    return Param(id, name, TYPE_BOOL, 0, 0).def(def).checkBox(controlIds.take(1));
}
ParamDef floatSpinner(ParamID id, const char* name, ParamType2 type, int flags, double def,
                      double lo, double hi, EditSpinnerType edit, float scale) {
    // A spinner needs two ids in a row, so both are taken in one call: rotation_X gets 105 and
    // 106, rotation_Y 107 and 108.
    const int first = controlIds.take(2);
    return Param(id, name, type, flags, 0)
        .def(def)
        .range(lo, hi)
        .spinner(edit, first, first + 1, scale);
}
// The value is a zero-based index into items, so hi must be one less than their number: shape has
// 11 strings and hi 10.
ParamDef list(ParamID id, const char* name, int hi, std::initializer_list<int> items) {
    return Param(id, name, TYPE_INT, 0, 0).def(0).range(0, hi).comboBox(controlIds.take(1), items);
}

}  // namespace

ParamBlockDesc2& lumoIESBlock() {
    // A braced list is evaluated left to right, so inserting or moving an entry renumbers every
    // control after it. target_distance has no control and takes no id: targeted gets 103 and the
    // file button 104.
    static ParamBlockDesc2 block(
        0, "LumoIES parameters", 0, GetLumoIESDesc(), P_AUTO_CONSTRUCT | P_AUTO_UI, 0,
        {Param(ies_enabled, "enabled", TYPE_BOOL, A, 0).def(1).checkBox(controlIds.take(1)),
         check(ies_enable_viewport_shading, "enable_viewport_shading", 1),
         check(ies_show_distribution, "show_distribution", 1),
         check(ies_targeted, "targeted", 1),
         Param(ies_target_distance, "target_distance", TYPE_WORLD, A, 0)
             .def(200.0)
             .range(1e-6, 1e9),
         Param(ies_file, "ies_file", TYPE_FILENAME, 0, 0)
             .fileOpenButton(controlIds.take(1))
             .fileDialog(0, IDS_IES_FILE_TYPES)
             .assetType(MaxSDK::AssetManagement::kPhotometricAsset),
         floatSpinner(ies_rotation_X, "rotation_X", TYPE_FLOAT, 0, 0, -1e6, 1e6, EDITTYPE_FLOAT,
                      0.01f),
         floatSpinner(ies_rotation_Y, "rotation_Y", TYPE_FLOAT, 0, 0, -1e6, 1e6, EDITTYPE_FLOAT,
                      0.01f),
         floatSpinner(ies_rotation_Z, "rotation_Z", TYPE_FLOAT, 0, 0, -1e6, 1e6, EDITTYPE_FLOAT,
                      0.01f),
         floatSpinner(ies_cutoff, "cutoff", TYPE_FLOAT, 0, 0.001, 0, 1e9, EDITTYPE_FLOAT, 0.01f),
         floatSpinner(ies_shadow_bias, "shadow_bias", TYPE_WORLD, 0, 0.2, -1e9, 1e9,
                      EDITTYPE_UNIVERSE, SPIN_AUTOSCALE),
         check(ies_cast_shadows, "cast_shadows", 1),
         check(ies_affect_diffuse, "affect_diffuse", 1),
         check(ies_affect_specular, "affect_specular", 1),
         list(ies_use_light_shape, "use_light_shape", 2,
              {IDS_SHAPE_USE_NO, IDS_SHAPE_USE_NO + 1, IDS_SHAPE_USE_NO + 2})
             .def(1),
         check(ies_override_shape, "override_shape", 0).enableCtrls({ies_shape}),
         list(ies_shape, "shape", 10,
              {IDS_SHAPE_FIRST, IDS_SHAPE_FIRST + 1, IDS_SHAPE_FIRST + 2, IDS_SHAPE_FIRST + 3,
               IDS_SHAPE_FIRST + 4, IDS_SHAPE_FIRST + 5, IDS_SHAPE_FIRST + 6, IDS_SHAPE_FIRST + 7,
               IDS_SHAPE_FIRST + 8, IDS_SHAPE_FIRST + 9, IDS_SHAPE_FIRST + 10}),
         floatSpinner(ies_height, "height", TYPE_FLOAT, 0, 0, 0, 1e9, EDITTYPE_FLOAT,
                      SPIN_AUTOSCALE),
         floatSpinner(ies_width, "width", TYPE_FLOAT, 0, 0, 0, 1e9, EDITTYPE_FLOAT, SPIN_AUTOSCALE),
         floatSpinner(ies_length, "length", TYPE_FLOAT, 0, 0, 0, 1e9, EDITTYPE_FLOAT,
                      SPIN_AUTOSCALE),
         floatSpinner(ies_diameter, "diameter", TYPE_FLOAT, 0, 0, 0, 1e9, EDITTYPE_FLOAT,
                      SPIN_AUTOSCALE),
         floatSpinner(ies_shape_subdivs, "shape_subdivs", TYPE_INT, 0, 8, 1, 1000, EDITTYPE_INT,
                      1.0f),
         list(ies_color_mode, "color_mode", 1, {IDS_COLOR_MODE_COLOR, IDS_COLOR_MODE_TEMPERATURE}),
         Param(ies_color, "color", TYPE_RGBA, A, 0)
             .defPoint({1, 1, 1})
             .colorSwatch(controlIds.take(1)),
         floatSpinner(ies_color_temperature, "color_temperature", TYPE_FLOAT, A, 6500.0, 0, 30000,
                      EDITTYPE_FLOAT, SPIN_AUTOSCALE),
         floatSpinner(ies_power, "power", TYPE_FLOAT, A, 1700.0, 0, 1e9, EDITTYPE_FLOAT,
                      SPIN_AUTOSCALE),
         check(ies_area_speculars, "area_speculars", 1)});
    return block;
}

// The Exclude button follows the block's controls (138).
namespace {
// Must stay above excludeId: initializers in one file run in order of definition, and without this
// call first the button could draw 100 and shift the whole block.
[[maybe_unused]] const ParamBlockDesc2& blockMade = lumoIESBlock();
const int excludeId = takeButtonId(controlIds, ExcludeButton::excludeButtonID);
}  // namespace

}  // namespace LumoUtils
