// The parameter block "LumoFastSSS2 parameters" in its five rollouts. Control ids follow the
// library's counter from 100 in parameter order (spinners take two); the scatter radius and the
// file name keep the fixed ids the rollouts' procedures rely on.
#include "lumofastsss2_mtl.h"
#include "resource.h"

namespace LumoUtils {

namespace {

// Describes every parameter to the host in one static object: id, name, type, default, range and,
// where it has one, its rollout and control. The number given to map picks a rollout from the list
// at the top, 0 for basic to 4 for textures, and a row without map belongs to none. Ids must match
// FastSSS2ParamID and subTex numbers FastSSS2Slot. Control ids run on from row to row, so a
// control inserted midway shifts those after it. Id 1002 occurs twice, in rollouts 1 and 3, which
// are separate windows. Slot multipliers are percentages.
ParamBlockDesc2 fastSSS2Params(
    0, "LumoFastSSS2 parameters", 0, GetFastSSS2Desc(), P_AUTO_CONSTRUCT | P_AUTO_UI | P_MULTIMAP,
    0,
    std::vector<Rollout>{{0, IDS_MAP_BASIC, 0, 0, nullptr, 0},
                         {0, IDS_MAP_DIFFUSE_SSS, 0, 0, nullptr, 1},
                         {0, IDS_MAP_SPECULAR, 0, 0, nullptr, 2},
                         {0, IDS_MAP_OPTIONS, 0, 0, nullptr, 3},
                         {0, IDS_MAP_TEXTURES, 0, 0, nullptr, 4}},
    {Param(61, "preset", TYPE_INT, 0, 0)
         .def(0)
         .range(0, 11)
         .map(0)
         .comboBox(100, {9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 21}),
     Param(23, "prepass_rate", TYPE_INT, 0, 22)
         .def(-1)
         .range(-100, 100)
         .map(0)
         .spinner(EDITTYPE_INT, 101, 102, 1.0f),
     Param(72, "prepass_id", TYPE_INT, 0, 23)
         .def(0)
         .range(0, 100)
         .map(0)
         .spinner(EDITTYPE_INT, 103, 104, 1.0f),
     Param(22, "scale", TYPE_FLOAT, P_ANIMATABLE, 24)
         .def(1)
         .range(0.0001, 1e4)
         .map(0)
         .spinner(EDITTYPE_FLOAT, 105, 106, 0.1f),
     Param(31, "IOR", TYPE_FLOAT, P_ANIMATABLE, 25)
         .def(1.3)
         .range(0, 100)
         .map(0)
         .spinner(EDITTYPE_FLOAT, 107, 108, 1.0f),
     Param(57, "overall_color", TYPE_RGBA, P_ANIMATABLE, 26)
         .defPoint(Point3(1, 1, 1))
         .map(1)
         .colorSwatch(109),
     Param(26, "diffuse_color", TYPE_RGBA, P_ANIMATABLE, 27)
         .defPoint(Point3(0.5f, 0.5f, 0.5f))
         .map(1)
         .colorSwatch(110),
     Param(36, "diffuse_amount", TYPE_FLOAT, P_ANIMATABLE, 28)
         .def(0)
         .range(0, 1)
         .map(1)
         .spinner(EDITTYPE_FLOAT, 111, 112, 0.1f),
     Param(2, "sub_surface_color", TYPE_RGBA, P_ANIMATABLE, 29)
         .defPoint(Point3(0.5f, 0.5f, 0.5f))
         .map(1)
         .colorSwatch(113),
     Param(16, "scatter_color", TYPE_RGBA, P_ANIMATABLE, 30)
         .defPoint(Point3(0.5f, 0.5f, 0.5f))
         .map(1)
         .colorSwatch(114),
     Param(0, "scatter_radius", TYPE_FLOAT, P_ANIMATABLE, 31)
         .def(1)
         .range(0, 1e9)
         .map(1)
         .spinner(EDITTYPE_FLOAT, 1001, 1002, SPIN_AUTOSCALE)
         .fixedIds(),
     Param(62, "phase_function", TYPE_FLOAT, P_ANIMATABLE, 32)
         .def(0)
         .range(-1, 1)
         .map(1)
         .spinner(EDITTYPE_FLOAT, 115, 116, 0.1f),
     Param(40, "specular_color", TYPE_RGBA, P_ANIMATABLE, 33)
         .defPoint(Point3(1, 1, 1))
         .map(2)
         .colorSwatch(117),
     Param(44, "specular_amount", TYPE_FLOAT, P_ANIMATABLE, 34)
         .def(1)
         .range(0, 1)
         .map(2)
         .spinner(EDITTYPE_FLOAT, 118, 119, 0.1f),
     Param(51, "specular_glossiness", TYPE_FLOAT, P_ANIMATABLE, 35)
         .def(0.6)
         .range(0, 1)
         .map(2)
         .spinner(EDITTYPE_FLOAT, 120, 121, 0.1f),
     Param(55, "specular_subdivs", TYPE_INT, 0, 36)
         .def(8)
         .range(1, 1000)
         .map(2)
         .spinner(EDITTYPE_INT, 122, 123, SPIN_AUTOSCALE),
     Param(56, "trace_reflections", TYPE_BOOL, 0, 37).def(0).map(2).checkBox(124),
     Param(65, "reflection_depth", TYPE_INT, 0, 38)
         .def(5)
         .range(1, 100)
         .map(2)
         .spinner(EDITTYPE_INT, 125, 126, 1.0f),
     Param(32, "single_scatter", TYPE_INT, 0, 39)
         .def(1)
         .range(0, 3)
         .map(3)
         .comboBox(127, {IDS_SS_NONE, 2, 3, 20}),
     Param(1, "single_scatter_subdivs", TYPE_INT, 0, 40)
         .def(8)
         .range(1, 1000000)
         .map(3)
         .spinner(EDITTYPE_INT, 128, 129, 1.0f),
     Param(66, "refraction_depth", TYPE_INT, 0, 41)
         .def(5)
         .range(0, 1000)
         .map(3)
         .spinner(EDITTYPE_INT, 130, 131, 1.0f),
     Param(33, "front_lighting", TYPE_BOOL, 0, 42).def(1).map(3).checkBox(132),
     Param(34, "back_lighting", TYPE_BOOL, 0, 43).def(1).map(3).checkBox(133),
     Param(35, "scatter_gi", TYPE_BOOL, 0, 44).def(0).map(3).checkBox(134),
     Param(63, "prepass_LOD_threshold", TYPE_FLOAT, 0, 45).def(4).range(0, 100).map(3),
     Param(67, "interpolation_accuracy", TYPE_FLOAT, 0, 46).def(1).range(0.1, 100).map(3),
     Param(64, "prepass_blur", TYPE_FLOAT, 0, 47)
         .def(1.2)
         .range(0, 100)
         .map(3)
         .spinner(EDITTYPE_FLOAT, 135, 136, 1.0f),
     Param(68, "cutoff_threshold", TYPE_FLOAT, 0, 48)
         .def(0.01)
         .range(0, 1e9)
         .map(3)
         .spinner(EDITTYPE_FLOAT, 137, 138, SPIN_AUTOSCALE),
     Param(73, "prepass_mode", TYPE_INT, 0, 49)
         .def(0)
         .range(0, 2)
         .map(3)
         .comboBox(139, {51, 52, 53}),
     Param(74, "prepass_fileName", TYPE_FILENAME, 0, 50)
         .map(3)
         .editBox(1002)
         .fileDialog(IDS_FILE_CAPTION, IDS_FILE_TYPES)
         .assetType(7),
     Param(30, "", TYPE_INT, 0, 0).def(128).range(1, 1000),
     Param(24, "", TYPE_WORLD, 0, 0).def(0).range(0, 1e6),
     Param(25, "", TYPE_WORLD, 0, 0).def(10).range(0, 1e9),
     Param(11, "", TYPE_FLOAT, 0, 0).def(1).range(1e-6, 1e6),
     Param(17, "", TYPE_FLOAT, 0, 0).def(1).range(1e-6, 1e6),
     Param(7, "", TYPE_FLOAT, 0, 0).def(0).range(-1e9, 1e9),
     Param(6, "", TYPE_FLOAT, 0, 0).def(1).range(0, 1e9),
     Param(21, "", TYPE_INT, 0, 0).def(0).range(0, 2),
     Param(12, "", TYPE_FLOAT, 0, 0).def(1.84).range(0, 1e9),
     Param(13, "", TYPE_FLOAT, 0, 0).def(1.04).range(0, 1e9),
     Param(14, "", TYPE_FLOAT, 0, 0).def(0.35).range(0, 1e9),
     Param(15, "", TYPE_WORLD, 0, 0).def(10).range(0, 1e9),
     Param(3, "texmap_bump", TYPE_TEXMAP, 0, 0).map(4).subTex(0).texmapButton(140),
     Param(4, "texmap_bump_on", TYPE_BOOL, 0, 0).def(1).map(4).checkBox(141),
     Param(5, "texmap_bump_multiplier", TYPE_FLOAT, P_ANIMATABLE, 0)
         .def(30)
         .range(0, 100)
         .map(4)
         .spinner(EDITTYPE_FLOAT, 142, 143, 1.0f),
     Param(58, "texmap_overall_color", TYPE_TEXMAP, 0, 0).map(4).subTex(9).texmapButton(144),
     Param(59, "texmap_overall_color_on", TYPE_BOOL, 0, 0).def(1).map(4).checkBox(145),
     Param(60, "texmap_overall_color_multiplier", TYPE_FLOAT, P_ANIMATABLE, 0)
         .def(100)
         .range(0, 100)
         .map(4)
         .spinner(EDITTYPE_FLOAT, 146, 147, 1.0f),
     Param(27, "texmap_diffuse_color", TYPE_TEXMAP, 0, 0).map(4).subTex(4).texmapButton(148),
     Param(28, "texmap_diffuse_color_on", TYPE_BOOL, 0, 0).def(1).map(4).checkBox(149),
     Param(29, "texmap_diffuse_color_multiplier", TYPE_FLOAT, P_ANIMATABLE, 0)
         .def(100)
         .range(0, 100)
         .map(4)
         .spinner(EDITTYPE_FLOAT, 150, 151, 1.0f),
     Param(37, "texmap_diffuse_amount", TYPE_TEXMAP, 0, 0).map(4).subTex(5).texmapButton(152),
     Param(38, "texmap_diffuse_amount_on", TYPE_BOOL, 0, 0).def(1).map(4).checkBox(153),
     Param(39, "texmap_diffuse_amount_multiplier", TYPE_FLOAT, P_ANIMATABLE, 0)
         .def(100)
         .range(0, 100)
         .map(4)
         .spinner(EDITTYPE_FLOAT, 154, 155, 1.0f),
     Param(41, "texmap_specular_color", TYPE_TEXMAP, 0, 0).map(4).subTex(6).texmapButton(156),
     Param(42, "texmap_specular_color_on", TYPE_BOOL, 0, 0).def(1).map(4).checkBox(157),
     Param(43, "texmap_specular_color_multiplier", TYPE_FLOAT, P_ANIMATABLE, 0)
         .def(100)
         .range(0, 100)
         .map(4)
         .spinner(EDITTYPE_FLOAT, 158, 159, 1.0f),
     Param(45, "texmap_specular_amount", TYPE_TEXMAP, 0, 0).map(4).subTex(7).texmapButton(160),
     Param(46, "texmap_specular_amount_on", TYPE_BOOL, 0, 0).def(1).map(4).checkBox(161),
     Param(47, "texmap_specular_amount_multiplier", TYPE_FLOAT, P_ANIMATABLE, 0)
         .def(100)
         .range(0, 100)
         .map(4)
         .spinner(EDITTYPE_FLOAT, 162, 163, 1.0f),
     Param(52, "texmap_specular_glossiness", TYPE_TEXMAP, 0, 0).map(4).subTex(8).texmapButton(164),
     Param(53, "texmap_specular_glossiness_on", TYPE_BOOL, 0, 0).def(1).map(4).checkBox(165),
     Param(54, "texmap_specular_glossiness_multiplier", TYPE_FLOAT, P_ANIMATABLE, 0)
         .def(100)
         .range(0, 100)
         .map(4)
         .spinner(EDITTYPE_FLOAT, 166, 167, 1.0f),
     Param(8, "texmap_sss_color", TYPE_TEXMAP, 0, 0).map(4).subTex(1).texmapButton(168),
     Param(9, "texmap_sss_color_on", TYPE_BOOL, 0, 0).def(1).map(4).checkBox(169),
     Param(10, "texmap_sss_color_multiplier", TYPE_FLOAT, P_ANIMATABLE, 0)
         .def(100)
         .range(0, 100)
         .map(4)
         .spinner(EDITTYPE_FLOAT, 170, 171, 1.0f),
     Param(18, "texmap_scatter_color", TYPE_TEXMAP, 0, 0).map(4).subTex(2).texmapButton(172),
     Param(19, "texmap_scatter_color_on", TYPE_BOOL, 0, 0).def(1).map(4).checkBox(173),
     Param(20, "texmap_scatter_color_multiplier", TYPE_FLOAT, P_ANIMATABLE, 0)
         .def(100)
         .range(0, 100)
         .map(4)
         .spinner(EDITTYPE_FLOAT, 174, 175, 1.0f),
     Param(48, "texmap_scatter_radius", TYPE_TEXMAP, 0, 0).map(4).subTex(3).texmapButton(176),
     Param(49, "texmap_scatter_radius_on", TYPE_BOOL, 0, 0).def(1).map(4).checkBox(177),
     Param(50, "texmap_scatter_radius_multiplier", TYPE_FLOAT, P_ANIMATABLE, 0)
         .def(100)
         .range(0, 100)
         .map(4)
         .spinner(EDITTYPE_FLOAT, 178, 179, 1.0f),
     Param(69, "texmap_displacement", TYPE_TEXMAP, 0, 0).map(4).subTex(10).texmapButton(180),
     Param(70, "texmap_displacement_on", TYPE_BOOL, 0, 0).def(1).map(4).checkBox(181),
     Param(71, "texmap_displacement_multiplier", TYPE_FLOAT, P_ANIMATABLE, 0)
         .def(100)
         .range(0, 100)
         .map(4)
         .spinner(EDITTYPE_FLOAT, 182, 183, 1.0f)});

}  // namespace

// Hands out the address of the one static block, so callers share it and must not delete it. The
// object is built during static initialisation, when it also calls GetFastSSS2Desc; an initialiser
// in another source file may run earlier and must not read the block through this pointer. List
// entries in the block are string ids, and the value stored is the position in the list: preset 11
// is the twelfth entry, string 21, because string 20 belongs to the single scatter list.
ParamBlockDesc2* fastSSS2BlockDesc() {
    return &fastSSS2Params;
}

}  // namespace LumoUtils
