// Resource ids of the sampler-info deliverable: the items of its rollouts' lists.
#pragma once

#define IDS_LIBDESCRIPTION 1
#define IDS_POINT 101
#define IDS_NORMAL_VECTOR 102
#define IDS_WORLD 103
#define IDS_OBJECT 104
#define IDS_CAMERA 105
#define IDS_REFLECTION_VECTOR 106
#define IDS_REFRACTION_VECTOR 107
#define IDS_VECTOR_SIGNED 108
#define IDS_COLOR_UNSIGNED 109
#define IDS_RELATIVE 110
#define IDS_UVW_COORDINATES 111
#define IDS_BUMP_NORMAL_VECTOR 112
#define IDS_UVW_NORMAL 113
#define IDS_UVW_CLAMP 114
#define IDS_UVW_TILE 115
#define IDB_BROWSER_IMAGE 112
#define IDB_BROWSER_MASK 113
