// The sun light's class and the ids of its parameter block, which the sky also reads when it
// follows a sun of the scene.
#pragma once

#include <host.h>

constexpr Class_ID LUMOSUN_CLASS_ID(0x732c0383, 0x7d993776);

enum SunParam : ParamID {
    sun_enabled = 0,
    sun_turbidity = 1,
    sun_intensity_multiplier = 2,
    sun_size_multiplier = 3,
    sun_shadow_subdivs = 4,
    sun_ozone = 5,
    sun_shadow_bias = 6,
    sun_photon_emit_radius = 7,
    sun_water_vapour = 8,
    sun_invisible = 9,
    sun_converted = 10,  // set once by the conversion of scenes older than the version chunk
    sun_lighting_units = 11,
    sun_sky_model = 12,
    sun_indirect_horiz_illum = 13,
    sun_affect_diffuse = 14,
    sun_affect_specular = 15,
    sun_cast_atmospheric_shadows = 16,
    sun_filter_color = 17,
};
