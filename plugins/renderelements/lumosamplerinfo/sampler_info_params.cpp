// Both blocks of the library take their rollout control ids from one counter: the texture's
// first (100 to 110), then the element's (111 to 122). The host stand-in has no list control,
// so each list shows as a one-button radio group on its id.
#include "sampler_info_params.h"

#include <control_ids.h>
#include <host/iparamm2.h>

#include "lumo_render_element.h"
#include "sampler_info_element.h"
#include "sampler_info_tex.h"

namespace LumoUtils {

namespace {

// constinit makes the counter ready before any dynamic initializer runs. The globals below draw
// from it in the order they are defined, so moving one of them renumbers the controls.
constinit ControlIdCounter controlIds;

// The parameters after the element's common ones, identical in both blocks but for the range
// of "type" (the element has the bump-normal type too).
struct SamplerInfoIds {
    // Each member holds the first id its parameter owns; parameters with a spinner own the
    // following id too.
    int type, pointMultiplier, refractIOR, uvwChannel, uvwMode, coordSystem, relativeNode, output;
};

// The order of the calls fixes the numbering. Starting at 100, type gets 100, pointMultiplier 101
// and 102, refractIOR 103 and 104, uvwChannel 105 and 106, and the four single ids run from 107 to
// 110.
SamplerInfoIds takeIds() {
    SamplerInfoIds ids{};
    ids.type = controlIds.take(1);
    ids.pointMultiplier = controlIds.take(2);
    ids.refractIOR = controlIds.take(2);
    ids.uvwChannel = controlIds.take(2);
    ids.uvwMode = controlIds.take(1);
    ids.coordSystem = controlIds.take(1);
    ids.relativeNode = controlIds.take(1);
    ids.output = controlIds.take(1);
    return ids;
}

// Must stay above texBlock, which reads these ids while it is being constructed.
const SamplerInfoIds texIds = takeIds();

// P_AUTO_UI is set here but not on the element's block, whose rollout is opened by
// CreateParamDialog. The type range stops at 4, which keeps the bump-normal type out of the
// texture.
ParamBlockDesc2 texBlock(
    0, "LumoSamplerInfoTex parameters", 0, GetSamplerInfoTexDesc(), P_AUTO_CONSTRUCT | P_AUTO_UI, 0,
    {Param(kSamplerType, "type", TYPE_INT, 0, 0).def(0).range(0, 4).radio({texIds.type}),
     Param(kSamplerPointMultiplier, "point_multiplier", TYPE_FLOAT, 0, 0)
         .def(1.0)
         .range(0, 1e9)
         .spinner(EDITTYPE_FLOAT, texIds.pointMultiplier, texIds.pointMultiplier + 1,
                  SPIN_AUTOSCALE),
     Param(kSamplerRefractIOR, "refract_ior", TYPE_FLOAT, 0, 0)
         .def(1.6)
         .range(0.0001, 100)
         .spinner(EDITTYPE_FLOAT, texIds.refractIOR, texIds.refractIOR + 1, 0.1f),
     Param(kSamplerUVWChannel, "uvw_channel", TYPE_INT, 0, 0)
         .def(1)
         .range(0, 99)
         .spinner(EDITTYPE_INT, texIds.uvwChannel, texIds.uvwChannel + 1, 1.0f),
     Param(kSamplerUVWMode, "uvw_mode", TYPE_INT, 0, 0).def(0).range(0, 2).radio({texIds.uvwMode}),
     Param(kSamplerCoordSystem, "coord_system", TYPE_INT, 0, 0)
         .def(0)
         .range(0, 3)
         .radio({texIds.coordSystem}),
     Param(kSamplerRelativeNode, "relative_node", TYPE_INODE, 0, 0)
         .pickNodeButton(texIds.relativeNode),
     Param(kSamplerOutput, "output", TYPE_INT, 0, 0).def(0).range(0, 1).radio({texIds.output})});

ClassDesc2* const elementDesc = GetSamplerInfoElementDesc();
// Taken before the element's other ids, so the check box gets 111 and the shared parameters start
// at 112.
const int elementVFB = controlIds.take(1);
const SamplerInfoIds elIds = takeIds();

// The common parameters come first, under the ids the base class reads them by. Of these only
// lumoVFB has a control in the rollout; the others are reached through the block or the base's
// accessors. The type range goes to 5 to admit the bump-normal type.
ParamBlockDesc2 elementBlock(
    0, "LumoSamplerInfo parameters", 0, elementDesc, P_AUTO_CONSTRUCT, 0,
    {Param(kEnabled, "enabled", TYPE_BOOL, 0, 0).def(1),
     Param(kFilterOn, "filterOn", TYPE_BOOL, 0, 0).def(1),
     Param(kAtmosphereOn, "atmosphereOn", TYPE_BOOL, 0, 0).def(1),
     Param(kShadowOn, "shadowOn", TYPE_BOOL, 0, 0).def(1),
     Param(kElementName, "elementName", TYPE_STRING, 0, 0).defText(""),
     Param(kLumoVFB, "lumoVFB", TYPE_BOOL, 0, 0).def(1).checkBox(elementVFB),
     Param(kSamplerType, "type", TYPE_INT, 0, 0).def(0).range(0, 5).radio({elIds.type}),
     Param(kSamplerPointMultiplier, "point_multiplier", TYPE_FLOAT, 0, 0)
         .def(1.0)
         .range(0, 1e9)
         .spinner(EDITTYPE_FLOAT, elIds.pointMultiplier, elIds.pointMultiplier + 1, SPIN_AUTOSCALE),
     Param(kSamplerRefractIOR, "refract_ior", TYPE_FLOAT, 0, 0)
         .def(1.6)
         .range(0.0001, 100)
         .spinner(EDITTYPE_FLOAT, elIds.refractIOR, elIds.refractIOR + 1, 0.1f),
     Param(kSamplerUVWChannel, "uvw_channel", TYPE_INT, 0, 0)
         .def(1)
         .range(0, 99)
         .spinner(EDITTYPE_INT, elIds.uvwChannel, elIds.uvwChannel + 1, 1.0f),
     Param(kSamplerUVWMode, "uvw_mode", TYPE_INT, 0, 0).def(0).range(0, 2).radio({elIds.uvwMode}),
     Param(kSamplerCoordSystem, "coord_system", TYPE_INT, 0, 0)
         .def(0)
         .range(0, 3)
         .radio({elIds.coordSystem}),
     Param(kSamplerRelativeNode, "relative_node", TYPE_INODE, 0, 0)
         .pickNodeButton(elIds.relativeNode),
     Param(kSamplerOutput, "output", TYPE_INT, 0, 0).def(0).range(0, 1).radio({elIds.output})});

}  // namespace

// The block is a global with a run-time initializer, so another file's static initializer must not
// rely on it being constructed yet.
ParamBlockDesc2& samplerInfoTexBlock() {
    return texBlock;
}

ParamBlockDesc2& samplerInfoElementBlock() {
    return elementBlock;
}

// Reads every value at time 0, so keys at later times are not followed. The block must not be
// null. The relative node is not read here; the element resolves it itself into relativeInverse at
// the frame's time.
void readSamplerInfoSettings(IParamBlock2* block, SamplerInfoSettings& s) {
    s.type = block->GetInt(kSamplerType, 0);
    s.coord_system = block->GetInt(kSamplerCoordSystem, 0);
    s.refract_ior = block->GetFloat(kSamplerRefractIOR, 0);
    s.output = block->GetInt(kSamplerOutput, 0);
    s.point_multiplier = block->GetFloat(kSamplerPointMultiplier, 0);
    s.uvw_channel = block->GetInt(kSamplerUVWChannel, 0);
    s.uvw_mode = block->GetInt(kSamplerUVWMode, 0);
}

void applySamplerInfoEnabling(IParamMap2* map, IParamBlock2* block, TimeValue t) {
    // A null map is the normal case when no rollout is open, so callers may pass GetMap()
    // unchecked.
    if (!map || !block)
        return;
    int type = block->GetInt(kSamplerType, t);
    int space = block->GetInt(kSamplerCoordSystem, t);
    map->Invalidate();
    map->Enable(kSamplerRefractIOR, type == kSamplerRefraction);
    // Output matters only to the direction types; getDataType likewise ignores it for point and
    // UVW.
    map->Enable(kSamplerOutput, type != kSamplerPoint && type != kSamplerUVW);
    map->Enable(kSamplerPointMultiplier, type == kSamplerPoint);
    map->Enable(kSamplerUVWChannel, type == kSamplerUVW);
    map->Enable(kSamplerUVWMode, type == kSamplerUVW);
    // Needs both conditions: the UVW type has no coordinate system, so a space left at relative
    // from an earlier choice must not keep the node button enabled.
    map->Enable(kSamplerRelativeNode, type != kSamplerUVW && space == kSpaceRelative);
    map->Enable(kSamplerCoordSystem, type != kSamplerUVW);
}

}  // namespace LumoUtils
