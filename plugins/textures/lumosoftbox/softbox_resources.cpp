// The softbox deliverable's resource section: its strings and its three rollout dialogs.
#include <windows.h>

#include <iterator>

#include "resource.h"

namespace {

using win::ControlKind;
using C = win::ControlTemplate;
// Many controls of one dialog share this id, so it cannot single one out. A control that a
// parameter binds to needs an id of its own.
constexpr int S = -1;  // static texts and group boxes

// The three rollout titles appear again as captions in the dialog table below, so a changed title
// has to be changed in both places. The base colour string is the display name of that swatch's
// parameter.
const win::StringResource strings[] = {
    {IDS_BASE_PARAMETERS, "Base Parameters"},
    {IDS_GRADIENTS, "Gradients"},
    {IDS_BASE_COLOR, "Base Color"},
    {IDS_SPOTS, "Hot Spot / Dark Spot"},
};

// Numbered ids are the ones the parameter block names. An edit field and its spinner are
// neighbours here, such as 1011 and 1012 for the multiplier, which the block's spinner helper
// relies on when it adds 1 to the edit id.
const C baseControls[] = {
    {S, ControlKind::Static, "Base Color:", false},
    {1005, ControlKind::CustomButton, "", false},
    {1004, ControlKind::CheckBox, "", false},
    {1000, ControlKind::CustomButton, "None", false},
    {S, ControlKind::Static, "Tint Color:", false},
    {1006, ControlKind::CustomButton, "", false},
    {1008, ControlKind::CheckBox, "", false},
    {S, ControlKind::Static, "Strength: ", false},
    {1009, ControlKind::Edit, "", false},
    {1010, ControlKind::Spinner, "", false},
    {S, ControlKind::GroupBox, "Processing", false},
    {S, ControlKind::Static, "Multiplier: ", false},
    {1011, ControlKind::Edit, "", false},
    {1012, ControlKind::Spinner, "", false},
    {S, ControlKind::Static, "Gamma:", false},
    {1013, ControlKind::Edit, "", false},
    {1014, ControlKind::Spinner, "", false},
};

// Several ids repeat those of the base dialog with another meaning: 1014 is an edit field here and
// the gamma spinner there. That works because an id is looked up within its own dialog. The field
// labelled Softness, 1036, edits the spots' exponent parameter.
const C spotsControls[] = {
    {1012, ControlKind::CheckBox, "On", false},
    {S, ControlKind::Static, "Multiplier: ", false},
    {1014, ControlKind::Edit, "", false},
    {1015, ControlKind::Spinner, "", false},
    {1016, ControlKind::RadioButton, "Hot Spot (Add)", false, true},
    {1017, ControlKind::RadioButton, "Dark Spot (Substract)", false},
    {S, ControlKind::GroupBox, "Tiling Options", false, true},
    {S, ControlKind::Static, "Offset", false},
    {S, ControlKind::Static, "Tiling", false},
    {S, ControlKind::Static, "U:", false},
    {1024, ControlKind::Edit, "", false},
    {1025, ControlKind::Spinner, "", false},
    {1018, ControlKind::Edit, "", false},
    {1019, ControlKind::Spinner, "", false},
    {1026, ControlKind::CheckBox, "", false},
    {S, ControlKind::Static, "V:", false},
    {1020, ControlKind::Edit, "", false},
    {1021, ControlKind::Spinner, "", false},
    {1022, ControlKind::Edit, "", false},
    {1023, ControlKind::Spinner, "", false},
    {1027, ControlKind::CheckBox, "", false},
    {S, ControlKind::GroupBox, "Fading Options", false},
    {S, ControlKind::Static, "Outer Radius: ", false},
    {1032, ControlKind::Edit, "", false},
    {1033, ControlKind::Spinner, "", false},
    {S, ControlKind::Static, "Inner Radius: ", false},
    {1034, ControlKind::Edit, "", false},
    {1035, ControlKind::Spinner, "", false},
    {S, ControlKind::Static, "Softness:", false},
    {1036, ControlKind::Edit, "", false},
    {1037, ControlKind::Spinner, "", false},
    {S, ControlKind::Static, "Tint Color:", false},
    {1028, ControlKind::CustomButton, "", false},
    {1031, ControlKind::CheckBox, "", false},
    {S, ControlKind::Static, "Strength: ", false},
    {1029, ControlKind::Edit, "", false},
    {1030, ControlKind::Spinner, "", false},
};

// A gradient window: 200 x 16 dialog units, custom style bit 0 (colours picked through the
// rollout's procedure).
C gradientWindow(int id, int y) {
    // The left edge is fixed at 8, so a window ends at 8 + 200 = 208, inside the dialog's width of
    // 217. Only the top differs between the four windows, which stand 40 units apart.
    C c{id, ControlKind::CustomButton, "", false, false, {8, y, 200, 16}};
    // Must match the name under which the plugin registers its window class on process attach; the
    // dialog can only create the window once that class exists.
    c.windowClass = "GradientControl";
    c.style = 1;
    return c;
}

// Edit and spinner ids are not always neighbours here: 1051 goes with 1043, 1052 with 1048 and
// 1053 with 1049, while 1054 and 1057 are followed by their own spinners. The parameter block
// spells out the irregular pairs, so renumbering one side means renumbering the other. The four
// gradient windows have no entry in the block's control bindings and are left to the rollout's
// procedure.
const C gradientControls[] = {
    {S, ControlKind::GroupBox, "V Vignette", false},
    {1034, ControlKind::CheckBox, "On", false},
    {1040, ControlKind::CheckBox, "Flip", false},
    gradientWindow(IDC_VERT_GRADIENT, 20),
    {S, ControlKind::GroupBox, "U Vignette", false},
    {1035, ControlKind::CheckBox, "On", false},
    {1041, ControlKind::CheckBox, "Flip", false},
    gradientWindow(IDC_HORIZ_GRADIENT, 60),
    {S, ControlKind::GroupBox, "Radial Vignette", false},
    {1036, ControlKind::CheckBox, "On", false},
    {1042, ControlKind::CheckBox, "Flip", false},
    gradientWindow(IDC_RAD_GRADIENT, 100),
    {S, ControlKind::GroupBox, "Frame", false},
    {1046, ControlKind::CheckBox, "On", false},
    {1047, ControlKind::CheckBox, "Flip", false},
    gradientWindow(IDC_FRAME_GRADIENT, 140),
    {S, ControlKind::Static, "Tint Color:", false},
    {1050, ControlKind::CustomButton, "", false},
    {1044, ControlKind::CheckBox, "", false},
    {S, ControlKind::Static, "Strength: ", false},
    {1051, ControlKind::Edit, "", false},
    {1043, ControlKind::Spinner, "", false},
    {S, ControlKind::GroupBox, "Noise", false},
    {S, ControlKind::Static, "Amount:", false},
    {1052, ControlKind::Edit, "", false},
    {1048, ControlKind::Spinner, "", false},
    {S, ControlKind::Static, "Size: ", false},
    {1053, ControlKind::Edit, "", false},
    {1049, ControlKind::Spinner, "", false},
    {S, ControlKind::Static, "Phase: ", false},
    {1054, ControlKind::Edit, "", false},
    {1055, ControlKind::Spinner, "", false},
    {1056, ControlKind::CheckBox, "Fractal:", false},
    {S, ControlKind::Static, "Levels: ", false},
    {1057, ControlKind::Edit, "", false},
    {1058, ControlKind::Spinner, "", false},
};

// The counts come from the arrays themselves, so adding a control needs no second edit. The dialog
// ids are those the rollouts name.
const win::DialogTemplate dialogs[] = {
    {IDD_BASE, "Base Parameters", baseControls, int(std::size(baseControls)), 217, 120},
    {IDD_SPOTS, "Hot Spot / Dark Spot", spotsControls, int(std::size(spotsControls)), 217, 170},
    {IDD_GRADIENTS, "Gradients", gradientControls, int(std::size(gradientControls)), 217, 260},
};

// Holds pointers to the arrays above, not copies, so those arrays need static storage.
const win::ResourceTable resources = {strings, int(std::size(strings)), dialogs,
                                      int(std::size(dialogs))};

}  // namespace

// Stands outside the unnamed namespace because the table itself is visible in this source file
// only, and this line hands it on.
LUMO_RESOURCE_TABLE(resources)
