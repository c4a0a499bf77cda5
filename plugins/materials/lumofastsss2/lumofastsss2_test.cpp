// The Fast SSS 2 host object: presets, the block's control ids, slots and viewport colour,
// Update's snapshot, light maps registered or shared by prepass id against a core, and
// saving and loading.
#include <gtest/gtest.h>

#include <host/builtin_classes.h>
#include <host/checker.h>
#include <host/imtl_params.h>
#include <host/inode.h>
#include <host/interface.h>
#include <host/scene_file.h>
#include <host/units.h>

#include <win/commdlg.h>
#include <windows.h>
#include "lumocore/core.h"

#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "lumofastsss2_dlg.h"
#include "lumofastsss2_element.h"
#include "lumofastsss2_mtl.h"

namespace LumoUtils {
namespace {

// Drives the material as the host and the renderer do: a test sets block values at time 0, calls
// the method concerned and checks the block, the snapshot or what a callback received. The holder
// creates the material through its class descriptor and releases it at the end of the scope.
// Snapshot values need an Update or renderBegin first, and renderBegin is paired with renderEnd.
// Tests that change the master scale, the class directory or the file dialog handler put them back
// before they finish.
struct Material {
    Material() : m(static_cast<LumoFastSSS2*>(GetFastSSS2Desc()->Create(FALSE))) {}
    // Two holders of one pointer would release it twice, so holders are passed by address and not
    // copied.
    ~Material() { m->DeleteThis(); }
    IParamBlock2* pb() { return m->GetParamBlock(0); }
    LumoFastSSS2* m;
};

TEST(FastSSS2Material, PresetThenCustomAndTweaksAfterIt) {
    Material mat;
    IParamBlock2* pb = mat.pb();
    // Setting the preset is expected to write the other values into the block at once; no Update
    // comes between.
    pb->SetValue(sss_preset, 0, 11);  // "Water (clear)"
    EXPECT_EQ(pb->GetInt(sss_preset, 0), 11);
    EXPECT_FLOAT_EQ(pb->GetFloat(sss_scatter_radius, 0), 300);
    EXPECT_EQ(pb->GetColor(sss_sub_surface_color, 0).r, 0.0f);
    EXPECT_EQ(pb->GetColor(sss_diffuse_color, 0).g, 0.0f);
    EXPECT_EQ(pb->GetColor(sss_scatter_color, 0).b, 1.0f);
    EXPECT_FLOAT_EQ(pb->GetFloat(sss_IOR, 0), 1.3f);
    EXPECT_FLOAT_EQ(pb->GetFloat(sss_specular_glossiness, 0), 1);
    EXPECT_FLOAT_EQ(pb->GetFloat(sss_phase_function, 0), 0.95f);
    EXPECT_EQ(pb->GetFloat(sss_diffuse_amount, 0), 0.0f);
    // A preset row has no overall colour, so the block's default of 1 must survive.
    EXPECT_EQ(pb->GetColor(sss_overall_color, 0).r, 1.0f);
    pb->SetValue(sss_preset, 0, 0);  // "Custom" changes nothing
    EXPECT_FLOAT_EQ(pb->GetFloat(sss_scatter_radius, 0), 300);
    // A value set by hand after a preset must stay as set.
    pb->SetValue(sss_scatter_radius, 0, 2.0f);
    EXPECT_FLOAT_EQ(pb->GetFloat(sss_scatter_radius, 0), 2);
}

TEST(FastSSS2Material, ControlIdsSlotsAndViewportColour) {
    ParamBlockDesc2* d = fastSSS2BlockDesc();
    EXPECT_EQ(d->NumMaps(), 5);
    // Ids 3 and 71 are the bump map and the displacement multiplier, which have no enumerator. The
    // scatter radius and the file name may share control 1002 because they sit in different
    // rollouts.
    struct Want {
        ParamID id;
        int map;
        std::vector<int> ids;
    } wants[] = {{sss_preset, 0, {100}},
                 {sss_prepass_rate, 0, {101, 102}},
                 {sss_IOR, 0, {107, 108}},
                 {sss_overall_color, 1, {109}},
                 {sss_scatter_radius, 1, {1001, 1002}},
                 {sss_phase_function, 1, {115, 116}},
                 {sss_reflection_depth, 2, {125, 126}},
                 {sss_prepass_mode, 3, {139}},
                 {sss_prepass_fileName, 3, {1002}},
                 {3, 4, {140}},
                 {71, 4, {182, 183}}};
    for (const Want& w : wants) {
        const ParamDef* p = d->FindParamDef(w.id);
        ASSERT_NE(p, nullptr) << w.id;
        EXPECT_EQ(p->map_id, w.map) << p->int_name;
        EXPECT_EQ(p->ctrl_IDs, w.ids) << p->int_name;
    }
    EXPECT_EQ(d->FindParamDef(sss_prepass_fileName)->asset_type, 7);
    auto* element = static_cast<LumoFastSSS2Element*>(GetFastSSS2ElementDesc()->Create(FALSE));
    EXPECT_EQ(element->GetParamBlock(0)->GetDesc()->FindParamDef(kMultiplier)->ctrl_IDs,
              (std::vector<int>{186, 187}));
    EXPECT_EQ(element->getAlias(), 133);
    element->DeleteThis();

    Material mat;
    EXPECT_EQ(mat.m->SubAnimName(0), "Params");
    // Sub-animation 0 is the block and the slots follow it, so 11 is slot 10, displacement.
    EXPECT_EQ(mat.m->SubAnimName(11), "displacement_texture");
    // Slots run from 0 to 10; an index beyond them must give a placeholder name.
    EXPECT_EQ(mat.m->GetSubTexmapSlotName(12), "???");
    // No Update comes first, so a freshly made material must already give a usable viewport
    // colour.
    Color c = mat.m->GetDiffuse();
    EXPECT_FLOAT_EQ(c.r, 0.75f);
    EXPECT_NE(mat.m->GetInterface(kLumoRenderMtlInterfaceID), nullptr);
}

TEST(FastSSS2Material, UpdateFillsTheSnapshotWithTheSceneUnit) {
    // The master scale is global, so the end of the test restores the default for the tests that
    // follow.
    SetMasterScale(0.01);  // centimetres
    Material mat;
    mat.pb()->SetValue(sss_scale, 0, 2.0f);
    // Entry 3 of the list is "Raytraced (refractive)"; entry 2 is the solid kind.
    mat.pb()->SetValue(sss_single_scatter, 0, 3);
    Interval valid = FOREVER;
    mat.m->Update(0, valid);
    EXPECT_FLOAT_EQ(mat.m->lengthFactor(), 0.5f);  // 100 / 2 x 0.01
    // With the default radius of 1, the default scatter colour of 0.5 and the length factor of
    // 0.5, the expected value comes to 1.
    EXPECT_FLOAT_EQ(mat.m->snapshot().meanFreePath[0], 1 * 0.5f / 0.5f);
    EXPECT_EQ(mat.m->snapshot().singleScatter, 2) << "refractive is stored as raytraced";
    mat.pb()->SetValue(sss_prepass_mode, 0, 2);
    // The time asked for is both ends of the interval, so the answer holds for that one time and
    // not for a neighbouring frame.
    EXPECT_TRUE(mat.m->Validity(5) == Interval(5, 5)) << "from file: valid for the frame";
    SetMasterScale(kDefaultMetresPerUnit);
}

TEST(FastSSS2Material, LightMapsRegisteredOrSharedByPrepassId) {
    // Declared before the materials, so it is destroyed after them.
    LumoCore core;
    // The third material keeps the default prepass id of 0, and so does the last, which has both
    // lighting directions turned off.
    Material a, b, c, off;
    a.pb()->SetValue(sss_prepass_id, 0, 5);
    b.pb()->SetValue(sss_prepass_id, 0, 5);
    off.pb()->SetValue(sss_front_lighting, 0, 0);
    off.pb()->SetValue(sss_back_lighting, 0, 0);
    // The order matters: the first material with id 5 registers its map, and the second must then
    // find it.
    for (Material* m : {&a, &b, &c, &off})
        m->m->renderBegin(0, &core);
    EXPECT_EQ(core.getNumIrradianceMapOwners(), 2) << "the first of id 5, and id 0's own";
    EXPECT_EQ(a.m->snapshot().activeLightMap, &a.m->snapshot().lightMap);
    EXPECT_EQ(b.m->snapshot().activeLightMap, &a.m->snapshot().lightMap);
    // A material that borrows a map registers none, so its own map keeps the index -1.
    EXPECT_EQ(b.m->snapshot().lightMap.ownerIndex, -1);
    EXPECT_EQ(c.m->snapshot().activeLightMap, &c.m->snapshot().lightMap);
    // With neither front nor back lighting there is nothing to store, so no map is active, not
    // even its own.
    EXPECT_EQ(off.m->snapshot().activeLightMap, nullptr);
    EXPECT_NE(core.getInterface(kSSSPrepassIDInterface), nullptr);
    EXPECT_TRUE(a.m->shading().hasPools());
    // Must run while the materials are alive, since the core still holds what they registered.
    for (Material* m : {&a, &b, &c, &off})
        m->m->renderEnd(&core);
    // The sharing table is a member of a material, so the core must let go of it before that
    // material is deleted.
    EXPECT_EQ(core.getInterface(kSSSPrepassIDInterface), nullptr);
    EXPECT_FALSE(a.m->shading().hasPools());
}

// What asset tracking sees of the light-map file in each prepass mode.
struct Assets : IEnumAuxAssetsCallback {
    // The plain route: the callback gets the file name and has no way to change it.
    void RecordAsset(const MaxSDK::AssetManagement::AssetUser& a) override {
        recorded.push_back(a.GetFileName());
    }
    // The accessor route: besides the name it tells input from output and lets the callback set
    // another path.
    void DeclareAsset(MaxSDK::AssetManagement::IAssetAccessor& a) override {
        declared.push_back(a.GetAsset().GetFileName());
        input = a.IsInputAsset();
        type = a.GetAssetType();
        desc = a.GetAssetDesc();
        // An empty path leaves the asset as it is, so the table of cases below does not alter the
        // block.
        if (!repath.empty())
            a.SetAsset(MaxSDK::AssetManagement::IAssetManager::GetInstance()->GetAsset(
                repath, MaxSDK::AssetManagement::kRenderFileAsset));
    }
    std::vector<MSTR> recorded, declared;
    bool input = false;
    // Starts at a value that differs from the expected 7, so a type that was not delivered shows
    // up.
    int type = -1;
    std::string desc, repath;
};

TEST(FastSSS2Material, LightMapFileIsAnOutputInMode1AndAnInputInMode2) {
    Material mat;
    mat.pb()->SetValue(sss_prepass_fileName, 0, "maps/skin.lxsssmap");
    // A file name is set throughout, so in mode 0 it is the mode that keeps it back. The accessor
    // flag swaps recording for declaring. The missing-only flag drops the file in mode 1, where
    // the render has yet to write it, and keeps it in mode 2, where the render has to read it.
    struct Case {
        int mode;
        DWORD flags;
        std::vector<MSTR> recorded, declared;
        bool input;
    } cases[] = {
        {0, 0, {}, {}, false},
        {0, FILE_ENUM_ACCESSOR_INTERFACE, {}, {}, false},
        {1, 0, {"maps/skin.lxsssmap"}, {}, false},
        {1, FILE_ENUM_MISSING_ONLY, {}, {}, false},  // an output not written yet is not missing
        {1, FILE_ENUM_ACCESSOR_INTERFACE, {}, {"maps/skin.lxsssmap"}, false},
        {2, 0, {"maps/skin.lxsssmap"}, {}, true},
        {2, FILE_ENUM_MISSING_ONLY, {"maps/skin.lxsssmap"}, {}, true},
        {2, FILE_ENUM_ACCESSOR_INTERFACE, {}, {"maps/skin.lxsssmap"}, true},
    };
    for (const Case& c : cases) {
        mat.pb()->SetValue(sss_prepass_mode, 0, c.mode);
        Assets assets;
        mat.m->EnumAuxFiles(assets, c.flags);
        SCOPED_TRACE("mode " + std::to_string(c.mode) + " flags " + std::to_string(c.flags));
        EXPECT_EQ(assets.recorded, c.recorded);
        EXPECT_EQ(assets.declared, c.declared);
        // Direction, type and description arrive through DeclareAsset alone, so a case without a
        // declaration has nothing to compare.
        if (!c.declared.empty()) {
            EXPECT_EQ(assets.input, c.input);
            EXPECT_EQ(assets.type, 7);
            EXPECT_EQ(assets.desc, "LumoFastSSS2 irradiance map");
        }
    }
    // The last case left the mode at 2, so the file is declared again, and the path set through
    // the accessor must end up in the block.
    Assets repath;
    repath.repath = "moved/skin.lxsssmap";
    mat.m->EnumAuxFiles(repath, FILE_ENUM_ACCESSOR_INTERFACE);
    EXPECT_STREQ(mat.pb()->GetStr(sss_prepass_fileName, 0), "moved/skin.lxsssmap");

    mat.pb()->SetValue(sss_prepass_fileName, 0, "");
    Assets none;
    mat.m->EnumAuxFiles(none, FILE_ENUM_ACCESSOR_INTERFACE);
    EXPECT_TRUE(none.declared.empty()) << "no file name: nothing to declare";
}

TEST(FastSSS2Material, HostRenderBeginSetsTheMaterialEditorFlag) {
    Material mat;
    EXPECT_EQ(mat.m->RenderBegin(0, 1), 1);
    EXPECT_EQ(mat.m->materialEditorFlag(), 1);
    EXPECT_EQ(mat.m->RenderEnd(0), 1);
    // 0x6 is binary 110: other bits are set but bit 0 is clear, so this call must also undo the
    // flag left by the one before.
    EXPECT_EQ(mat.m->RenderBegin(0, 0x6), 1);
    EXPECT_EQ(mat.m->materialEditorFlag(), 0) << "only bit 0 is the editor's";
}

// Every parameter of the block as text, for comparing two materials whole.
std::vector<std::string> blockValues(IParamBlock2* pb) {
    std::vector<std::string> values;
    for (int i = 0; i < pb->NumParams(); ++i) {
        // Ids have no relation to position (the first row is id 61), so the walk goes by index and
        // looks up the id.
        ParamID id = pb->IndextoID(i);
        std::ostringstream v;
        v << id << ": ";
        switch (BaseType(pb->GetParameterType(id))) {
            case TYPE_FLOAT:
            case TYPE_WORLD:
            case TYPE_PCNT_FRAC:
            case TYPE_ANGLE:
                // The stream writes six significant digits by default, so floats are compared to
                // that precision.
                v << pb->GetFloat(id, 0);
                break;
            case TYPE_INT:
            case TYPE_BOOL:
            case TYPE_INDEX:
            case TYPE_RADIOBTN_INDEX:
                v << pb->GetInt(id, 0);
                break;
            case TYPE_RGBA: {
                Color c = pb->GetColor(id, 0);
                v << c.r << ' ' << c.g << ' ' << c.b;
                break;
            }
            case TYPE_STRING:
            case TYPE_FILENAME: {
                const char* text = pb->GetStr(id, 0);
                // Streaming a null char pointer is undefined, so an unset string gets a text of
                // its own, which also tells it from an empty one.
                v << (text ? text : "(null)");
                break;
            }
            case TYPE_TEXMAP:
                // Records just whether a map is there, because a loaded or cloned map has another
                // address.
                v << (pb->GetTexmap(id, 0) ? "map" : "none");
                break;
            default:
                // An unhandled type still yields a line, so the list keeps one entry per
                // parameter.
                v << "type " << pb->GetParameterType(id);
        }
        values.push_back(v.str());
    }
    return values;
}

TEST(FastSSS2Material, SavedSceneLoadsTheSameMaterial) {
    host::registerBuiltinClasses();
    // The loader has to find the material's class in the directory to create it from the saved
    // scene.
    host::ClassDirectory::instance().add(GetFastSSS2Desc());
    Interface* ip = GetCOREInterface();
    ip->ResetScene();
    INode* node = ip->CreateObjectNode(nullptr);
    node->SetName("sphere");
    auto* mtl = static_cast<LumoFastSSS2*>(GetFastSSS2Desc()->Create(FALSE));
    IParamBlock2* pb = mtl->GetParamBlock(0);
    pb->SetValue(sss_preset, 0, 3);  // a preset, then tweaks on top of it in every rollout
    pb->SetValue(sss_scale, 0, 20.0f);
    // This and the radius come after the preset because a preset row holds both and would
    // overwrite them. A load that applied the preset again over the restored values would show up
    // here too.
    pb->SetValue(sss_IOR, 0, 1.45f);
    pb->SetValue(sss_scatter_radius, 0, 3.5f);
    pb->SetValue(sss_reflection_depth, 0, 3);
    pb->SetValue(sss_prepass_id, 0, 4);
    pb->SetValue(sss_prepass_mode, 0, 2);
    pb->SetValue(sss_prepass_fileName, 0, "maps/skin.lxsssmap");
    pb->SetValue(sss_overall_color, 0, Color(0.25f, 0.5f, 0.75f));
    node->SetMtl(mtl);
    // Taken before the reset, after which the old material and its block are not touched again.
    std::vector<std::string> saved = blockValues(pb);
    std::vector<std::uint8_t> bytes = host::SaveScene(ip);
    ip->ResetScene();

    std::string error;
    ASSERT_TRUE(host::LoadScene(ip, bytes.data(), bytes.size(), error)) << error;
    // The node is found by the name given above; the cast gives null if an object of another class
    // came back.
    auto* back = dynamic_cast<LumoFastSSS2*>(ip->GetINodeByName("sphere")->GetMtl());
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(blockValues(back->GetParamBlock(0)), saved);
    // The scene is emptied before the class is removed, so no loaded material outlives its
    // registration.
    ip->ResetScene();
    host::ClassDirectory::instance().remove(GetFastSSS2Desc());
}

TEST(FastSSS2Material, CloneCopiesEveryValueIntoBlocksAndMapsOfItsOwn) {
    host::registerBuiltinClasses();
    Material mat;
    IParamBlock2* pb = mat.pb();
    pb->SetValue(sss_preset, 0, 4);
    pb->SetValue(sss_IOR, 0, 1.45f);
    pb->SetValue(sss_prepass_fileName, 0, "skin.lxsssmap");
    Texmap* checker = static_cast<Texmap*>(GetCheckerDesc()->Create(FALSE));
    pb->SetValue(kTextureSlots[kSlotSSSColor].texmap, 0, checker);
    // The name and the channel id are not block parameters, so the comparison of block values
    // cannot cover them.
    mat.m->SetName("skin");
    mat.m->SetGBufID(3);
    Interval valid = FOREVER;
    // Fills the original's snapshot with 1.45, to be compared again once the copy has been
    // updated.
    mat.m->Update(0, valid);

    RemapDir remap;
    auto* copy = dynamic_cast<LumoFastSSS2*>(mat.m->Clone(remap));
    ASSERT_NE(copy, nullptr);
    IParamBlock2* copied = copy->GetParamBlock(0);
    ASSERT_NE(copied, pb);
    EXPECT_EQ(blockValues(copied), blockValues(pb));
    EXPECT_EQ(copy->GetName(), "skin");
    EXPECT_EQ(copy->GetGBufID(), 3);
    // The block comparison sees only that a map is present; these checks show that it is a
    // different object of the same class.
    Texmap* copiedMap = copied->GetTexmap(kTextureSlots[kSlotSSSColor].texmap, 0);
    ASSERT_NE(copiedMap, nullptr);
    EXPECT_NE(copiedMap, checker) << "the map is cloned with the material";
    EXPECT_EQ(copiedMap->ClassID(), checkerClassID);
    EXPECT_NE(copy->GetInterface(kLumoRenderMtlInterfaceID), nullptr);

    // The copy's cache is invalid until its first Update, which reads its own block.
    copied->SetValue(sss_IOR, 0, 2.0f);
    EXPECT_FLOAT_EQ(pb->GetFloat(sss_IOR, 0), 1.45f);
    // Widened again because the earlier Update may have narrowed it.
    valid = FOREVER;
    copy->Update(0, valid);
    EXPECT_FLOAT_EQ(copy->snapshot().IOR, 2.0f);
    // The original's snapshot must not follow the copy, which shows that the two do not share one.
    EXPECT_FLOAT_EQ(mat.m->snapshot().IOR, 1.45f);
    // The copy is not in a holder, so it is released by hand.
    copy->DeleteThis();
}

// A map of one grey level, whose needs and validity a test chooses.
class GreyMap : public Texmap {
  public:
    // Half of full displacement, so the multiplier shows in the result: at 50 percent, 0.5 x 0.5 =
    // 0.25.
    float EvalMono(ShadeContext&) override { return 0.5f; }
    ULONG Requirements(int) override { return MTLREQ_UV; }
    // A bounded interval, so the test can tell the map's own validity from FOREVER.
    Interval Validity(TimeValue) override { return Interval(0, 1600); }
};

TEST(FastSSS2Material, DisplacementComesFromItsSlotWhenOnWithAMultiplier) {
    // A multiplier of 0 and a slot turned off both give no displacement and no requirement, but
    // they differ in validity: the map that is on still limits it to 0 to 1600, while the one that
    // is off leaves it at FOREVER.
    struct Case {
        bool map;
        int on;
        float multiplier;  // percent
        float displacement;
        ULONG local;
        Interval validity;
    } cases[] = {
        {false, 1, 100, 0, 0, FOREVER},
        {true, 1, 100, 0.5f, MTLREQ_DISPLACEMAP, Interval(0, 1600)},
        {true, 1, 50, 0.25f, MTLREQ_DISPLACEMAP, Interval(0, 1600)},
        {true, 1, 0, 0, 0, Interval(0, 1600)},
        {true, 0, 100, 0, 0, FOREVER},
    };
    const TextureSlotParams& d = kTextureSlots[kSlotDisplacement];
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << "map " << c.map << " on " << c.on << " multiplier " << c.multiplier);
        Material mat;
        IParamBlock2* pb = mat.pb();
        if (c.map)
            pb->SetValue(d.texmap, 0, new GreyMap);
        pb->SetValue(d.on, 0, c.on);
        pb->SetValue(d.multiplier, 0, c.multiplier);
        Interval valid = FOREVER;
        // Caches the slot's map, switch and multiplier, from which EvalDisplacement works.
        mat.m->Update(0, valid);
        // An empty context will do, because GreyMap does not look at it.
        LumoContext ctx;
        EXPECT_FLOAT_EQ(mat.m->EvalDisplacement(ctx), c.displacement);
        EXPECT_EQ(mat.m->LocalRequirements(0), c.local);
        EXPECT_TRUE(mat.m->DisplacementValidity(0) == c.validity);
        // Every slot that is on passes on what its map needs, whatever its multiplier.
        ULONG all = c.local | (c.map && c.on ? MTLREQ_UV : 0);
        EXPECT_EQ(mat.m->Requirements(0), all);
    }
    // A slot that is off asks for nothing of its map.
    Material mat;
    mat.pb()->SetValue(kTextureSlots[kSlotBump].texmap, 0, new GreyMap);
    mat.pb()->SetValue(kTextureSlots[kSlotBump].on, 0, 0);
    // No Update runs between these changes and the checks, so the answer must follow the block as
    // it stands.
    EXPECT_EQ(mat.m->Requirements(0), 0u);
    mat.pb()->SetValue(kTextureSlots[kSlotBump].on, 0, 1);
    EXPECT_EQ(mat.m->Requirements(0), MTLREQ_UV);
}

