// The facet list of shading objects lives with the renderer core, whose own services are facets
// too; the hair code keeps its include.
#pragma once

#include "lumocore/plugin_base.h"
