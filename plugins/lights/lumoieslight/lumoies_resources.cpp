// The string table of the IES light's library.
#include <windows.h>

#include <iterator>

#include "resource.h"

namespace {

// Ids above the base are offsets from it: IDS_SHAPE_FIRST + 3 is 18, "sphere". The three shape-use
// ids end at 14, directly below the first shape at 15, so a fourth would collide with "point".
const win::StringResource strings[] = {
    {IDS_LIBDESCRIPTION, "Lumo IES light"},
    {IDS_COLOR_MODE_COLOR, "Color"},
    {IDS_COLOR_MODE_TEMPERATURE, "Temperature"},
    {IDS_IES_FILE_TYPES, "IES profiles (*.ies)|*.ies|All files|*.*|"},
    {IDS_SHAPE_USE_NO, "No"},
    {IDS_SHAPE_USE_NO + 1, "For shadows only"},
    {IDS_SHAPE_USE_NO + 2, "For illumination and shadows"},
    {IDS_SHAPE_FIRST, "point"},
    {IDS_SHAPE_FIRST + 1, "rectangle"},
    {IDS_SHAPE_FIRST + 2, "circle"},
    {IDS_SHAPE_FIRST + 3, "sphere"},
    {IDS_SHAPE_FIRST + 4, "vertical cylinder"},
    {IDS_SHAPE_FIRST + 5, "horizontal cylinder (length)"},
    {IDS_SHAPE_FIRST + 6, "horizontal cylinder (width)"},
    {IDS_SHAPE_FIRST + 7, "ellipse (length)"},
    {IDS_SHAPE_FIRST + 8, "ellipse (width)"},
    {IDS_SHAPE_FIRST + 9, "ellipsoid (length)"},
    {IDS_SHAPE_FIRST + 10, "ellipsoid (width)"},
};

// The count comes from the array itself, so a new row needs no change here.
const win::ResourceTable resources = {strings, int(std::size(strings)), nullptr, 0};

}  // namespace

LUMO_RESOURCE_TABLE(resources)
