// String ids of the IES light's table.
#pragma once

constexpr int IDS_LIBDESCRIPTION = 1;
constexpr int IDS_COLOR_MODE_COLOR = 9;
constexpr int IDS_COLOR_MODE_TEMPERATURE = 10;
constexpr int IDS_IES_FILE_TYPES = 11;
constexpr int IDS_SHAPE_USE_NO = 12;  // 12-14: use_light_shape
constexpr int IDS_SHAPE_FIRST = 15;   // 15-25: the shapes
