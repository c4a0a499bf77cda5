// The softbox's one parameter block. Its controls sit in the deliverable's own dialogs, so
// their ids are the dialogs' and not a generated sequence.
#include "resource.h"
#include "softbox.h"

namespace {

// Float spinners, swatches, the radio pair and the noise level count carry this flag, so they can
// be keyed over time; check boxes and the texture slot pass 0.
constexpr int A = P_ANIMATABLE;
// For the gradient tables, whose knot count can change after the block is built.
constexpr int TABLE = P_ANIMATABLE | P_VARIABLE_SIZE;
// Step of the float spinners; the one integer spinner, the noise levels, passes 1.0f instead.
constexpr float kScale = 0.01f;
// Each parameter's .map() value has to equal the last field of the rollout whose dialog holds its
// control.
constexpr MapID kBaseMap = 0, kSpotsMap = 1, kGradientsMap = 2;

// Takes the edit field's id only and assumes that the spinner beside it has the next one: 1009 for
// the tint strength binds edit 1009 and spinner 1010. Where a dialog breaks that pairing, the
// parameter has to be built from Param directly, as the frame tint strength is with 1051 and 1043.
ParamDef floatSpinner(ParamID id, const char* name, double def, double lo, double hi, int edit) {
    return Param(id, name, TYPE_FLOAT, A, 0)
        .def(def)
        .range(lo, hi)
        .spinner(EDITTYPE_FLOAT, edit, edit + 1, kScale);
}
// Every check box starts at 0, so a new softbox has its spots, vignettes, frame and tints switched
// off and shows the plain white base colour.
ParamDef checkBox(ParamID id, const char* name, int control) {
    return Param(id, name, TYPE_BOOL, 0, 0).def(0).checkBox(control);
}
// White is the neutral default for a tint, because tints multiply. A localName of 0 means no
// string resource; only the base colour passes one.
ParamDef swatch(ParamID id, const char* name, int localName, int control) {
    return Param(id, name, TYPE_RGBA, A, localName).defPoint({1, 1, 1}).colorSwatch(control);
}
// Knot positions of one gradient. No default and no control are given here, only the starting
// number of knots.
ParamDef positions(ParamID id, const char* name, int count) {
    return Param(id, name, TYPE_FLOAT, TABLE, 0).table(count);
}
// Colours of the same knots, matched to the positions by index, so both tables of a gradient
// should start with the same count.
ParamDef colours(ParamID id, const char* name, int count) {
    return Param(id, name, TYPE_POINT3, TABLE, 0).table(count);
}

// Control ids are unique only within one dialog: 1012 is the base multiplier's spinner in the
// first and the spots' check box in the second. The map id tells such twins apart. Only the
// gradients rollout needs a procedure of its own, for its gradient windows.
const std::vector<Rollout> rollouts = {
    {IDD_BASE, IDS_BASE_PARAMETERS, 0, 0, nullptr, kBaseMap},
    {IDD_SPOTS, IDS_SPOTS, 0, 0, nullptr, kSpotsMap},
    {IDD_GRADIENTS, IDS_GRADIENTS, 0, 0, softboxDlgProc(), kGradientsMap},
};

// The control numbers below must agree with the dialog templates. The radio pair stores 0 for
// button 1016 (add) and 1 for 1017 (subtract). Inner and outer radius have separate ranges of 0 to
// 1, so the inner one may exceed the outer. Noise size stops at 0.001 because the noise
// coordinates are divided by it, and zero would have no result.
ParamBlockDesc2 softboxParams(
    0, "Softbox parameters", 0, GetSoftboxDesc(), P_AUTO_CONSTRUCT | P_AUTO_UI | P_MULTIMAP, 0,
    rollouts,
    {swatch(sb_baseColor, "baseColor", IDS_BASE_COLOR, 1005).map(kBaseMap),
     Param(sb_baseTex, "baseTex", TYPE_TEXMAP, 0, 0).subTex(0).texmapButton(1000).map(kBaseMap),
     checkBox(sb_baseTexOn, "baseTexOn", 1004).map(kBaseMap),
     swatch(sb_baseTint, "baseTint", 0, 1006).map(kBaseMap),
     checkBox(sb_baseTintOn, "baseTintOn", 1008).map(kBaseMap),
     floatSpinner(sb_baseTintStrength, "baseTintStrength", 0.5, 0, 1, 1009).map(kBaseMap),
     floatSpinner(sb_baseMultiplier, "baseMultiplier", 1.0, -1000000, 1000000, 1011).map(kBaseMap),
     floatSpinner(sb_baseGamma, "baseGamma", 1.0, 0, 100, 1013).map(kBaseMap),
     checkBox(sb_spotsOn, "spotsOn", 1012).map(kSpotsMap),
     floatSpinner(sb_spotsMultiplier, "spotsMultiplier", 1.0, 0, 1000000, 1014).map(kSpotsMap),
     Param(sb_spotsMode, "spotsMode", TYPE_RADIOBTN_INDEX, A, 0)
         .def(0)
         .range(0, 1)
         .radio({1016, 1017})
         .map(kSpotsMap),
     floatSpinner(sb_spotsUOffset, "spotsUOffset", 0.0, -100, 100, 1024).map(kSpotsMap),
     floatSpinner(sb_spotsUTiling, "spotsUTiling", 1.0, -100000, 100000, 1018).map(kSpotsMap),
     checkBox(sb_spotsUTilingOn, "spotsUTilingOn", 1026).map(kSpotsMap),
     floatSpinner(sb_spotsVOffset, "spotsVOffset", 0.0, -100, 100, 1020).map(kSpotsMap),
     floatSpinner(sb_spotsVTiling, "spotsVTiling", 1.0, -100000, 100000, 1022).map(kSpotsMap),
     checkBox(sb_spotsVTilingOn, "spotsVTilingOn", 1027).map(kSpotsMap),
     floatSpinner(sb_spotsOuterRadius, "spotsOuterRadius", 0.5, 0, 1, 1032).map(kSpotsMap),
     floatSpinner(sb_spotsInnerRadius, "spotsInnerRadius", 0.4, 0, 1, 1034).map(kSpotsMap),
     floatSpinner(sb_spotsExponents, "spotsExponents", 1.0, 0, 20, 1036).map(kSpotsMap),
     swatch(sb_spotsTint, "spotsTint", 0, 1028).map(kSpotsMap),
     checkBox(sb_spotsTintOn, "spotsTintOn", 1031).map(kSpotsMap),
     floatSpinner(sb_spotsTintStrength, "spotsTintStrength", 0.5, 0, 1, 1029).map(kSpotsMap),
     checkBox(sb_vertGradOn, "vertGradOn", 1034).map(kGradientsMap),
     checkBox(sb_vertGradFlip, "vertGradFlip", 1040).map(kGradientsMap),
     positions(sb_vertGradPos, "vertGradPos", 2).map(kGradientsMap),
     colours(sb_vertGradCol, "vertGradCol", 2).map(kGradientsMap),
     checkBox(sb_horizGradOn, "horizGradOn", 1035).map(kGradientsMap),
     checkBox(sb_horizGradFlip, "horizGradFlip", 1041).map(kGradientsMap),
     positions(sb_horizGradPos, "horizGradPos", 2).map(kGradientsMap),
     colours(sb_horizGradCol, "horizGradCol", 2).map(kGradientsMap),
     checkBox(sb_radGradOn, "radGradOn", 1036).map(kGradientsMap),
     checkBox(sb_radGradFlip, "radGradFlip", 1042).map(kGradientsMap),
     positions(sb_radGradPos, "radGradPos", 2).map(kGradientsMap),
     colours(sb_radGradCol, "radGradCol", 2).map(kGradientsMap),
     checkBox(sb_frameGradOn, "frameGradOn", 1046).map(kGradientsMap),
     checkBox(sb_frameGradFlip, "frameGradFlip", 1047).map(kGradientsMap),
     positions(sb_frameGradPos, "frameGradPos", 3).map(kGradientsMap),
     colours(sb_frameGradCol, "frameGradCol", 3).map(kGradientsMap),
     swatch(sb_frameTint, "frameTint", 0, 1050).map(kGradientsMap),
     checkBox(sb_frameTintOn, "frameTintOn", 1044).map(kGradientsMap),
     Param(sb_frameTintStrength, "frameTintStrength", TYPE_FLOAT, A, 0)
         .def(0.5)
         .range(0, 1)
         .spinner(EDITTYPE_FLOAT, 1051, 1043, kScale)
         .map(kGradientsMap),
     Param(sb_frameNoiseAmount, "frameNoiseAmount", TYPE_FLOAT, A, 0)
         .def(0.0)
         .range(0, 1)
         .spinner(EDITTYPE_FLOAT, 1052, 1048, kScale)
         .map(kGradientsMap),
     Param(sb_frameNoiseSize, "frameNoiseSize", TYPE_FLOAT, A, 0)
         .def(1.0)
         .range(0.001, 1000000)
         .spinner(EDITTYPE_FLOAT, 1053, 1049, kScale)
         .map(kGradientsMap),
     floatSpinner(sb_frameNoisePhase, "frameNoisePhase", 0.0, -1000, 1000, 1054).map(kGradientsMap),
     checkBox(sb_frameNoiseFractal, "frameNoiseFractal", 1056).map(kGradientsMap),
     Param(sb_frameNoiseLevels, "frameNoiseLevels", TYPE_INT, A, 0)
         .def(3)
         .range(1, 10)
         .spinner(EDITTYPE_INT, 1057, 1058, 1.0f)
         .map(kGradientsMap)});

}  // namespace
