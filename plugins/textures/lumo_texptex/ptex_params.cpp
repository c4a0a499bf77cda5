// The Ptex map's three parameter blocks and the strings they show. Their controls take the
// ids of this file's counter in block order: 100-122, 123-127, 128-131.
#include <control_ids.h>

#include "lumo_ptex.h"

namespace {

// These number strings, not controls, and the two sets of numbers overlap: 117 is the first filter
// name here and also the first control id of kBlue. Keep the two apart when a block's entry takes
// both, as the combo boxes do with a control id and a list of string ids.
enum Strings {
    // The stored filter type is the position in the combo box's list, which is the string id minus
    // 117. The default 2 therefore means 119, Box. A name inserted in the middle would shift the
    // meaning of the stored values after it.
    IDS_FILTER_NONE = 117,  // 117-124: filter types in the order of Ptex::FilterType
    IDS_ALPHA_SOLID = 125,  // 125-127
    IDS_FILE_TYPES = 128,
    IDS_START_FRAME = 131,
    IDS_END_CONDITION = 132,
    IDS_LOOP = 133,
    IDS_PING_PONG = 134,
    // 135 is skipped, so the three end conditions can't be counted up from IDS_LOOP; the combo box
    // names each one.
    IDS_HOLD = 136,
    IDS_PLAYBACK_RATE = 137,
    IDS_GAMMA_NONE = 141,
    IDS_GAMMA_MAX = 142,
    IDS_GAMMA_SPECIFY = 143,
    IDS_LINEAR = 144,  // 144-146
    IDS_OPEN_TITLE = 147,
};

// A string id used by a block below needs its row here. The file types string alternates a label
// and its pattern, each closed by a bar, so a new type needs both parts.
const win::StringResource strings[] = {
    {1, "LumoPtex plugin"},
    {117, "No filtering"},
    {118, "Bilinear"},
    {119, "Box"},
    {120, "Gaussian"},
    {121, "Bicubic"},
    {122, "B-Spline"},
    {123, "Catmull-Rom"},
    {124, "Mitchell"},
    {125, "Solid"},
    {126, "Alpha from texture"},
    {127, "Alpha from luminance"},
    {IDS_FILE_TYPES, "Ptex textures (*.ptx)|*.ptx|All files|*.*|"},
    {IDS_START_FRAME, "IFL Start Frame"},
    {IDS_END_CONDITION, "IFL End Condition"},
    {IDS_LOOP, "Loop"},
    {IDS_PING_PONG, "Ping Pong"},
    {IDS_HOLD, "Hold"},
    {IDS_PLAYBACK_RATE, "IFL Playback Rate"},
    {IDS_GAMMA_NONE, "None"},
    {IDS_GAMMA_MAX, "3dsmax"},
    {IDS_GAMMA_SPECIFY, "Specify"},
    {144, "Linear"},
    {145, "Gamma"},
    {146, "sRGB"},
    {IDS_OPEN_TITLE, "Open a Ptex file"},
};
// The count comes from the array, so a new row needs no change here. The null pointer and the 0
// leave the table's second list empty.
const win::ResourceTable resources = {strings, int(std::size(strings)), nullptr, 0};

// Constant initialization has the counter ready before the constants below draw from it while the
// library loads. It is private to this file, so its numbers don't depend on other files' counters.
constinit LumoUtils::ControlIdCounter ids;
// Each take answers the first id of a run and moves the counter past it. The constants are
// initialized from top to bottom, so moving, adding or resizing one renumbers those after it.
const int kFile = ids.take(1);
// A spinner needs two ids, for its edit field and its arrows. Only the first is kept and the block
// adds 1 for the second: here 101 and 102, after the file button's 100.
const int kCacheSize = ids.take(2);
const int kFilterType = ids.take(1);
const int kWidth = ids.take(2);
const int kBlur = ids.take(2);
const int kSharpness = ids.take(2);
const int kLerp = ids.take(1);
const int kReverse = ids.take(1);
const int kAutoColor = ids.take(1);
const int kRed = ids.take(2);
const int kGreen = ids.take(2);
const int kBlue = ids.take(2);
const int kAlphaType = ids.take(1);
const int kAutoAlpha = ids.take(1);
const int kAlpha = ids.take(2);

// The 0 after the flags is this block's reference number; the two blocks below use 1 and 2, and
// these must stay distinct. Only the filter's width, blur and sharpness can be animated. The bare
// numbers in the combo boxes are string ids, and each default counts from 0 in its list.
ParamBlockDesc2 generalParams(
    ptex_general, "LumoPtex parameters", 0, GetLumoPtexDesc(), P_AUTO_CONSTRUCT | P_AUTO_UI, 0,
    {Param(ptex_filename, "filename", TYPE_FILENAME, 0, 0)
         .fileOpenButton(kFile)
         .fileDialog(IDS_OPEN_TITLE, IDS_FILE_TYPES)
         .assetType(1),
     Param(ptex_cache_size, "cache_size", TYPE_INT, 0, 0)
         .def(10)
         .range(1, 1000000)
         .spinner(EDITTYPE_INT, kCacheSize, kCacheSize + 1, 1.0f),
     Param(ptex_filter_type, "filter_type", TYPE_INT, 0, 0)
         .def(2)
         .comboBox(kFilterType, {117, 118, 119, 120, 121, 122, 123, 124}),
     Param(ptex_filter_width, "filter_width", TYPE_FLOAT, P_ANIMATABLE, 0)
         .def(1.0)
         .range(0, 1000000)
         .spinner(EDITTYPE_FLOAT, kWidth, kWidth + 1, 0.1f),
     Param(ptex_filter_blur, "filter_blur", TYPE_FLOAT, P_ANIMATABLE, 0)
         .def(0.0)
         .range(0, 1)
         .spinner(EDITTYPE_FLOAT, kBlur, kBlur + 1, 0.1f),
     Param(ptex_filter_sharpness, "filter_sharpness", TYPE_FLOAT, P_ANIMATABLE, 0)
         .def(0.0)
         .range(0, 1000000)
         .spinner(EDITTYPE_FLOAT, kSharpness, kSharpness + 1, 0.1f),
     Param(ptex_lerp, "interpolation_between_mipmap_levels", TYPE_BOOL, 0, 0)
         .def(1)
         .checkBox(kLerp),
     Param(ptex_reverse_vertex_order, "reverse_vertex_order", TYPE_BOOL, 0, 0)
         .def(0)
         .checkBox(kReverse),
     Param(ptex_auto_color_channels, "auto_color_channels", TYPE_BOOL, 0, 0)
         .def(1)
         .checkBox(kAutoColor),
     Param(ptex_red_channel, "red_channel", TYPE_INT, 0, 0)
         .def(0)
         .range(0, 1000000)
         .spinner(EDITTYPE_INT, kRed, kRed + 1, 1.0f),
     Param(ptex_green_channel, "green_channel", TYPE_INT, 0, 0)
         .def(0)
         .range(0, 1000000)
         .spinner(EDITTYPE_INT, kGreen, kGreen + 1, 1.0f),
     Param(ptex_blue_channel, "blue_channel", TYPE_INT, 0, 0)
         .def(0)
         .range(0, 1000000)
         .spinner(EDITTYPE_INT, kBlue, kBlue + 1, 1.0f),
     Param(ptex_alpha_type, "alpha_type", TYPE_INT, 0, 0)
         .def(0)
         .comboBox(kAlphaType, {125, 126, 127}),
     Param(ptex_auto_alpha_channel, "auto_alpha_channel", TYPE_BOOL, 0, 0)
         .def(1)
         .checkBox(kAutoAlpha),
     Param(ptex_alpha_channel, "alpha_channel", TYPE_INT, 0, 0)
         .def(0)
         .range(0, 1000000)
         .spinner(EDITTYPE_INT, kAlpha, kAlpha + 1, 1.0f)});

// The counter goes on from the alpha channel's 121 and 122, so this pair is 123 and 124.
const int kStartFrame = ids.take(2);
const int kEndCondition = ids.take(1);
const int kRate = ids.take(2);

// Unlike the other two blocks, these parameters carry a string id for their displayed names. The
// end condition is stored by list position: 0 loops, 1 plays back and forth, 2 holds.
ParamBlockDesc2 timeParams(
    ptex_time, "Time", 0, GetLumoPtexDesc(), P_AUTO_CONSTRUCT | P_AUTO_UI, 1,
    {Param(ptex_start_frame, "start_frame", TYPE_TIMEVALUE, 0, IDS_START_FRAME)
         .def(0)
         .range(-1000000, 1000000)
         .spinner(EDITTYPE_INT, kStartFrame, kStartFrame + 1, 1.0f),
     Param(ptex_end_condition, "end_condition", TYPE_INT, 0, IDS_END_CONDITION)
         .def(0)
         .comboBox(kEndCondition, {IDS_LOOP, IDS_PING_PONG, IDS_HOLD}),
     Param(ptex_playback_rate, "playback_rate", TYPE_FLOAT, 0, IDS_PLAYBACK_RATE)
         .def(1.0)
         .range(0, 10000)
         .spinner(EDITTYPE_FLOAT, kRate, kRate + 1, 1.0f)});

// 128, right after the playback rate's 126 and 127.
const int kGammaType = ids.take(1);
const int kColorSpace = ids.take(1);
const int kGammaValue = ids.take(2);

// The gamma type's list doesn't follow the string ids: 0 is None, 1 is Specify (143) and 2 is
// 3dsmax (142). Sorting it by id would swap the meaning of stored 1 and 2. The color space default
// 1 is Gamma, string 145. The gamma value's range starts just above 0, which keeps zero and
// negative values out.
ParamBlockDesc2 gammaParams(ptex_gamma, "Gamma options", 0, GetLumoPtexDesc(),
                            P_AUTO_CONSTRUCT | P_AUTO_UI, 2,
                            {Param(ptex_gamma_type, "gamma_type", TYPE_INT, 0, 0)
                                 .def(0)
                                 .comboBox(kGammaType,
                                           {IDS_GAMMA_NONE, IDS_GAMMA_SPECIFY, IDS_GAMMA_MAX}),
                             Param(ptex_color_space, "color_space", TYPE_INT, 0, 0)
                                 .def(1)
                                 .comboBox(kColorSpace, {144, 145, 146}),
                             Param(ptex_gamma_value, "gamma_value", TYPE_FLOAT, P_ANIMATABLE, 0)
                                 .def(2.2)
                                 .range(0.000001, 1000000)
                                 .spinner(EDITTYPE_FLOAT, kGammaValue, kGammaValue + 1, 1.0f)});

}  // namespace

LUMO_RESOURCE_TABLE(resources)
