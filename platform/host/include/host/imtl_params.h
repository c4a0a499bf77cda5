// The material editor's side of a map's or material's rollouts: the editor's time and the
// rollup pages it shows for the map or material in its active slot.
#pragma once

#include <vector>

#include "host/rollup_panel.h"

class IMtlParams : public RollupPanel {};
