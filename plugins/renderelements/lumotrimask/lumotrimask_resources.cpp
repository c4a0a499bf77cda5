// The string table and the informational panel of the matte deliverable.
#include <windows.h>

#include "resource.h"

namespace {

using win::ControlKind;
using C = win::ControlTemplate;

const win::StringResource strings[] = {
    {IDS_LIBDESCRIPTION, "TriMask"}, {IDS_GBUF_ON, "GBuf ON"}, {IDS_GBUF_ID, "GBuf ID"},
    {IDS_ISMATID, "isMATID"},        {IDS_NORMAL, "Normal"},   {IDS_RAW, "Raw"},
    {IDS_RBUF_ON, "RBuf ON"},        {IDS_RBUF_ID, "RBuf ID"}, {IDS_BBUF_ON, "BBuf ON"},
    {IDS_BBUF_ID, "BBuf ID"},
};

const C aboutControls[] = {
    {1001, ControlKind::Static, "Three-channel matte render element", false},
};

// The last number is the count of controls in the array above.
const win::DialogTemplate dialogs[] = {{IDD_TRIMASK_ABOUT, "About", aboutControls, 1}};

// The counts are written by hand, ten strings and one dialog. They must grow with the tables, or
// an added entry lies beyond the stated length.
const win::ResourceTable resources = {strings, 4 + 6, dialogs, 1};

}  // namespace

LUMO_RESOURCE_TABLE(resources)
