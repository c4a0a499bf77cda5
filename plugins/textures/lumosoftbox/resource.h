// Resource ids of the softbox deliverable.
#pragma once

// Strings.
#define IDS_BASE_PARAMETERS 1
#define IDS_GRADIENTS 2
#define IDS_BASE_COLOR 3
#define IDS_SPOTS 5

// Dialogs: the three rollouts of the block.
#define IDD_BASE 101
#define IDD_GRADIENTS 105
#define IDD_SPOTS 106

// Bitmaps: the banner of the base rollout and the material browser's icons.
#define IDB_BANNER 26
#define IDB_BROWSER_IMAGE 102
#define IDB_BROWSER_MASK 103

// Gradient windows of the gradients rollout.
#define IDC_VERT_GRADIENT 1011
#define IDC_HORIZ_GRADIENT 1032
#define IDC_RAD_GRADIENT 1033
#define IDC_FRAME_GRADIENT 1045
