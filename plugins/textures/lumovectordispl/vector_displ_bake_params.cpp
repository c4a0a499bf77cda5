// The bake material's parameter block. Its controls take the first ids of this file's counter.
#include <control_ids.h>

#include "vector_displ_bake.h"

namespace {

// Constant initialisation makes the counter ready before the take() calls below run.
constinit LumoUtils::ControlIdCounter controlIds;
// The order of these calls decides the ids: the button gets 100, the channel pair 101 and 102, and
// so on. Reordering them renumbers the controls.
const int kTargetButton = controlIds.take(1);
// Two ids per spinner: the parameter uses the returned one and the next.
const int kChannelSpinner = controlIds.take(2);
const int kAmountSpinner = controlIds.take(2);
const int kShiftSpinner = controlIds.take(2);

// Must stay below the ids, since initialisers in one file run top to bottom.
ParamBlockDesc2 bakeParams(
    0, "LumoVectorDisplBake Parameters", 0, GetVectorDisplBakeDesc(), P_AUTO_CONSTRUCT | P_AUTO_UI,
    0,
    {Param(bake_target, "target_geometry", TYPE_INODE, 0, 0).pickNodeButton(kTargetButton),
     Param(bake_map_channel, "map_channel", TYPE_INT, 0, 0)
         .def(1)
         .range(0, 100)
         .spinner(EDITTYPE_INT, kChannelSpinner, kChannelSpinner + 1, 1.0f),
     Param(bake_amount, "displacement_amount", TYPE_WORLD, 0, 0)
         .def(1.0)
         .range(-1e6, 1e6)
         .spinner(EDITTYPE_UNIVERSE, kAmountSpinner, kAmountSpinner + 1, 1.0f),
     Param(bake_shift, "displacement_shift", TYPE_WORLD, 0, 0)
         .def(-0.5)
         .range(-1e6, 1e6)
         .spinner(EDITTYPE_UNIVERSE, kShiftSpinner, kShiftSpinner + 1, 1.0f)});

}  // namespace
