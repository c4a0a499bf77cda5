// Resource ids of the infinite plane deliverable.
#pragma once

#define IDS_LIBDESCRIPTION 1
#define IDS_PARAMETERS 2
#define IDS_ICONTEXT 3

#define IDD_PLANE_PARAMS 101
#define IDC_ICONTEXT_CHECK 1000
