// The string table of the sampler-info deliverable.
#include <windows.h>

#include "resource.h"

namespace {

// Each row pairs an id from resource.h with its text, so a new string id needs a row here as well
// as its define.
const win::StringResource strings[] = {
    {IDS_LIBDESCRIPTION, "LumoSamplerInfoTex plugin"},
    {IDS_POINT, "Point"},
    {IDS_NORMAL_VECTOR, "Normal vector"},
    {IDS_WORLD, "World"},
    {IDS_OBJECT, "Object"},
    {IDS_CAMERA, "Camera"},
    {IDS_REFLECTION_VECTOR, "Reflection vector"},
    {IDS_REFRACTION_VECTOR, "Refraction vector"},
    {IDS_VECTOR_SIGNED, "Vector (signed)"},
    {IDS_COLOR_UNSIGNED, "Color (unsigned)"},
    {IDS_RELATIVE, "Relative"},
    {IDS_UVW_COORDINATES, "UVW coordinates"},
    {IDS_BUMP_NORMAL_VECTOR, "Normal vector with bump mapping"},
    {IDS_UVW_NORMAL, "Normal"},
    {IDS_UVW_CLAMP, "Clamp"},
    {IDS_UVW_TILE, "Tile"},
};

// The row count is computed from the array, so it stays right when rows are added or removed.
const win::ResourceTable resources = {strings, int(std::size(strings)), nullptr, 0};

}  // namespace

LUMO_RESOURCE_TABLE(resources)