// The five rollouts and both procedures, driven by messages as the editor drives them.
TEST(FastSSS2Material, RolloutsLabelAndPrepassFileBrowse) {
    Material mat;
    IMtlParams editor;
    mat.pb()->SetValue(sss_prepass_mode, 0, 0);
    ParamDlg* dlg = mat.m->CreateParamDlg(nullptr, &editor);
    // An assertion, because the lines below index into the pages.
    ASSERT_EQ(editor.RollupPages().size(), 5u);
    EXPECT_EQ(editor.RollupPages()[1].title, "Diffuse and sub-surface scattering layers");
    // Pages come in rollout order, so these indices are the block's map numbers.
    HWND diffuse = editor.RollupPages()[1].window, options = editor.RollupPages()[3].window;
    char text[200] = {};
    GetDlgItemTextA(diffuse, kScatterRadiusLabelId, text, sizeof text);
    EXPECT_EQ(std::string(text).size(), 78u);
    // rfind with position 0 matches only at the start, so this checks the label's beginning; the
    // size above covers the rest of its length.
    EXPECT_EQ(std::string(text).rfind("scatter radius (in cm)", 0), 0u);
    HWND browse = GetDlgItem(options, kPrepassBrowseId);
    ASSERT_NE(browse, nullptr);
    EXPECT_FALSE(IsWindowEnabled(browse)) << "no file in single-frame mode";
    mat.pb()->SetValue(sss_prepass_mode, 0, 2);
    // The dialog is already open, so the change of mode in the block alone must enable the button.
    EXPECT_TRUE(IsWindowEnabled(browse));

    // The browse button opens the open dialog in "From file" mode; the choice is kept.
    std::string seenTitle;
    // Starts as true so that the later check for false also proves that the handler ran.
    bool sawSave = true;
    // Answers in place of a real dialog. It captures locals by reference, so the old handler must
    // be back before they go out of scope.
    auto old = win::setFileDialogHandler(
        [&](win::FileDialogKind kind, OPENFILENAMEA& ofn) -> std::optional<std::string> {
            seenTitle = ofn.lpstrTitle;
            sawSave = kind == win::FileDialogKind::Save;
            // One for the map files and one for all files, as the filter string lists them.
            EXPECT_EQ(win::fileDialogFilters(ofn).size(), 2u);
            return std::string("/maps/skin.lxsssmap");
        });
    // A high word of 0 means a button click. SendMessage returns after the message is handled, so
    // the results can be checked at once.
    SendMessageA(options, WM_COMMAND, MAKEWPARAM(kPrepassBrowseId, 0), 0);
    EXPECT_EQ(seenTitle, "Choose LumoFastSSS2 illuminance map file");
    EXPECT_FALSE(sawSave);
    EXPECT_STREQ(mat.pb()->GetStr(sss_prepass_fileName, 0), "/maps/skin.lxsssmap");
    mat.pb()->SetValue(sss_prepass_mode, 0, 1);
    SendMessageA(options, WM_COMMAND, MAKEWPARAM(kPrepassBrowseId, 0), 0);
    EXPECT_TRUE(sawSave) << "autosave asks where to write";
    win::setFileDialogHandler(old);
    // Deleted while the material and the editor still exist; its pages must leave the editor with
    // it.
    dlg->DeleteThis();
    EXPECT_TRUE(editor.RollupPages().empty());
}

}  // namespace
}  // namespace LumoUtils
