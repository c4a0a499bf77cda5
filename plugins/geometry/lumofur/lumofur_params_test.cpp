/*
 * Holds the three parameter blocks to a table of expected values, then opens the rollouts and
 * checks that controls and blocks follow each other. The table spells out ids, names and control
 * numbers as literals instead of using the enums and resource symbols, so a renumbered id fails
 * here rather than changing both sides at once. The rollout tests share a fixture that opens the
 * panel on a new fur before each test and closes it afterwards; they change a control or a block
 * value and read the other side.
 */
#include <cmath>
#include <vector>

#include "lumofur_dlgproc.h"
#include "lumofur_test_support.h"
#include "resource.h"

namespace {

// NaN is unequal even to itself, so a missing value must be tested with std::isnan, not with ==.
constexpr double kNone = NAN;

// One expected parameter. The internal name and the displayed name are separate fields because
// they can differ: thickness is shown as "radius". The displayed name is checked both by its
// string resource id and by the text that id loads.
struct Expected {
    BlockID block;
    ParamID id;
    const char* name;
    ParamType2 type;
    bool animatable;
    int localNameId;
    const char* localName;
    // Cast to float or int before the comparison, so that 0.2 here matches the 0.2f a block
    // returns.
    double def;     // NAN: no default (references)
    double lo, hi;  // NAN: no range
    // Order counts: the edit field comes before its spinner, and radio buttons stand in the order
    // of their values.
    std::vector<int> controls;
};

// Rows are looked up by block and parameter id, so their order is free, but each parameter needs
// exactly one row because the rows are also counted. A new parameter in a descriptor needs a row
// here, with numbers taken from the resources.
const Expected kParams[] = {
    {0, 0, "sourceNode", TYPE_INODE, false, 3, "sourceNode", kNone, kNone, kNone, {1018}},
    {0, 1, "numSides", TYPE_INT, false, 5, "numSides", 3, 3, 24, {1008, 1009}},
    {0, 2, "numKnots", TYPE_INT, false, 4, "numKnots", 8, 2, 100, {1010, 1011}},
    {0, 3, "thickness", TYPE_WORLD, true, 6, "radius", 0.2, 1e-6, 1e6, {1002, 1003}},
    {0, 4, "gravity", TYPE_WORLD, true, 7, "gravity", -3.0, -1e6, 1e6, {1006, 1007}},
    {0, 25, "bend", TYPE_FLOAT, true, 29, "bend", 1.0, 0, 1e6, {1039, 1041}},
    {0, 5, "length", TYPE_WORLD, true, 8, "length", 15.0, 1e-6, 1e6, {1000, 1001}},
    {0, 38, "taper", TYPE_FLOAT, true, 43, "taper", 0.0, 0, 1, {1043, 1045}},
    {0, 18, "flatNormals", TYPE_BOOL, false, 21, "flatNormals", 1, kNone, kNone, {1037}},
    {0, 40, "lod_on", TYPE_BOOL, false, 45, "lod_on", 0, kNone, kNone, {1064}},
    {0,
     41,
     "lod_startDistance",
     TYPE_FLOAT,
     false,
     46,
     "lod_startDistance",
     1000.0,
     0,
     1e6,
     {1065, 1066}},
    {0, 42, "lod_rate", TYPE_FLOAT, false, 47, "lod_rate", 1000.0, 0, 1e6, {1067, 1068}},
    {0, 7, "distribution", TYPE_INT, false, 10, "distribution", 1, 0, 1, {1012, 1013}},
    {0, 8, "perFace", TYPE_INT, false, 11, "perFace", 1, 1, 1000000, {1014, 1015}},
    {0, 9, "perArea", TYPE_FLOAT, false, 12, "perArea", 0.2, 1e-6, 1e6, {1016, 1017}},
    {0, 6, "lengthVar", TYPE_FLOAT, true, 9, "lengthVar", 0.2, 0, 1, {1004, 1005}},
    {0, 10, "thicknessVar", TYPE_FLOAT, true, 13, "thicknessVar", 0.2, 0, 1, {1019, 1020}},
    {0, 11, "gravityVar", TYPE_FLOAT, true, 14, "gravityVar", 0.2, 0, 1, {1023, 1024}},
    {0, 12, "directionVar", TYPE_FLOAT, true, 15, "directionVar", 0.2, 0, 1e6, {1021, 1022}},
    {0, 13, "placement", TYPE_INT, false, 16, "placement", 0, 0, 2, {1025, 1026, 1027}},
    {0, 14, "materialID", TYPE_INT, false, 17, "materialID", 1, kNone, kNone, {1028, 1029}},
    {0,
     15,
     "referenceFrame",
     TYPE_TIMEVALUE,
     false,
     18,
     "referenceFrame",
     0,
     -2000000000,
     2000000000,
     {1030, 1031}},
    {0, 16, "generateWcoord", TYPE_BOOL, false, 19, "generateWcoord", 1, kNone, kNone, {1033}},
    {0, 17, "wChannel", TYPE_INT, false, 20, "wChannel", 1, 1, 99, {1034, 1035}},
    {1, 19, "map_length_on", TYPE_BOOL, false, 23, "map_length_on", 1, kNone, kNone, {1038}},
    {1, 20, "map_length", TYPE_TEXMAP, false, 24, "map_length", kNone, kNone, kNone, {1040}},
    {1, 28, "map_base_chan", TYPE_INT, false, 32, "map_base_chan", 1, 0, 99, {1050, 1051}},
    {1, 21, "map_direction_on", TYPE_BOOL, false, 25, "map_direction_on", 1, kNone, kNone, {1042}},
    {1, 22, "map_direction", TYPE_TEXMAP, false, 26, "map_direction", kNone, kNone, kNone, {1044}},
    {1,
     36,
     "map_initialDirection_on",
     TYPE_BOOL,
     false,
     41,
     "map_initialDirection_on",
     1,
     kNone,
     kNone,
     {1061}},
    {1,
     37,
     "map_initialDirection",
     TYPE_TEXMAP,
     false,
     42,
     "map_initialDirection",
     kNone,
     kNone,
     kNone,
     {1062}},
    {1, 23, "map_bend_on", TYPE_BOOL, false, 27, "map_bend_on", 1, kNone, kNone, {1046}},
    {1, 24, "map_bend", TYPE_TEXMAP, false, 28, "map_bend", kNone, kNone, kNone, {1047}},
    {1, 26, "map_gravity_on", TYPE_BOOL, false, 30, "map_gravity_on", 1, kNone, kNone, {1048}},
    {1, 27, "map_gravity", TYPE_TEXMAP, false, 31, "map_gravity", kNone, kNone, kNone, {1049}},
    {1, 29, "map_density_on", TYPE_BOOL, false, 33, "map_density_on", 1, kNone, kNone, {1052}},
    {1, 30, "map_density", TYPE_TEXMAP, false, 34, "map_density", kNone, kNone, kNone, {1054}},
    {1, 31, "map_thickness_on", TYPE_BOOL, false, 35, "map_thickness_on", 1, kNone, kNone, {1056}},
    {1, 32, "map_thickness", TYPE_TEXMAP, false, 36, "map_thickness", kNone, kNone, kNone, {1058}},
    {2, 33, "viewport_preview", TYPE_BOOL, false, 38, "viewport_preview", 1, kNone, kNone, {1053}},
    {2,
     34,
     "viewport_maxHairs",
     TYPE_INT,
     false,
     39,
     "iewport_maxHairs",
     1000,
     1,
     100000000,
     {1057, 1059}},
    {2, 39, "iconText_on", TYPE_BOOL, false, 44, "Icon Text", 1, kNone, kNone, {1063}},
    {2,
     35,
     "viewport_autoUpdate",
     TYPE_BOOL,
     false,
     40,
     "viewport_autoUpdate",
     1,
     kNone,
     kNone,
     {1055}},
};

using FurBlocks = FurTest;

// Looks the descriptors up through the class descriptor, so this also proves that each one is
// registered there under its ID.
TEST_F(FurBlocks, BlocksAreDeclaredAsTheSceneFileExpects) {
    struct Block {
        BlockID id;
        const char* name;
        int dialog, title;
        const char* titleText;
        bool userProc;
    } blocks[] = {{0, "LumoFurParams", 101, 2, "Parameters", true},
                  {1, "LumoFurMaps", 102, 22, "Maps", false},
                  {2, "LumoFurDisplay", 103, 37, "Viewport display", true}};
    for (const Block& b : blocks) {
        ParamBlockDesc2* d = GetLumoFurDesc()->GetParamBlockDescByID(b.id);
        ASSERT_NE(d, nullptr) << b.name;
        EXPECT_STREQ(d->int_name, b.name);
        // The reference number equals the block ID, which is what lets the fur's references be
        // read by block number.
        EXPECT_EQ(d->ref_no, b.id);
        EXPECT_EQ(d->flags, P_AUTO_CONSTRUCT | P_AUTO_UI);
        EXPECT_EQ(d->dlg_template, b.dialog);
        EXPECT_EQ(d->title, b.title);
        EXPECT_STREQ(GetString(d->title), b.titleText);
        // Just the presence of a dialog procedure is compared; the maps rollout has none.
        EXPECT_EQ(d->dlgProc != nullptr, b.userProc);
        EXPECT_EQ(d->cd, GetLumoFurDesc());
    }
}

// Goes from each table row to the live block of a new fur, so it covers the descriptor as well as
// the value a block starts with. SCOPED_TRACE adds the parameter's name to a failure, since all
// rows share the same checks.
TEST_F(FurBlocks, EveryParameterHasItsIdNameTypeDefaultRangeAndControls) {
    LumoFur* fur = newFur();
    int seen[3] = {};
    for (const Expected& e : kParams) {
        SCOPED_TRACE(e.name);
        IParamBlock2* pb = fur->GetParamBlockByID(e.block);
        ASSERT_NE(pb, nullptr);
        const ParamDef* d = pb->GetDesc()->FindParamDef(e.id);
        ASSERT_NE(d, nullptr);
        ++seen[e.block];
        EXPECT_STREQ(d->int_name, e.name);
        EXPECT_EQ(d->type, e.type);
        EXPECT_EQ(d->IsAnimatable(), e.animatable);
        EXPECT_EQ(d->local_name, e.localNameId);
        EXPECT_STREQ(GetString(d->local_name), e.localName);
        EXPECT_EQ(d->ctrl_IDs, e.controls);
        // The lower bound alone decides whether a range is expected, so a row gives both bounds or
        // neither.
        if (std::isnan(e.lo)) {
            EXPECT_FALSE(d->has_range);
        } else {
            EXPECT_TRUE(d->has_range);
            EXPECT_EQ(d->range_low, e.lo);
            EXPECT_EQ(d->range_high, e.hi);
        }
        // Defaults as a fresh block reads them.
        if (IsRefType(e.type))
            EXPECT_EQ(pb->GetReferenceTarget(e.id), nullptr);
        else if (e.type == TYPE_FLOAT || e.type == TYPE_WORLD)
            EXPECT_EQ(pb->GetFloat(e.id), static_cast<float>(e.def));
        else
            EXPECT_EQ(pb->GetInt(e.id), static_cast<int>(e.def));
    }
    // The loop above finds rows without a parameter; this finds parameters without a row. The
    // table has 24, 15 and 4 rows for blocks 0, 1 and 2, and a block holding one more than its
    // count fails here.
    for (int b = 0; b < 3; ++b)
        EXPECT_EQ(seen[b], fur->GetParamBlock(b)->NumParams())
            << "block " << b << " has parameters the table lacks";
    fur->DeleteMe();
}

TEST_F(FurBlocks, ValuesOutsideTheirRangesAreClamped) {
    LumoFur* fur = newFur();
    IParamBlock2* pb = fur->GetParamBlock(0);
    pb->SetValue(fur_numKnots, 0, 1000);
    EXPECT_EQ(pb->GetInt(fur_numKnots), 100);
    pb->SetValue(fur_perFace, 0, -5);
    EXPECT_EQ(pb->GetInt(fur_perFace), 1);
    pb->SetValue(fur_taper, 0, 7.5f);
    EXPECT_EQ(pb->GetFloat(fur_taper), 1.0f);
    // NaN compares false with both bounds and so cannot be clamped. The call is refused instead,
    // and the length keeps its default of 15.
    EXPECT_FALSE(pb->SetValue(fur_length, 0, NAN));
    EXPECT_EQ(pb->GetFloat(fur_length), 15.0f);
    fur->DeleteMe();
}

// The fur's rollouts open as the command panel opens them; tests then drive the controls.
class FurRollout : public FurTest {
  protected:
    // The base fixture goes first, as the steps after it use what it prepares. The page count is
    // asserted before pages 0 and 2 are indexed; if it fails, the test body is skipped but
    // TearDown still runs, and that needs only the fur and the host interface.
    void SetUp() override {
        FurTest::SetUp();
        fur = newFur();
        fur->BeginEditParams(ip, BEGIN_EDIT_CREATE, nullptr);
        ASSERT_EQ(ip->RollupPages().size(), 3u);
        params = ip->RollupPages()[0].window;
        display = ip->RollupPages()[2].window;
        pb = fur->GetParamBlock(0);
    }
    // Undoes SetUp in reverse: the rollouts show the fur's blocks, so they are closed before the
    // fur is deleted, and the base fixture goes last.
    void TearDown() override {
        fur->EndEditParams(ip, END_EDIT_REMOVEUI, nullptr);
        EXPECT_TRUE(ip->RollupPages().empty());
        fur->DeleteMe();
        FurTest::TearDown();
    }
    // Both helpers search the "Parameters" rollout only; controls of the display rollout are
    // reached through its own window.
    bool enabled(int id) { return IsWindowEnabled(GetDlgItem(params, id)) != FALSE; }
    void click(int id) { win::click(GetDlgItem(params, id)); }

