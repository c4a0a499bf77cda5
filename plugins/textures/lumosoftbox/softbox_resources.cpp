// The string table of the softbox deliverable.
#include <windows.h>

#include <iterator>

#include "resource.h"

namespace {

const win::StringResource strings[] = {
    {IDS_BASE_PARAMETERS, "Base Parameters"},
    {IDS_GRADIENTS, "Gradients"},
    {IDS_BASE_COLOR, "Base Color"},
    {IDS_SPOTS, "Hot Spot / Dark Spot"},
};

const win::ResourceTable resources = {strings, int(std::size(strings)), nullptr, 0};

}  // namespace

LUMO_RESOURCE_TABLE(resources)
