// The softbox's one parameter block. Its controls sit in the deliverable's own dialogs, so
// their ids are the dialogs' and not a generated sequence.
#include "resource.h"
#include "softbox.h"

namespace {

constexpr int A = P_ANIMATABLE;
constexpr int TABLE = P_ANIMATABLE | P_VARIABLE_SIZE;
constexpr float kScale = 0.01f;

ParamDef floatSpinner(ParamID id, const char* name, double def, double lo, double hi, int edit) {
    return Param(id, name, TYPE_FLOAT, A, 0)
        .def(def)
        .range(lo, hi)
        .spinner(EDITTYPE_FLOAT, edit, edit + 1, kScale);
}
ParamDef checkBox(ParamID id, const char* name, int control) {
    return Param(id, name, TYPE_BOOL, 0, 0).def(0).checkBox(control);
}
ParamDef swatch(ParamID id, const char* name, int localName, int control) {
    return Param(id, name, TYPE_RGBA, A, localName).defPoint({1, 1, 1}).colorSwatch(control);
}
ParamDef positions(ParamID id, const char* name, int count) {
    return Param(id, name, TYPE_FLOAT, TABLE, 0).table(count);
}
ParamDef colours(ParamID id, const char* name, int count) {
    return Param(id, name, TYPE_POINT3, TABLE, 0).table(count);
}

ParamBlockDesc2 softboxParams(
    0, "Softbox parameters", 0, GetSoftboxDesc(), P_AUTO_CONSTRUCT | P_AUTO_UI, 0,
    {swatch(sb_baseColor, "baseColor", IDS_BASE_COLOR, 1005),
     Param(sb_baseTex, "baseTex", TYPE_TEXMAP, 0, 0).subTex(0).texmapButton(1000),
     checkBox(sb_baseTexOn, "baseTexOn", 1004),
     swatch(sb_baseTint, "baseTint", 0, 1006),
     checkBox(sb_baseTintOn, "baseTintOn", 1008),
     floatSpinner(sb_baseTintStrength, "baseTintStrength", 0.5, 0, 1, 1009),
     floatSpinner(sb_baseMultiplier, "baseMultiplier", 1.0, -1000000, 1000000, 1011),
     floatSpinner(sb_baseGamma, "baseGamma", 1.0, 0, 100, 1013),
     checkBox(sb_spotsOn, "spotsOn", 1012),
     floatSpinner(sb_spotsMultiplier, "spotsMultiplier", 1.0, 0, 1000000, 1014),
     Param(sb_spotsMode, "spotsMode", TYPE_RADIOBTN_INDEX, A, 0)
         .def(0)
         .range(0, 1)
         .radio({1016, 1017}),
     floatSpinner(sb_spotsUOffset, "spotsUOffset", 0.0, -100, 100, 1024),
     floatSpinner(sb_spotsUTiling, "spotsUTiling", 1.0, -100000, 100000, 1018),
     checkBox(sb_spotsUTilingOn, "spotsUTilingOn", 1026),
     floatSpinner(sb_spotsVOffset, "spotsVOffset", 0.0, -100, 100, 1020),
     floatSpinner(sb_spotsVTiling, "spotsVTiling", 1.0, -100000, 100000, 1022),
     checkBox(sb_spotsVTilingOn, "spotsVTilingOn", 1027),
     floatSpinner(sb_spotsOuterRadius, "spotsOuterRadius", 0.5, 0, 1, 1032),
     floatSpinner(sb_spotsInnerRadius, "spotsInnerRadius", 0.4, 0, 1, 1034),
     floatSpinner(sb_spotsExponents, "spotsExponents", 1.0, 0, 20, 1036),
     swatch(sb_spotsTint, "spotsTint", 0, 1028),
     checkBox(sb_spotsTintOn, "spotsTintOn", 1031),
     floatSpinner(sb_spotsTintStrength, "spotsTintStrength", 0.5, 0, 1, 1029),
     checkBox(sb_vertGradOn, "vertGradOn", 1034),
     checkBox(sb_vertGradFlip, "vertGradFlip", 1040),
     positions(sb_vertGradPos, "vertGradPos", 2),
     colours(sb_vertGradCol, "vertGradCol", 2),
     checkBox(sb_horizGradOn, "horizGradOn", 1035),
     checkBox(sb_horizGradFlip, "horizGradFlip", 1041),
     positions(sb_horizGradPos, "horizGradPos", 2),
     colours(sb_horizGradCol, "horizGradCol", 2),
     checkBox(sb_radGradOn, "radGradOn", 1036),
     checkBox(sb_radGradFlip, "radGradFlip", 1042),
     positions(sb_radGradPos, "radGradPos", 2),
     colours(sb_radGradCol, "radGradCol", 2),
     checkBox(sb_frameGradOn, "frameGradOn", 1046),
     checkBox(sb_frameGradFlip, "frameGradFlip", 1047),
     positions(sb_frameGradPos, "frameGradPos", 3),
     colours(sb_frameGradCol, "frameGradCol", 3),
     swatch(sb_frameTint, "frameTint", 0, 1050),
     checkBox(sb_frameTintOn, "frameTintOn", 1044),
     Param(sb_frameTintStrength, "frameTintStrength", TYPE_FLOAT, A, 0)
         .def(0.5)
         .range(0, 1)
         .spinner(EDITTYPE_FLOAT, 1051, 1043, kScale),
     Param(sb_frameNoiseAmount, "frameNoiseAmount", TYPE_FLOAT, A, 0)
         .def(0.0)
         .range(0, 1)
         .spinner(EDITTYPE_FLOAT, 1052, 1048, kScale),
     Param(sb_frameNoiseSize, "frameNoiseSize", TYPE_FLOAT, A, 0)
         .def(1.0)
         .range(0.001, 1000000)
         .spinner(EDITTYPE_FLOAT, 1053, 1049, kScale),
     floatSpinner(sb_frameNoisePhase, "frameNoisePhase", 0.0, -1000, 1000, 1054),
     checkBox(sb_frameNoiseFractal, "frameNoiseFractal", 1056),
     Param(sb_frameNoiseLevels, "frameNoiseLevels", TYPE_INT, A, 0)
         .def(3)
         .range(1, 10)
         .spinner(EDITTYPE_INT, 1057, 1058, 1.0f)});

}  // namespace
