// The string table of the Fast SSS 2 deliverable.
#include <windows.h>

#include "plugin_entry.h"
#include "resource.h"

namespace {

// Supplies the texts that the parameter block names by number: rollout titles, list entries,
// parameter names and the file dialog's caption and filter. The ids written as plain numbers must
// stay in step with the block, where prepass_rate, for one, asks for string 22. The file filter
// holds pairs of description and pattern, with a bar after each part, and so offers two choices.
const win::StringResource strings[] = {
    {IDS_LIBDESCRIPTION, "LumoFastSSS2 plugin"},
    {IDS_SS_NONE, "None"},
    {2, "Simple"},
    {3, "Raytraced (solid)"},
    {IDS_MAP_BASIC, "Basic parameters"},
    {IDS_MAP_DIFFUSE_SSS, "Diffuse and SSS"},
    {IDS_MAP_OPTIONS, "Options"},
    {IDS_MAP_TEXTURES, "Textures"},
    {IDS_MAP_SPECULAR, "Specular"},
    {9, "Custom"},
    {10, "Skin (brown)"},
    {11, "Skin (pink)"},
    {12, "Skin (yellow)"},
    {13, "Milk (skimmed)"},
    {14, "Milk (whole)"},
    {15, "Marble (white)"},
    {16, "Ketchup"},
    {17, "Cream"},
    {18, "Potato"},
    {19, "Spectralon"},
    {20, "Raytraced (refractive)"},
    {21, "Water (clear)"},
    {22, "prepass_rate"},
    {23, "prepass_id"},
    {24, "scale"},
    {25, "IOR"},
    {26, "overall_color"},
    {27, "diffuse_color"},
    {28, "diffuse_amount"},
    {29, "sub_surface_color"},
    {30, "scatter_color"},
    {31, "scatter_radius"},
    {32, "phase_function"},
    {33, "specular_color"},
    {34, "specular_amount"},
    {35, "specular_glossiness"},
    {36, "specular_subdivs"},
    {37, "trace_reflections"},
    {38, "reflection_depth"},
    {39, "single_scatter"},
    {40, "single_scatter_subdivs"},
    {41, "refraction_depth"},
    {42, "front_lighting"},
    {43, "back_lighting"},
    {44, "scatter_gi"},
    {45, "prepass_LOD_threshold"},
    {46, "interpolation_accuracy"},
    {47, "prepass_blur"},
    {48, "cutoff_threshold"},
    {49, "prepass_mode"},
    {50, "prepass_fileName"},
    {IDS_PREPASS_SINGLE, "Single frame"},
    {IDS_PREPASS_AUTOSAVE, "Single frame (autosave)"},
    {IDS_PREPASS_FROM_FILE, "From file"},
    {IDS_FILE_CAPTION, "Choose LumoFastSSS2 illuminance map file"},
    {IDS_FILE_TYPES, "LumoFastSSS2 illumination map (*.lxsssmap)|*.lxsssmap|All files (*.*)|*.*|"},
};

// The count is taken from the array, so a new row needs no second edit here.
const win::ResourceTable resources = {strings, int(std::size(strings)), nullptr, 0};

}  // namespace

// The tables are local to this source file; this line is what makes them known outside it.
LUMO_RESOURCE_TABLE(resources)
