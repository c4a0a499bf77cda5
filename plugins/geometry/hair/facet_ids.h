// Interface ids of the shading facets; fixed values the renderer asks for.
#pragma once

#include "lumocore/shade_facets.h"  // the facets textures ask for

namespace LumoUtils {

inline constexpr int kDefaultLumoShadeInstanceID = static_cast<int>(0xffff0001u);
inline constexpr int kDefaultLumoSurfacePropertiesID = static_cast<int>(0xffff0003u);
inline constexpr int kLumoMayaHairDataID = 2010021101;
inline constexpr const char* kLumoMayaHairDataName = "EXT_MAYA_HAIR_DATA";

}  // namespace LumoUtils
