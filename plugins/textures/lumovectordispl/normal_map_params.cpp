// The normal map's parameter block. Its controls take the first ids of this file's counter.
#include <control_ids.h>

#include "normal_map.h"

namespace {

constinit LumoUtils::ControlIdCounter controlIds;
const int kMapButton = controlIds.take(1);
const int kChannelSpinner = controlIds.take(2);

ParamBlockDesc2 normalMapParams(
    0, "LumoNormalMap Parameters", 0, GetLumoNormalMapDesc(), P_AUTO_CONSTRUCT | P_AUTO_UI, 0,
    {Param(normalmap_map, "normal_map", TYPE_TEXMAP, 0, 0).subTex(0).texmapButton(kMapButton),
     Param(normalmap_channel, "map_channel", TYPE_INT, 0, 0)
         .def(1)
         .range(0, 100)
         .spinner(EDITTYPE_INT, kChannelSpinner, kChannelSpinner + 1, 1.0f)});

}  // namespace
