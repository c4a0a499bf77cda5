// The multi-sub texture's block, its scripting descriptor and its resources: the string
// table and dialog 103 with its twenty slot rows.
#include <iterator>
#include <string>
#include <vector>

#include <host/classdesc.h>

#include "multimap_dlg.h"

namespace LumoMultiSub {

namespace {

using win::ControlKind;

// The parameters below refer to these strings by number: 104 and 105 are the combo box entries,
// 126 names the default colour, and the older group N takes 105 + N, so 106 for N = 1 and 125 for
// N = 20. Renumbering one side means renumbering the other.
const win::StringResource strings[] = {
    {1, "LumoMultiSubTex plugin"},
    {104, "Face material ID"},
    {105, "Object ID"},
    {106, "color1"},
    {107, "color2"},
    {108, "color3"},
    {109, "color4"},
    {110, "color5"},
    {111, "color6"},
    {112, "color7"},
    {113, "color8"},
    {114, "color9"},
    {115, "color10"},
    {116, "color11"},
    {117, "color12"},
    {118, "color13"},
    {119, "color14"},
    {120, "color15"},
    {121, "color16"},
    {122, "color17"},
    {123, "color18"},
    {124, "color19"},
    {125, "color20"},
    {126, "default_color"},
};

// Builds the fixed head of the dialog first, then one line of eight controls for each slot row,
// and last the scroll bar beside the rows. Labels that no code needs to find carry the ID -1.
std::vector<win::ControlTemplate> dialogControls() {
    std::vector<win::ControlTemplate> c = {
        {-1, ControlKind::Static, "Get ID from:", false, false, {4, 3, 68, 9}},
        {idc_from_id, ControlKind::ComboBox, "", false, false, {76, 3, 92, 105}},
        {-1, ControlKind::Static, "Default color:", false, false, {4, 18, 54, 9}},
        {idc_default_color, ControlKind::CustomButton, "", false, false, {51, 18, 10, 10}},
        {idc_default_texmap, ControlKind::CustomButton, "None", false, false, {65, 18, 92, 10}},
        {idc_default_mult_edit, ControlKind::Edit, "", false, false, {159, 18, 23, 10}},
        {idc_default_mult_spin, ControlKind::Spinner, "", false, false, {184, 18, 7, 10}},
        {idc_default_texmap_on, ControlKind::CheckBox, "", false, false, {194, 18, 10, 9}},
        {-1, ControlKind::Static, "Num IDs:", false, false, {4, 30, 54, 10}},
        {idc_count_edit, ControlKind::Edit, "", false, false, {51, 30, 23, 10}},
        {idc_count_spin, ControlKind::Spinner, "", false, false, {76, 30, 7, 10}},
        {idc_delete_unused,
         ControlKind::CustomButton,
         "Delete unused",
         false,
         false,
         {145, 30, 57, 10}},
    };
    // A control's ID is its column's base plus the row, so each base needs kRows consecutive
    // numbers that no other control uses.
    for (int r = 0; r < kRows; ++r) {
        // Rows are 12 units apart: row 0 starts at 42 and row 19 at 42 + 12 * 19 = 270.
        const int y = 42 + 12 * r;
        c.push_back({idc_row_on + r, ControlKind::CheckBox, "", false, false, {4, y, 10, 9}});
        c.push_back({idc_row_id_edit + r, ControlKind::Edit, "", false, false, {15, y, 23, 10}});
        c.push_back({idc_row_id_spin + r, ControlKind::Spinner, "", false, false, {40, y, 7, 10}});
        c.push_back(
            {idc_row_color + r, ControlKind::CustomButton, "", false, false, {51, y, 10, 10}});
        c.push_back(
            {idc_row_texmap + r, ControlKind::CustomButton, "None", false, false, {65, y, 92, 10}});
        c.push_back({idc_row_mult_edit + r, ControlKind::Edit, "", false, false, {159, y, 23, 10}});
        c.push_back(
            {idc_row_mult_spin + r, ControlKind::Spinner, "", false, false, {184, y, 7, 10}});
        c.push_back({idc_row_map_on + r, ControlKind::CheckBox, "", false, false, {194, y, 10, 9}});
    }
    // The bar covers the rows exactly: 42 + 238 = 280, which is where the last row's 10-unit
    // controls end, within the dialog's height of 285.
    c.push_back({idc_scroll, ControlKind::ScrollBar, "", false, false, {205, 42, 10, 238}});
    return c;
}

// The order of these definitions matters: dialogs keeps a pointer into this vector and resources
// one to dialogs. Objects in one source file are initialised from top to bottom, so controls must
// come first, and it must not change or move afterwards.
const std::vector<win::ControlTemplate> controls = dialogControls();
const win::DialogTemplate dialogs[] = {
    {kMultiDialogID, "", controls.data(), int(controls.size()), 217, 285}};
const win::ResourceTable resources = {strings, int(std::size(strings)), dialogs, 1};

// One of the older per-slot groups, N from 1 to 20: read only by the conversion.
void addOldGroup(std::vector<ParamDef>& defs, int N) {
    // Each group takes five consecutive IDs: group 1 has 5 to 9 and group 20 has 100 to 104. New
    // parameters must keep clear of that span, or they would collide with the values found in
    // older files.
    const ParamID first = ParamID(5 * N);
    // Runs from 0.95 for N = 1 down to black for N = 20.
    const float grey = 1.0f - 0.05f * float(N);
    defs.push_back(Param(first, "", TYPE_INT, P_TRANSIENT, 0).def(N).range(0, 255));
    defs.push_back(
        Param(ParamID(first + 1), "", TYPE_RGBA, P_ANIMATABLE | P_TRANSIENT | P_INVISIBLE, 105 + N)
            .defPoint(Point3(grey, grey, grey)));
    // Sub-texture 0 is the default texture, so group N's texture is number N without an offset.
    defs.push_back(Param(ParamID(first + 2), "", TYPE_TEXMAP, P_TRANSIENT, 0).subTex(N));
    defs.push_back(Param(ParamID(first + 3), "", TYPE_BOOL, P_TRANSIENT, 0).def(1));
    defs.push_back(
        Param(ParamID(first + 4), "", TYPE_FLOAT, P_TRANSIENT, 0).def(100.0).range(0, 100));
}

// Lists the parameters in three parts: the single values with their controls, the older groups,
// and the tables that hold the slots. Only the first part is bound to controls here; the tables
// name none, because a row of the dialog has no fixed table entry to bind to once the rows scroll.
std::vector<ParamDef> blockParams() {
    std::vector<ParamDef> defs = {
        Param(mm_from_id, "from_id", TYPE_INT, 0, 0)
            .def(0)
            .range(0, 1)
            .comboBox(idc_from_id, {104, 105})
            .fixedIds(),
        Param(mm_default_color, "default_color", TYPE_RGBA, P_ANIMATABLE, 126)
            .defPoint(Point3(0.5f, 0.5f, 0.5f))
            .colorSwatch(idc_default_color)
            .fixedIds(),
        Param(mm_default_texmap, "default_texmap", TYPE_TEXMAP, 0, 0)
            .subTex(0)
            .texmapButton(idc_default_texmap)
            .fixedIds(),
        Param(mm_default_texmap_on, "default_texmap_on", TYPE_BOOL, 0, 0)
            .def(1)
            .checkBox(idc_default_texmap_on)
            .fixedIds(),
        Param(mm_default_texmap_mult, "default_texmap_mult", TYPE_FLOAT, 0, 0)
            .def(100.0)
            .range(0, 100)
            .spinner(EDITTYPE_FLOAT, idc_default_mult_edit, idc_default_mult_spin, SPIN_AUTOSCALE)
            .fixedIds(),
    };
    for (int N = 1; N <= kOldGroups; ++N)
        addOldGroup(defs, N);
    // Six tables together describe the slots: entry i of each belongs to slot i. They start with
    // kRows entries, but each is P_VARIABLE_SIZE and can be resized alone, so code that adds or
    // deletes a slot has to change all six.
    defs.push_back(
        Param(mm_texmap_on, "texmap_on", TYPE_BOOL_TAB, P_VARIABLE_SIZE, 0).def(1).table(kRows));
    // Entries start with ID 0 and, in the next table, white. These are the values behind the white
    // slot that ID 0 finds after a Reset; the numbering from 1 and the falling greys of a new
    // texture are not set here.
    defs.push_back(Param(mm_texmap_id, "texmap_id", TYPE_INT_TAB, P_VARIABLE_SIZE, 0)
                       .def(0)
                       .range(0, kMaxSlotID)
                       .table(kRows));
    defs.push_back(Param(mm_texmap_color, "texmap_color", TypeTab(TYPE_RGBA),
                         P_VARIABLE_SIZE | P_ANIMATABLE, 0)
                       .defPoint(Point3(1, 1, 1))
                       .table(kRows));
    defs.push_back(
        Param(mm_texmap, "texmap", TYPE_TEXMAP_TAB, P_VARIABLE_SIZE, 0).subTex(0).table(kRows));
    defs.push_back(Param(mm_texmap_mapOn, "texmap_mapOn", TYPE_BOOL_TAB, P_VARIABLE_SIZE, 0)
                       .def(1)
                       .table(kRows));
    defs.push_back(Param(mm_texmap_mult, "texmap_mult", TYPE_FLOAT_TAB, P_VARIABLE_SIZE, 0)
                       .def(100.0)
                       .range(0, 100)
                       .table(kRows));
    return defs;
}

}  // namespace

// The descriptor is built on the first call and later calls return the same object, so its address
// can be kept. The function form also lets other files call it during their own static
// initialisation, whatever the order of the files.
ParamBlockDesc2* multiMapBlockDesc() {
    static ParamBlockDesc2 desc(0, "LumoMultiTex parameters", 0, GetLumoMultiMapDesc(),
                                P_AUTO_CONSTRUCT | P_AUTO_UI, 0, blockParams());
    return &desc;
}

// Built once, like the block's descriptor. deleteSubtex declares FP_VAR_ARGS and an empty
// parameter list, so its arguments are not checked against a declared type or range, unlike the
// count of addSubtex, which has the range 0 to kMaxSlots.
FPInterfaceDesc* multiMapInterfaceDesc() {
    static FPInterfaceDesc desc(
        kMultiMapInterfaceID, "lumoMultiMapDesc", 0, GetLumoMultiMapDesc(), FP_MIXIN,
        {{"texmap_num", mm_get_texmap_num, mm_get_texmap_num, TYPE_INT}},
        {{mm_add_subtex, "addSubtex", TYPE_VOID, 0, {{"count", TYPE_INT, true, 0, kMaxSlots}}},
         {mm_delete_subtex, "deleteSubtex", TYPE_VOID, FP_VAR_ARGS, {}},
         {mm_delete_unused, "deleteUnused", TYPE_VOID, 0, {}}});
    return &desc;
}

namespace {
// Built at load, as the host expects of a library's descriptors.
[[maybe_unused]] const bool described = (multiMapBlockDesc(), multiMapInterfaceDesc(), true);
}  // namespace

}  // namespace LumoMultiSub

// Stands outside the namespaces, hence the qualified name. The table has internal linkage, so this
// line has to stay in the same source file as the table.
LUMO_RESOURCE_TABLE(LumoMultiSub::resources)
