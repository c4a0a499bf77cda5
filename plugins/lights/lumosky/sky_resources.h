// Resource ids of the sky-and-sun library: its strings and the material browser's bitmaps.
#pragma once

enum SkyResource {
    ids_sky_title = 1,
    ids_sun_light = 2,
    ids_sun_turbidity = 3,
    ids_specify_sun_node = 5,
    ids_sun_ozone = 6,
    ids_sun_water = 7,
    ids_legacy_model = 8,
    ids_cie_clear = 9,
    ids_preetham = 10,
    ids_cie_overcast = 11,
    ids_affect_specular = 12,
    ids_library_description = 1000,
    ids_browser_image = 1005,
    ids_browser_mask = 1006,
};
