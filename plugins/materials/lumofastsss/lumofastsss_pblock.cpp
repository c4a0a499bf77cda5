// The block "SkeletonTexmap parameters" in one generated rollout. Its control ids come from the
// library's counter, 100 on, in parameter order (a spinner takes two); the parameters after
// the colours have no control and are set by scripts or kept at their defaults.
#include <control_ids.h>

#include "lumofastsss_mtl.h"

namespace LumoUtils {

namespace {

// Three statics build on each other here in the order they are declared: the counter hands out
// control ids, takeIds spends them into ids, and the block descriptor wires them to its controls.
// The counter is constinit, so it is ready before any initialiser runs code. The descriptor is
// what the rest of the material sees, through fastSSSBlockDesc.
constinit ControlIdCounter controlIds;

// Each field holds the first id of its parameter's controls. Where two ids were taken, the second
// has no field and is written as the field plus 1 in the descriptor.
struct FastSSSIds {
    int prepassRate, interpolation, roughness, shallowRadius, shallowColor, deepRadius, deepColor,
        backscatterDepth, backRadius, backColor, shallowMap, shallowOn, shallowMult, deepMap,
        deepOn, deepMult, backMap, backOn, backMult;
};

// Each take returns the first id of the run it reserves, so the order and sizes of these calls fix
// all the ids: 100 for the prepass rate, 102 for the interpolation samples, up to 127 and 128 for
// the back multiplier. Inserting, dropping or resizing a call shifts every id after it.
FastSSSIds takeIds() {
    FastSSSIds i{};
    i.prepassRate = controlIds.take(2);
    i.interpolation = controlIds.take(2);
    i.roughness = controlIds.take(2);
    i.shallowRadius = controlIds.take(2);
    // A colour swatch is a single control: it takes 108 alone, and the deep radius goes on at 109.
    i.shallowColor = controlIds.take(1);
    i.deepRadius = controlIds.take(2);
    i.deepColor = controlIds.take(1);
    i.backscatterDepth = controlIds.take(2);
    i.backRadius = controlIds.take(2);
    i.backColor = controlIds.take(1);
    // Ids 117 to 128 serve three texture slots, four each: map button, check box and two for the
    // multiplier. The bump slot takes none.
    i.shallowMap = controlIds.take(1);
    i.shallowOn = controlIds.take(1);
    i.shallowMult = controlIds.take(2);
    i.deepMap = controlIds.take(1);
    i.deepOn = controlIds.take(1);
    i.deepMult = controlIds.take(2);
    i.backMap = controlIds.take(1);
    i.backOn = controlIds.take(1);
    i.backMult = controlIds.take(2);
    return i;
}

// Has to stay above fastSSSParams: statics of one file are initialised from top to bottom, and the
// descriptor reads these ids while it is being constructed.
const FastSSSIds ids = takeIds();

// The call to GetFastSSSDesc() runs during static initialisation, so that function must work
// before main starts. Texture multipliers are percentages, 0 to 100, which Update turns into
// fractions: the bump default of 30 is cached as 0.3. Each subTex call ties a texmap parameter to
// its slot index, the same index SetSubTexmap takes. World-unit parameters use the universe
// spinner type.
ParamBlockDesc2 fastSSSParams(
    0, "SkeletonTexmap parameters", 0, GetFastSSSDesc(), P_AUTO_CONSTRUCT | P_AUTO_UI, 0,
    {Param(fsss_prepass_rate, "prepass_rate", TYPE_INT, 0, 0)
         .def(-1)
         .range(-100, 100)
         .spinner(EDITTYPE_INT, ids.prepassRate, ids.prepassRate + 1, 1.0f),
     Param(fsss_interpolation_samples, "interpolation_samples", TYPE_INT, 0, 0)
         .def(128)
         .range(1, 1000)
         .spinner(EDITTYPE_INT, ids.interpolation, ids.interpolation + 1, 1.0f),
     Param(fsss_diffuse_roughness, "diffuse_roughness", TYPE_FLOAT, 0, 0)
         .def(0.25)
         .range(0, 0.999)
         .spinner(EDITTYPE_FLOAT, ids.roughness, ids.roughness + 1, 0.1f),
     Param(fsss_shallow_radius, "shallow_radius", TYPE_WORLD, P_ANIMATABLE, 0)
         .def(5)
         .range(0, 1e9)
         .spinner(EDITTYPE_UNIVERSE, ids.shallowRadius, ids.shallowRadius + 1, 0.1f),
     Param(fsss_shallow_color, "shallow_color", TYPE_RGBA, 0, 0)
         .defPoint(Point3(0.616f, 0.584f, 0.357f))
         .colorSwatch(ids.shallowColor),
     Param(fsss_deep_radius, "deep_radius", TYPE_WORLD, P_ANIMATABLE, 0)
         .def(10)
         .range(0, 1e9)
         .spinner(EDITTYPE_UNIVERSE, ids.deepRadius, ids.deepRadius + 1, 0.1f),
     Param(fsss_deep_color, "deep_color", TYPE_RGBA, 0, 0)
         .defPoint(Point3(0.8f, 0, 0))
         .colorSwatch(ids.deepColor),
     Param(fsss_backscatter_depth, "backscatter_depth", TYPE_WORLD, 0, 0)
         .def(0)
         .range(0, 1e6)
         .spinner(EDITTYPE_UNIVERSE, ids.backscatterDepth, ids.backscatterDepth + 1, 1.0f),
     Param(fsss_back_radius, "back_radius", TYPE_WORLD, P_ANIMATABLE, 0)
         .def(10)
         .range(0, 1e9)
         .spinner(EDITTYPE_UNIVERSE, ids.backRadius, ids.backRadius + 1, 0.1f),
     Param(fsss_back_color, "back_color", TYPE_RGBA, 0, 0)
         .defPoint(Point3(1, 0, 0))
         .colorSwatch(ids.backColor),
     Param(fsss_color_multiplier, "color_multiplier", TYPE_FLOAT, 0, 0).def(1).range(1e-6, 1e6),
     Param(fsss_deep_filter_multiplier, "deep_filter_multiplier", TYPE_FLOAT, 0, 0)
         .def(1)
         .range(1e-6, 1e6),
     Param(fsss_subdivs, "subdivs", TYPE_INT, P_ANIMATABLE, 0).def(8).range(1, 1000000),
     Param(fsss_bias, "bias", TYPE_FLOAT, P_ANIMATABLE, 0).def(0).range(-1e9, 1e9),
     Param(fsss_trace_depth, "trace_depth", TYPE_FLOAT, P_ANIMATABLE, 0).def(1).range(0, 1e9),
     Param(fsss_shallow_texmap, "shallow_texmap", TYPE_TEXMAP, 0, 0)
         .subTex(kFastSSSShallow)
         .texmapButton(ids.shallowMap),
     Param(fsss_shallow_texmap_on, "shallow_texmap_on", TYPE_BOOL, 0, 0)
         .def(1)
         .checkBox(ids.shallowOn),
     Param(fsss_shallow_texmap_multiplier, "shallow_texmap_multiplier", TYPE_FLOAT, P_ANIMATABLE, 0)
         .def(100)
         .range(0, 100)
         .spinner(EDITTYPE_FLOAT, ids.shallowMult, ids.shallowMult + 1, 1.0f),
     Param(fsss_deep_texmap, "deep_texmap", TYPE_TEXMAP, 0, 0)
         .subTex(kFastSSSDeep)
         .texmapButton(ids.deepMap),
     Param(fsss_deep_texmap_on, "deep_texmap_on", TYPE_BOOL, 0, 0).def(1).checkBox(ids.deepOn),
     Param(fsss_deep_texmap_multiplier, "deep_texmap_multiplier", TYPE_FLOAT, P_ANIMATABLE, 0)
         .def(100)
         .range(0, 100)
         .spinner(EDITTYPE_FLOAT, ids.deepMult, ids.deepMult + 1, 1.0f),
     Param(fsss_back_texmap, "back_texmap", TYPE_TEXMAP, 0, 0)
         .subTex(kFastSSSBack)
         .texmapButton(ids.backMap),
     Param(fsss_back_texmap_on, "back_texmap_on", TYPE_BOOL, 0, 0).def(1).checkBox(ids.backOn),
     Param(fsss_back_texmap_multiplier, "back_texmap_multiplier", TYPE_FLOAT, P_ANIMATABLE, 0)
         .def(100)
         .range(0, 100)
         .spinner(EDITTYPE_FLOAT, ids.backMult, ids.backMult + 1, 1.0f),
     Param(fsss_bump, "bump", TYPE_TEXMAP, 0, 0).subTex(kFastSSSBump),
     Param(fsss_bump_on, "bump_on", TYPE_BOOL, 0, 0).def(1),
     Param(fsss_bump_multiplier, "bump_multiplier", TYPE_FLOAT, P_ANIMATABLE, 0)
         .def(30)
         .range(0, 100),
     Param(fsss_algorithm, "algorithm", TYPE_INT, 0, 0).def(1).range(0, 1)});

}  // namespace

// Hands out the address of a static, so callers must not delete it. Its contents are there only
// once this file's initialisers have run.
ParamBlockDesc2* fastSSSBlockDesc() {
    return &fastSSSParams;
}

}  // namespace LumoUtils
