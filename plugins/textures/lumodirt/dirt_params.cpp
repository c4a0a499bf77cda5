// The dirt texture's block and its rollout's buttons. The block takes this file's control ids
// 100-141 in declaration order (the bias takes six), the Exclude and Result affect buttons the
// next two.
#include <control_ids.h>
#include <extra_buttons.h>

#include "dirt_tex.h"

namespace LumoUtils {

namespace {

// String ids, apart from the control ids although the numbers overlap: 101 to 104 also belong to
// controls at the start of the block.
enum {
    s_description = 1,
    s_ambient = 101,
    s_phong = 102,
    s_blinn = 103,
    s_ward = 104,
};

const win::StringResource strings[] = {
    {s_description, "LumoDirt plugin"},        {s_ambient, "Ambient occlusion"},
    {s_phong, "Reflection occlusion (Phong)"}, {s_blinn, "Reflection occlusion (Blinn)"},
    {s_ward, "Reflection occlusion (Ward)"},
};
const win::ResourceTable resources = {strings, int(std::size(strings)), nullptr, 0};

// Constant initialization has the counter ready before the block's helpers draw from it during
// start-up.
constinit ControlIdCounter ids;

// Animatable number with a spinner. The universe kind also switches the type to world units, so
// that the value follows the scene's unit scale; the radius uses it, the other callers keep a
// plain float.
ParamDef floatSpinner(ParamID id, const char* name, double def, double lo, double hi, float scale,
                      EditSpinnerType kind = EDITTYPE_FLOAT) {
    // Both ids come from one take. Two takes among a call's arguments could run in either order,
    // so each helper takes its whole run at once.
    const int first = ids.take(2);
    return Param(id, name, kind == EDITTYPE_UNIVERSE ? TYPE_WORLD : TYPE_FLOAT, P_ANIMATABLE, 0)
        .def(def)
        .range(lo, hi)
        .spinner(kind, first, first + 1, scale);
}
// Unlike floatSpinner's values, a multiplier can't be animated, and its default of 100 is also its
// upper limit.
ParamDef multiplier(ParamID id, const char* name) {
    const int first = ids.take(2);
    return Param(id, name, TYPE_FLOAT, 0, 0)
        .def(100.0)
        .range(0, 100)
        .spinner(EDITTYPE_FLOAT, first, first + 1, 1);
}
ParamDef check(ParamID id, const char* name, int on) {
    return Param(id, name, TYPE_BOOL, 0, 0).def(on).checkBox(ids.take(1));
}
ParamDef swatch(ParamID id, const char* name, Point3 value) {
    return Param(id, name, TYPE_RGBA, P_ANIMATABLE, 0).defPoint(value).colorSwatch(ids.take(1));
}
// subTex is the sub-texture slot the button fills: 0 radius, 1 occluded color, 2 unoccluded color,
// 3 glossiness. Each map needs its own slot.
ParamDef mapButton(ParamID id, const char* name, int subTex) {
    return Param(id, name, TYPE_TEXMAP, 0, 0).subTex(subTex).texmapButton(ids.take(1));
}
ParamDef subdivsParam() {
    const int first = ids.take(2);
    return Param(dirt_subdivs, "subdivs", TYPE_INT, P_ANIMATABLE, 0)
        .def(8)
        .range(1, 1000000)
        .spinner(EDITTYPE_INT, first, first + 1, 1);
}
// Three components with two ids each, 110 to 115 in the present order. The huge range leaves the
// bias practically unlimited in both directions.
ParamDef biasParam() {
    const int first = ids.take(6);
    return Param(dirt_bias, "bias", TYPE_POINT3, 0, 0)
        .defPoint(Point3(0, 0, 0))
        .range(-1e30, 1e30)
        .pointSpinners(EDITTYPE_FLOAT,
                       {first, first + 1, first + 2, first + 3, first + 4, first + 5}, 0.1f);
}
// Holds a parameter id without a name or a control. It takes nothing from the counter, so the
// check box after the three of these gets 116, right after the bias.
ParamDef unused(ParamID id) {
    return Param(id, "", TYPE_FLOAT, P_ANIMATABLE, 0).def(0).range(-1e9, 1e9);
}
// The stored mode is the list position and has to match DirtMode: 0 ambient, 1 Phong, 2 Blinn, 3
// Ward. Change the two orders together.
ParamDef modeParam() {
    return Param(dirt_mode, "mode", TYPE_INT, 0, 0)
        .def(0)
        .comboBox(ids.take(1), {s_ambient, s_phong, s_blinn, s_ward});
}

// Arguments are evaluated in order in a braced list, so the ids follow the declarations.
ParamBlockDesc2 dirtParams(
    0, "SkeletonTexmap parameters", 0, GetLumoDirtDesc(), P_AUTO_CONSTRUCT | P_AUTO_UI, 0,
    {floatSpinner(dirt_radius, "radius", 10.0, 0, 1e9, 0.1f, EDITTYPE_UNIVERSE),
     swatch(dirt_occluded_color, "occluded_color", Point3(0, 0, 0)),
     swatch(dirt_unoccluded_color, "unoccluded_color", Point3(1, 1, 1)),
     floatSpinner(dirt_distribution, "distribution", 1.0, 0, 1e9, 0.1f),
     floatSpinner(dirt_falloff, "falloff", 0.0, 0, 1e9, 0.1f),
     subdivsParam(),
     biasParam(),
     unused(dirt_unused_3),
     unused(dirt_unused_4),
     unused(dirt_unused_5),
     check(dirt_affect_alpha, "affect_alpha", 0),
     check(dirt_ignore_for_gi, "ignore_for_gi", 1),
     check(dirt_same_object_only, "consider_same_object_only", 0),
     check(dirt_invert_normal, "invert_normal", 0),
     check(dirt_work_with_transparency, "work_with_transparency", 0),
     check(dirt_environment_occlusion, "environment_occlusion", 0),
     modeParam(),
     floatSpinner(dirt_reflection_glossiness, "reflection_glossiness", 1.0, 0, 1, 0.1f),
     check(dirt_affect_reflection_elements, "affect_reflection_elements", 1),
     mapButton(dirt_texmap_radius, "texmap_radius", 0),
     check(dirt_texmap_radius_on, "texmap_radius_on", 1),
     multiplier(dirt_texmap_radius_mult, "texmap_radius_multiplier"),
     mapButton(dirt_texmap_occluded, "texmap_occluded_color", 1),
     check(dirt_texmap_occluded_on, "texmap_occluded_color_on", 1),
     multiplier(dirt_texmap_occluded_mult, "texmap_occluded_color_multiplier"),
     mapButton(dirt_texmap_unoccluded, "texmap_unoccluded_color", 2),
     check(dirt_texmap_unoccluded_on, "texmap_unoccluded_color_on", 1),
     multiplier(dirt_texmap_unoccluded_mult, "texmap_unoccluded_color_multiplier"),
     mapButton(dirt_texmap_glossiness, "texmap_reflection_glossiness", 3),
     check(dirt_texmap_glossiness_on, "texmap_reflection_glossiness_on", 1),
     multiplier(dirt_texmap_glossiness_mult, "texmap_reflection_glossiness_mult")});

// After the block: the buttons take the counter's next ids.
const int excludeId = takeButtonId(ids, ExcludeButton::excludeButtonID);
// Exclude has taken 142, so this one is 143. Swapping the two definitions would swap the ids.
const int resultAffectId = takeButtonId(ids, ResultAffectButton::resultAffectButtonID);

ExcludeButton excludeButton;
ResultAffectButton resultAffectButton;
// The order is Exclude, then Result affect. The array points to objects that live as long as the
// library, so callers must not delete them.
Pb2ExtraControl* buttons[] = {&excludeButton, &resultAffectButton};

}  // namespace

// The id is set during this file's start-up initialization; a call from another file's static
// initializer may still read 0.
int dirtExcludeButtonID() {
    return excludeId;
}

int dirtResultAffectButtonID() {
    return resultAffectId;
}

// The pointer carries no length and the array has no null at its end, so the caller has to know
// that there are two entries.
Pb2ExtraControl** dirtButtons() {
    return buttons;
}

}  // namespace LumoUtils

// Stands outside the namespaces, so the table needs its LumoUtils qualifier; the unnamed namespace
// inside needs none.
LUMO_RESOURCE_TABLE(LumoUtils::resources)
