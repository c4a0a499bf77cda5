// The string table of the Fast SSS deliverable.
#include <windows.h>

#include "plugin_entry.h"
#include "resource.h"

namespace {

const win::StringResource strings[] = {
    {IDS_LIBDESCRIPTION, "LumoFastSSS plugin"},
};

const win::ResourceTable resources = {strings, int(std::size(strings)), nullptr, 0};

}  // namespace

LUMO_RESOURCE_TABLE(resources)
