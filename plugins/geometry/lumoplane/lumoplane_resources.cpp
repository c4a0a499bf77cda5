// The plane deliverable's entry and resources: "Infinite plane plug-on for Lumo", its one
// class, its string table and its rollout.
#include <plugin_entry.h>

#include "lumoplane.h"
#include "resource.h"

namespace {

ClassDesc* planeClassDesc() {
    return GetInfinitePlaneDesc();
}

using win::ControlKind;
using C = win::ControlTemplate;

const win::StringResource strings[] = {
    {IDS_LIBDESCRIPTION, "Infinite plane plug-on for Lumo"},
    {IDS_PARAMETERS, "Parameters"},
    {IDS_ICONTEXT, "Icon text"},
};

const C paramsControls[] = {
    {-1,
     ControlKind::Static,
     "Lumo Geometry SDK\nInfinite plane example",
     false,
     false,
     {2, 2, 104, 22}},
    {IDC_ICONTEXT_CHECK, ControlKind::CheckBox, "Icon text", false, false, {3, 21, 43, 10}},
};

const win::DialogTemplate dialogs[] = {
    {IDD_PLANE_PARAMS, "", paramsControls, 2, 108, 33},
};

const win::ResourceTable resources = {strings, 3, dialogs, 1};

}  // namespace

LUMO_PLUGIN_CLASSES(planeClassDesc)
LUMO_RESOURCE_TABLE(resources)
