// The distance texture's block: one block in three rollouts. Maps 0 and 2 are generated and
// take this file's control ids 100-129 in declaration order; map 1 is the Objects dialog.
#include <control_ids.h>

#include "distance_tex.h"

namespace {

// Strings, dialogs and controls are numbered separately. String 105 is a rollout title, while
// control 105 belongs to the far multiplier. The block's localName arguments and rollout entries
// refer to this table.
const win::StringResource strings[] = {
    {1, "LumoDistanceTex plugin"},
    {105, "Basic parameters"},
    {106, "Distance objects"},
    {107, "near area texture"},
    {108, "far area texture"},
    {109, "inside area texture"},
    {110, "ids_near_texture_on"},
    {111, "ids_near_texture_multiplier"},
    {112, "Textures"},
    {113, "ids_far_texture_on"},
    {114, "ids_far_texture_multiplier"},
    {115, "ids_inside_texture_on"},
    {116, "ids_inside_texture_multiplier"},
    {117, "distance texture"},
    {118, "ids_distance_texture_on"},
    {119, "ids_distance_texture_multiplier"},
    {120, "inside solid"},
    {121, "outside solid"},
    {122, "outside area texture"},
    {123, "ids_outside_texture_on"},
    {124, "ids_outside_texture_multiplier"},
    {125, "inside separate"},
    {126, "outside separate"},
};

// The Objects rollout: 217 by 140 dialog units.
const win::ControlTemplate objectsControls[] = {
    {-1, win::ControlKind::Static, "Objects:", false, false, {6, 3, 100, 8}},
    {1001, win::ControlKind::ListBox, "", false, false, {6, 15, 138, 75}},
    {1002, win::ControlKind::CustomButton, "Add", false, false, {6, 96, 64, 15}},
    {1003, win::ControlKind::CustomButton, "Remove", false, false, {80, 96, 64, 15}},
};
// Dialog 108 is the one CreateParamDlg asks for when it makes the Objects page. Its controls 1001,
// 1002 and 1003 are tied to the objects table by nodeListBox in the block.
const win::DialogTemplate dialogs[] = {
    {108, "Objects", objectsControls, int(std::size(objectsControls)), 217, 140}};
// The closing 1 is the number of dialogs, written by hand, unlike the string count.
const win::ResourceTable resources = {strings, int(std::size(strings)), dialogs, 1};

// constinit gives the counter its starting value at compile time, before the block's run-time
// initialisation draws ids from it. The distance spinner takes 100 and 101, the far colour 102,
// the far map 103, its switch 104 and its multiplier 105 and 106. Moving, adding or removing a
// declaration shifts the ids after it.
constinit LumoUtils::ControlIdCounter ids;

// A slot's map button, switch and multiplier, in map 2.
ParamDef slotMap(ParamID id, const char* name, int subTex, int localName) {
    // subTex is the index into kSlots in distance_tex.cpp: far 0, near 1, inside 2, distance 3,
    // outside 4. The outside slot is declared before the distance slot, so control ids do not
    // follow that index.
    return Param(id, name, TYPE_TEXMAP, 0, localName)
        .subTex(subTex)
        .texmapButton(ids.take(1))
        .map(2);
}
ParamDef slotOn(ParamID id, const char* name, int localName) {
    return Param(id, name, TYPE_BOOL, 0, localName).def(1).checkBox(ids.take(1)).map(2);
}
ParamDef slotMultiplier(ParamID id, const char* name, int localName) {
    // One call reserves both numbers, edit field and spinner, and the local is needed because the
    // first is used twice. The value is a percentage: cacheSubMaps turns the default 100 into a
    // strength of 1.
    int first = ids.take(2);
    return Param(id, name, TYPE_FLOAT, P_ANIMATABLE, localName)
        .def(100.0)
        .range(0, 100)
        .spinner(EDITTYPE_FLOAT, first, first + 1, SPIN_AUTOSCALE)
        .map(2);
}
// There is no map call here, nor in check and distanceParam, unlike the slot helpers, which put
// their controls in map 2.
ParamDef color(ParamID id, const char* name, Point3 value) {
    return Param(id, name, TYPE_RGBA, P_ANIMATABLE, 0).defPoint(value).colorSwatch(ids.take(1));
}
ParamDef check(ParamID id, const char* name, int on, int localName) {
    return Param(id, name, TYPE_BOOL, 0, localName).def(on).checkBox(ids.take(1));
}
ParamDef distanceParam() {
    // Distance 0 is within the range; evalDistance then answers with the far slot unless a solid
    // slot applies.
    int first = ids.take(2);
    return Param(dist_distance, "distance", TYPE_WORLD, P_ANIMATABLE, 0)
        .def(10.0)
        .range(0, 1e9)
        .spinner(EDITTYPE_UNIVERSE, first, first + 1, 0.1f);
}

// Arguments are evaluated in order in a braced list, so the ids follow the declarations.
ParamBlockDesc2 distanceParams(
    0, "LumoDistanceTex parameters", 0, GetLumoDistanceTexDesc(),
    P_AUTO_CONSTRUCT | P_AUTO_UI | P_MULTIMAP, 0,
    std::vector<Rollout>{
        {0, 105, 0, 0, nullptr, 0}, {0, 106, 0, 0, nullptr, 1}, {0, 112, 0, 0, nullptr, 2}},
    {distanceParam(),
     color(dist_far_color, "far_color", Point3(1, 1, 1)),
     slotMap(dist_texmap_far, "texmap_far", 0, 108),
     slotOn(dist_texmap_far_on, "texmap_far_on", 113),
     slotMultiplier(dist_texmap_far_multiplier, "texmap_far_multiplier", 114),
     color(dist_near_color, "near_color", Point3(0, 0, 0)),
     slotMap(dist_texmap_near, "texmap_near", 1, 107),
     slotOn(dist_texmap_near_on, "texmap_near_on", 110),
     slotMultiplier(dist_texmap_near_multiplier, "texmap_near_multiplier", 111),
     check(dist_inside_separate, "tex_inside_separate_on", 1, 125),
     check(dist_inside_solid, "inside solid", 0, 120),
     color(dist_inside_color, "inside_color", Point3(0, 0, 0)),
     slotMap(dist_texmap_inside, "texmap_inside", 2, 109),
     slotOn(dist_texmap_inside_on, "texmap_inside_on", 115),
     slotMultiplier(dist_texmap_inside_multiplier, "texmap_inside_multiplier", 116),
     Param(dist_objects, "objects", TYPE_INODE_TAB, P_VARIABLE_SIZE, 0)
         .table(0)
         .nodeListBox(1001, 1002, 0, 1003)
         .map(1),
     check(dist_outside_separate, "tex_outside_separate_on", 0, 126),
     check(dist_outside_solid, "outside solid", 0, 121),
     color(dist_outside_color, "outside_color", Point3(0, 0, 0)),
     slotMap(dist_texmap_outside, "texmap_outside", 4, 122),
     slotOn(dist_texmap_outside_on, "texmap_outside_on", 123),
     slotMultiplier(dist_texmap_outside_multiplier, "texmap_outside_multiplier", 124),
     slotMap(dist_texmap_distance, "texmap_distance", 3, 117),
     slotOn(dist_texmap_distance_on, "texmap_distance_on", 118),
     slotMultiplier(dist_texmap_distance_multiplier, "texmap_distance_multiplier", 119)});

}  // namespace

LUMO_RESOURCE_TABLE(resources)
