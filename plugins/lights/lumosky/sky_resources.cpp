// The library's resource table: its strings. The material browser's bitmaps (1005, 1006) are
// not among them, so the browser shows its own icon.
#include <iterator>

#include <windows.h>

#include "sky_resources.h"

namespace {

const win::StringResource strings[] = {
    {ids_sky_title, "LumoSky parameters"},
    {ids_sun_light, "sun light"},
    {ids_sun_turbidity, "sun turbidity"},
    {ids_specify_sun_node, "specify sun node"},
    {ids_sun_ozone, "sun ozone"},
    {ids_sun_water, "sun water"},
    {ids_legacy_model, "legacy model"},
    {ids_cie_clear, "CIE Clear"},
    {ids_preetham, "Preetham et al."},
    {ids_cie_overcast, "CIE Overcast"},
    {ids_affect_specular, "affect_specular"},
    {ids_library_description, "Lumo physical sky"},
};

const win::ResourceTable resources = {strings, int(std::size(strings)), nullptr, 0};

}  // namespace

LUMO_RESOURCE_TABLE(resources)