    LumoFur* fur = nullptr;
    HWND params = nullptr, display = nullptr;
    IParamBlock2* pb = nullptr;
};

// Follows from the defaults: distribution 1 enables the per-area controls and the reference frame,
// lod_on 0 and placement 0 grey out theirs, and generateWcoord 1 leaves the W channel usable.
TEST_F(FurRollout, FreshFurShowsPerAreaWithLevelOfDetailOffAndSidesDisabled) {
    EXPECT_EQ(ip->RollupPages()[0].title, "Parameters");
    EXPECT_EQ(ip->RollupPages()[1].title, "Maps");
    EXPECT_EQ(ip->RollupPages()[2].title, "Viewport display");
    EXPECT_EQ(IsDlgButtonChecked(params, IDC_PERAREA_RADIO), BST_CHECKED);
    EXPECT_EQ(IsDlgButtonChecked(params, IDC_PERFACE_RADIO), BST_UNCHECKED);
    EXPECT_FALSE(enabled(IDC_PERFACE_EDIT));
    EXPECT_FALSE(enabled(IDC_PERFACE_SPIN));
    EXPECT_TRUE(enabled(IDC_PERAREA_SPIN));
    EXPECT_TRUE(enabled(IDC_REFFRAME_SPIN));
    EXPECT_TRUE(enabled(IDC_REFFRAME_LABEL));
    EXPECT_FALSE(enabled(IDC_LODSTART_SPIN));
    EXPECT_FALSE(enabled(IDC_LODRATE_EDIT));
    EXPECT_FALSE(enabled(IDC_MATID_SPIN));
    EXPECT_TRUE(enabled(IDC_WCHANNEL_SPIN));
    // LumoFurEnableControls does not touch the sides, so this state hangs on none of its four
    // switches.
    EXPECT_FALSE(enabled(IDC_SIDES_EDIT));
    EXPECT_FALSE(enabled(IDC_SIDES_SPIN));
    EXPECT_STREQ(win::windowText(GetDlgItem(params, IDC_LENGTH_EDIT)), "15.000");
    EXPECT_STREQ(win::windowText(GetDlgItem(params, IDC_SOURCE_PICK)), "Source object");
}

// Follows one click all the way: the button sets the block, and the new value then switches the
// dependent controls.
TEST_F(FurRollout, DistributionRadioButtonsSwitchTheBlockAndTheirSpinners) {
    // The message a click on "Per face" sends, as the dialog receives it.
    SendMessageA(params, WM_COMMAND, MAKEWPARAM(IDC_PERFACE_RADIO, BN_CLICKED),
                 reinterpret_cast<LPARAM>(GetDlgItem(params, IDC_PERFACE_RADIO)));
    EXPECT_EQ(pb->GetInt(fur_distribution), fur_distribution_perFace);
    EXPECT_EQ(IsDlgButtonChecked(params, IDC_PERFACE_RADIO), BST_CHECKED);
    EXPECT_EQ(IsDlgButtonChecked(params, IDC_PERAREA_RADIO), BST_UNCHECKED);
    EXPECT_TRUE(enabled(IDC_PERFACE_SPIN));
    EXPECT_FALSE(enabled(IDC_PERAREA_SPIN));
    EXPECT_FALSE(enabled(IDC_REFFRAME_EDIT));
    EXPECT_FALSE(enabled(IDC_REFFRAME_LABEL));

    // Going back shows that the controls are enabled again as well as disabled.
    click(IDC_PERAREA_RADIO);
    EXPECT_EQ(pb->GetInt(fur_distribution), fur_distribution_perArea);
    EXPECT_FALSE(enabled(IDC_PERFACE_SPIN));
    EXPECT_TRUE(enabled(IDC_REFFRAME_LABEL));
}

TEST_F(FurRollout, PlacementEnablesTheMaterialIdOnlyForMaterialId) {
    // The third button of the group stores 2, the one value that enables the material ID.
    click(IDC_MATID_RADIO);
    EXPECT_EQ(pb->GetInt(fur_placement), fur_placement_materialID);
    EXPECT_TRUE(enabled(IDC_MATID_EDIT));
    EXPECT_TRUE(enabled(IDC_MATID_SPIN));
    EXPECT_EQ(IsDlgButtonChecked(params, IDC_ENTIRE_RADIO), BST_UNCHECKED);
    click(IDC_SELFACES_RADIO);
    EXPECT_EQ(pb->GetInt(fur_placement), fur_placement_selectedFaces);
    EXPECT_FALSE(enabled(IDC_MATID_SPIN));
    // Distribution buttons are a group of their own.
    EXPECT_EQ(IsDlgButtonChecked(params, IDC_PERAREA_RADIO), BST_CHECKED);
}

TEST_F(FurRollout, CheckBoxesDriveLevelOfDetailAndTheWChannel) {
    click(IDC_LOD_CHECK);
    EXPECT_EQ(pb->GetInt(fur_lod_on), 1);
    EXPECT_TRUE(enabled(IDC_LODSTART_SPIN));
    EXPECT_TRUE(enabled(IDC_LODRATE_EDIT));
    // The second click takes lod_on from 1 back to 0.
    click(IDC_LOD_CHECK);
    EXPECT_FALSE(enabled(IDC_LODSTART_SPIN));

    // This switch starts at 1, so the first click clears it.
    click(IDC_GENERATEW_CHECK);
    EXPECT_EQ(pb->GetInt(fur_generateWcoord), 0);
    EXPECT_FALSE(enabled(IDC_WCHANNEL_EDIT));
    EXPECT_FALSE(enabled(IDC_WCHANNEL_SPIN));
    EXPECT_FALSE(enabled(IDC_WCHANNEL_LABEL));
    EXPECT_FALSE(enabled(IDC_SIDES_SPIN)) << "Sides stays disabled in every state";
}

// The opposite direction to the click tests: a value written straight to the block must reach the
// buttons, the enabled states and the edit text while the rollout is open.
TEST_F(FurRollout, SettingTheBlockFromScriptUpdatesTheRollout) {
    pb->SetValue(fur_distribution, 0, fur_distribution_perFace);
    EXPECT_EQ(IsDlgButtonChecked(params, IDC_PERFACE_RADIO), BST_CHECKED);
    EXPECT_TRUE(enabled(IDC_PERFACE_SPIN));
    pb->SetValue(fur_length, 0, 2.5f);
    EXPECT_STREQ(win::windowText(GetDlgItem(params, IDC_LENGTH_EDIT)), "2.500");
}

TEST_F(FurRollout, SpinnerChangesSetTheBlockWithinTheRange) {
    ISpinnerControl* spin = GetISpinner(GetDlgItem(params, IDC_KNOTS_SPIN));
    // TRUE makes the spinner send its change notice, through which the block learns of the new
    // value.
    spin->SetValue(12, TRUE);
    EXPECT_EQ(pb->GetInt(fur_numKnots), 12);
    spin->SetValue(500, TRUE);
    EXPECT_EQ(pb->GetInt(fur_numKnots), 100);
    // The field must show the clamped 100, not the 500 that was asked for, or panel and block
    // would disagree.
    EXPECT_STREQ(win::windowText(GetDlgItem(params, IDC_KNOTS_EDIT)), "100");
    ReleaseISpinner(spin);
}

TEST_F(FurRollout, ManualUpdateRebuildsThePreviewAndNotifiesDependents) {
    // The preview is built on a source node; without one it stays out of date.
    pb->SetValue(fur_sourceNode, 0, ip->CreateObjectNode(new TestSphere));
    // The command message carries no time, so the rebuild has to take the host's current one. A
    // time other than 0 tells that apart from a rebuild at the start of the scene.
    ip->SetTime(320);
    SendMessageA(display, WM_COMMAND, MAKEWPARAM(IDC_MANUAL_UPDATE, BN_CLICKED), 0);
    EXPECT_TRUE(fur->previewUpToDate(320));
    pb->SetValue(fur_length, 320, 3.0f);
    EXPECT_FALSE(fur->previewUpToDate(320))
        << "a change of the blocks puts the preview out of date";
    ip->SetTime(0);
}

TEST(FurViewportProc, ManualUpdateWithoutFurDoesNothing) {
    LumoFurDlgProc_Viewport& proc = LumoFurDlgProc_Viewport::instance();
    // The procedure is a single shared instance, so a fur set by an earlier test is cleared first.
    // With none set, the button command must return 0, meaning not handled, instead of reaching
    // for a fur.
    proc.SetThing(nullptr);
    EXPECT_EQ(
        proc.DlgProc(0, nullptr, nullptr, WM_COMMAND, MAKEWPARAM(IDC_MANUAL_UPDATE, BN_CLICKED), 0),
        0);
    // The main rollout's procedure gets the same treatment: initialised with a null map and
    // window, it must return 0.
    EXPECT_EQ(LumoFurDlgProc::instance().DlgProc(0, nullptr, nullptr, WM_INITDIALOG, 0, 0), 0);
}

}  // namespace
