/*
 * Implements a physical camera whose settings live in a parameter block. Changes to the block,
 * from the rollouts or from code, arrive in NotifyRefChanged, which keeps linked values in step:
 * focal length with field of view, white balance colour with preset and temperature, scene targets
 * with the targeted switch. Viewports get a sheared transform from Eval and a matching field of
 * view from EvalCameraState; between renderBegin and renderEnd, the rendering flag makes Eval
 * return an identity transform instead. The preset colours must be complete before the constructor
 * applies the first preset.
 */
#include "lumo_camera.h"

#include <cmath>
#include <cstring>

#include <host/control.h>
#include <host/hold.h>
#include <host/macro_recorder.h>
#include <host/target.h>
#include <host/tone_operator.h>

#include "color_space.h"
#include "file_asset_accessor.h"
#include "lumocore/core.h"
#include "lumocore/progress_log.h"
#include "lumorender/pb2_template.h"
#include "lumorender/render_settings.h"
#include "sctex.h"

namespace {

constexpr USHORT kVersionChunk = 0x300;
// Written by Save and compared in convertLegacyParams; a change in what saved values mean needs a
// higher number and a step there.
constexpr std::int32_t kParamVersion = 2;
constexpr double kPi = 3.14159265358979323846;
constexpr RefMessage kDisplayChanged = 0x211;

// Presets 0 Custom .. 7 Temperature, each scaled so that its largest component is 1. The
// black-body entries come in when the first camera is built: the colour tables are ready then.
Color whiteBalancePresetColors[8] = {{1, 1, 1}, {1, 1, 1}, {0.75f, 0.8863636f, 1.0f}};

// Fills entries 3 to 7. Kelvin values are scaled slightly first, so 6500 becomes about 6503.6. The
// last 6500 belongs to Temperature and equals that parameter's default.
void completePresetColors() {
    const float kelvin[5] = {7500, 6500, 5500, 5000, 6500};
    for (int i = 0; i < 5; ++i)
        whiteBalancePresetColors[3 + i] = LumoUtils::blackbodyColor(kelvin[i] * 1.0005563f);
    // Entry 2 already peaks at 1 and stays as it is. A black entry is left alone, since dividing
    // by its maximum would divide by zero.
    for (Color& c : whiteBalancePresetColors) {
        float m = c.maxComponent();
        if (m > 0)
            c = c / m;
    }
}

// Receives the camera as a bare pointer, which is why the destructor has to unregister it.
void unitsChanged(void* param, NotifyInfo*) {
    auto* camera = static_cast<LumoCamera*>(param);
    camera->NotifyDependents(FOREVER, PART_ALL, REFMSG_CHANGE);
    if (Interface* ip = GetCOREInterface())
        ip->RedrawViews(ip->GetTime());
}

// Every map below the distortion texture, depth first, loaded and updated for t.
void prepareTexmap(Texmap* map, TimeValue t) {
    // Ends the recursion, and also covers empty sub-map slots and a camera without a distortion
    // map.
    if (!map)
        return;
    Interval valid = FOREVER;
    // Updated before loading so that the map is set for t when it looks for its files, and again
    // afterwards with the files in place. The narrowed interval is not passed on.
    map->Update(t, valid);
    map->LoadMapFiles(t);
    map->Update(t, valid);
    for (int i = 0; i < map->NumSubTexmaps(); ++i)
        prepareTexmap(map->GetSubTexmap(i), t);
}

}  // namespace

// Numbers outside 0 to 7 give white, so callers needn't check the range.
Color whiteBalancePresetColor(int preset) {
    return preset >= 0 && preset < 8 ? whiteBalancePresetColors[preset] : Color(1, 1, 1);
}

LumoCamera::LumoCamera() {
    static bool first = true;
    // Runs once per process, for the first camera. The descriptor must be initialised before
    // MakeAutoParamBlocks uses it, and the colours must be ready before the preset is set at the
    // end.
    if (first) {
        first = false;
        LumoUtils::initPBlockDesc(lumoCameraParamBlockDesc());
        completePresetColors();
    }
    // Makes the block and hands it over through SetReference(0), so pblock can't be used above
    // this line.
    GetLumoCameraDesc()->MakeAutoParamBlocks(this);
    cachedTargetDistance = pblock->GetFloat(pc_target_distance, 0);
    RegisterNotification(unitsChanged, this, NOTIFY_UNITS_CHANGE);
    // Writing the preset back onto itself looks idle, but the change notice runs
    // applyWhiteBalancePreset. Without it a new camera would have preset 4 (D65) beside the
    // default white colour.
    pblock->SetValue(pc_whiteBalance_preset, 0, pblock->GetInt(pc_whiteBalance_preset, 0));
}

LumoCamera::~LumoCamera() {
    UnRegisterNotification(unitsChanged, this, NOTIFY_UNITS_CHANGE);
}

ReferenceTarget* LumoCamera::GetReference(int i) {
    if (i == 0)
        return pblock;
    return i == 1 ? distortionTexmap : nullptr;
}

// A target of the wrong type is stored as null, because dynamic_cast fails on it.
void LumoCamera::SetReference(int i, ReferenceTarget* target) {
    if (i == 0)
        pblock = dynamic_cast<IParamBlock2*>(target);
    else if (i == 1)
        distortionTexmap = dynamic_cast<Texmap*>(target);
}

ReferenceTarget* LumoCamera::Clone(RemapDir& remap) {
    auto* copy = new LumoCamera;
    BaseClone(this, copy, remap);
    // The constructor has already given the copy a default block; the clone of this camera's block
    // takes its place.
    copy->ReplaceReference(0, remap.CloneRef(pblock));
    copy->paramVersion = paramVersion;
    return copy;
}

void* LumoCamera::GetInterface(ULONG id) {
    // The cast matters: the caller gets a void pointer and turns it back into this base class,
    // whose address may differ from that of the whole object.
    if (id == LumoUtils::kLumoCameraInterfaceID)
        return static_cast<LumoUtils::LumoCamera*>(this);
    return GenCamera::GetInterface(id);
}

ObjectState LumoCamera::Eval(TimeValue t) {
    ObjectState os(this);
    // The identity applies while rendering. Otherwise the matrix depends on parameters that can be
    // animated, so the result is declared valid for the single time t.
    Matrix3 tm = rendering ? Matrix3() : computeShiftedObjectTM(t);
    os.SetTM(&tm, Interval(t, t));
    return os;
}

// Points are row vectors here, so the shear acts first and then the tilt. T is half the view width
// at distance 1. With a 90 degree view T is 1, and a horizontal offset of 0.5 makes row 2 (1, 0,
// 1): a point at (0, 0, -10) moves to (-10, 0, -10), half the picture width.
Matrix3 LumoCamera::computeShiftedObjectTM(TimeValue t) {
    Matrix3 tilt;
    tilt.SetRow(0, Point3(1, 0, -pblock->GetFloat(pc_lens_horShift, t)).Normalize());
    tilt.SetRow(1, Point3(0, 1, -pblock->GetFloat(pc_lens_shift, t)).Normalize());
    double T = std::tan(computeFov(t, ownParams, lastRenderer, 1) / 2);
    Matrix3 shear;
    shear.SetRow(2, Point3(float(2 * pblock->GetFloat(pc_horizontal_offset, t) * T),
                           float(2 * pblock->GetFloat(pc_vertical_offset, t) * T), 1));
    return shear * tilt;
}

namespace {

// The lens file as an asset of the camera's block.
class LumoCameraAssetAccessor : public LumoUtils::FileAssetAccessor {
  public:
    explicit LumoCameraAssetAccessor(LumoCamera* camera)
        : FileAssetAccessor(camera, pc_lens_file, MaxSDK::AssetManagement::kBitmapAsset) {}
};

}  // namespace

void LumoCamera::EnumAuxFiles(AssetEnumCallback& callback, DWORD flags) {
    LumoCameraAssetAccessor accessor(this);
    LumoUtils::enumFileAsset(accessor, callback, flags);
    GenCamera::EnumAuxFiles(callback, flags);
}

Interval LumoCamera::ObjectValidity(TimeValue t) {
    return pblock->GetValidity(t);
}

// Save and load ------------------------------------------------------------------------------

IOResult LumoCamera::Save(ISave* isave) {
    isave->BeginChunk(kVersionChunk);
    std::int32_t version = kParamVersion;
    ULONG written = 0;
    IOResult r = isave->Write(&version, sizeof version, &written);
    isave->EndChunk();
    return r;
}

IOResult LumoCamera::Load(ILoad* iload) {
    // Zero stands for a scene saved without a version chunk.
    paramVersion = 0;
    iload->RegisterPostLoadCallback(this);
    for (;;) {
        IOResult r = iload->OpenChunk();
        if (r == IO_END)
            break;
        if (r != IO_OK)
            return r;
        // Chunks with other ids are closed unread, so data this code doesn't know won't stop a
        // load.
        if (iload->CurChunkID() == kVersionChunk) {
            ULONG read = 0;
            IOResult rr = iload->Read(&paramVersion, sizeof paramVersion, &read);
            if (rr != IO_OK)
                return rr;
        }
        iload->CloseChunk();
    }
    return IO_OK;
}

// Each step covers the versions before its change, so a version 0 camera goes through both and a
// version 1 camera through the second. A second call changes no parameters, as the version is then
// current.
void LumoCamera::convertLegacyParams() {
    if (paramVersion == 0) {
        pblock->SetValue(pc_legacy_ISO, 0, 1);
        // Preset 0 is Custom, which leaves the saved white balance colour as it is.
        pblock->SetValue(pc_whiteBalance_preset, 0, 0);
        pblock->SetValue(pc_systemLightingUnits, 0, 0);
    }
    if (paramVersion < 2) {
        pblock->SetValue(pc_lens_horShift, 0, 0.0f);
        pblock->SetValue(pc_horizontal_offset, 0, 0.0f);
        pblock->SetValue(pc_vertical_offset, 0, 0.0f);
    }
    paramVersion = kParamVersion;
    cachedTargetDistance = pblock->GetFloat(pc_target_distance, 0);
}

// Parameter changes --------------------------------------------------------------------------

void LumoCamera::followLens(TimeValue t, bool fitFocal) {
    // With fitFocal, the field of view leads and the focal length is solved from it; otherwise the
    // focal length leads. A result that is infinite or not a number is dropped, and the old value
    // stays. computeFov works in radians and pc_fov holds degrees, so 0.8 is stored as about
    // 45.84.
    if (fitFocal) {
        fillParamsFitFov(t, ownParams, lastRenderer);
        if (std::isfinite(ownParams.focalLengthMm))
            setQuietly(pc_focal_length, t, ownParams.focalLengthMm);
    } else {
        float fov = computeFov(t, ownParams, lastRenderer, 1);
        if (std::isfinite(fov))
            setQuietly(pc_fov, t, float(fov * 180 / kPi));
    }
}

void LumoCamera::applyWhiteBalancePreset(TimeValue t) {
    int preset = pblock->GetInt(pc_whiteBalance_preset, 0);
    Color c = whiteBalancePresetColor(preset);
    // Custom and unknown presets leave the colour untouched; 1 to 6 come from the table, and 7 is
    // worked out from the current temperature.
    bool set = preset > 0 && preset < 8;
    if (preset == 7) {
        c = LumoUtils::blackbodyColor(pblock->GetFloat(pc_temperature, t));
        float m = c.maxComponent();
        set = m > 0;
        if (set)
            c = c / m;
    }
    // While this is set, the notice for pc_whiteBalance doesn't switch the preset back to Custom,
    // which would undo the choice being applied.
    whiteBalanceUpdating = 1;
    if (set)
        pblock->SetValue(pc_whiteBalance, t, c);
    whiteBalanceUpdating = 0;
}

void LumoCamera::setWhiteBalanceFromTemperature(TimeValue t) {
    Color c = LumoUtils::blackbodyColor(pblock->GetFloat(pc_temperature, t));
    float m = c.maxComponent();
    // Too cold for a colour: the balance stays as it was rather than turning black.
    if (!(m > 0))
        return;
    whiteBalanceUpdating = 1;
    pblock->SetValue(pc_whiteBalance, t, c / m);
    whiteBalanceUpdating = 0;
}

RefResult LumoCamera::NotifyRefChanged(Interval, ReferenceTarget* target, PartID&,
                                       RefMessage message) {
    // The map is going away, so the pointer must be dropped before something evaluates it.
    if (message == REFMSG_TARGET_DELETED && target == distortionTexmap) {
        distortionTexmap = nullptr;
        return REF_SUCCEED;
    }
    if (target != pblock || !pblock)
        return REF_SUCCEED;
    // The notice doesn't say which parameter changed, so the block is asked. The steps below may
    // set further parameters and bring control back in here.
    ParamID id = pblock->LastNotifyParamID();
    if (IParamMap2* basic = pblock->GetMap(pc_map_basic))
        basic->Invalidate(id);
    Interface* ip = GetCOREInterface();
    TimeValue t = ip ? ip->GetTime() : 0;
    bool specifyFov = pblock->GetInt(pc_specify_fov, t) != 0;
    switch (id) {
        case pc_targeted:
            updateTargetSetup(t);
            updateDialogState(t, pblock->GetMap(pc_map_basic));
            break;
        case pc_vignetting:
        case pc_type:
        case pc_lens_shift_auto:
        case pc_specify_fov:
            updateDialogState(t, pblock->GetMap(pc_map_basic));
            break;
        case pc_distortion_type:
            updateDialogState(t, pblock->GetMap(pc_map_distortion));
            break;
        case pc_film_width:
        case pc_zoom_factor:
        case pc_distortion:
        case pc_target_distance:
        case pc_focus_distance:
            // These values affect the link between focal length and field of view, so the one the
            // user didn't specify is worked out again. With specify_fov on, a new film width
            // changes the focal length; with it off, the field of view.
            followLens(t, specifyFov);
            break;
        case pc_focal_length:
            // The side that doesn't lead is a result, so a change to it must not drive the other
            // one.
            if (!specifyFov)
                followLens(t, false);
            break;
        case pc_fov:
            if (specifyFov)
                followLens(t, true);
            break;
        case pc_whiteBalance:
            // A colour picked by hand makes the preset Custom. That raises a notice for the
            // preset, which ends there because Custom sets no colour.
            if (!whiteBalanceUpdating)
                pblock->SetValue(pc_whiteBalance_preset, t, 0);
            break;
        case pc_whiteBalance_preset:
            applyWhiteBalancePreset(t);
            updateDialogState(t, pblock->GetMap(pc_map_basic));
            break;
        case pc_temperature:
            setWhiteBalanceFromTemperature(t);
            break;
        default:
            break;
    }
    return REF_SUCCEED;
}

// Camera queries -----------------------------------------------------------------------------

float LumoCamera::GetFOV(TimeValue t, Interval*) {
    return computeFov(t, ownParams, lastRenderer, 1);
}

// Stores degrees. The focal length follows through NotifyRefChanged, but only while specify_fov is
// on.
void LumoCamera::SetFOV(TimeValue t, float radians) {
    pblock->SetValue(pc_fov, t, float(radians * 180 / kPi));
}

// With a target, the distance is the one last measured in the scene and kept by SetTDist; the
// parameter may lag behind it.
float LumoCamera::GetTDist(TimeValue t, Interval*) {
    if (pblock->GetInt(pc_targeted, 0))
        return cachedTargetDistance;
    return pblock->GetFloat(pc_target_distance, t);
}

void LumoCamera::SetTDist(TimeValue t, float d) {
    showTargetDistance(d);
    cachedTargetDistance = d;
    if (pblock->GetInt(pc_targeted, 0))
        return;
    float current = pblock->GetFloat(pc_target_distance, t);
    // Differences under a millionth of the distance, 0.0002 at 200, are ignored, so repeated
    // measuring doesn't keep writing the parameter.
    if (std::fabs(d - current) < current * 1e-6f)
        return;
    // The distance follows the scene; no key, and nothing for the user's script.
    Interface* ip = GetCOREInterface();
    // True only when there is an interface, so the matching call at the end needs no null test.
    bool animate = ip && ip->GetAnimateButtonState();
    if (animate)
        ip->SetAnimateButtonState(FALSE);
    bool recording = macroRecorder->Enabled();
    if (recording)
        macroRecorder->Disable();
    setQuietly(pc_target_distance, t, d);
    if (recording)
        macroRecorder->Enable();
    if (animate)
        ip->SetAnimateButtonState(TRUE);
}

// Without a target nothing is measured, and the last distance stays.
void LumoCamera::UpdateTargDistance(TimeValue t, INode* node) {
    INode* target = node ? node->GetTarget() : nullptr;
    if (target)
        SetTDist(t, Length(target->GetNodeTM(t).GetTrans() - node->GetNodeTM(t).GetTrans()));
}

// One camera object can serve several instanced nodes, and each is listed. FindBaseObject looks
// beneath modifiers, so a modified camera is found too.
std::vector<INode*> LumoCamera::referencingNodes() {
    std::vector<INode*> nodes;
    if (Interface* ip = GetCOREInterface())
        for (INode* n : ip->SceneNodes())
            if (Object* o = n->GetObjectRef(); o && o->FindBaseObject() == this)
                nodes.push_back(n);
    return nodes;
}

void LumoCamera::updateTargetSetup(TimeValue t) {
    Interface* ip = GetCOREInterface();
    if (!ip)
        return;
    // The targets follow the switch; the switch's own change is the undo step.
    theHold.Suspend();
    // Undo recording is off from here to the Resume at the end; a return in between would leave it
    // off.
    if (pblock->GetInt(pc_targeted, 0)) {
        float d = pblock->GetFloat(pc_target_distance, t);
        cachedTargetDistance = d;
        // A target goes straight ahead of its camera on the local -Z axis: with d = 200, the point
        // (0, 0, -200) is taken through the node's transform. Nodes that already have a target
        // keep it.
        for (INode* node : referencingNodes())
            if (!node->GetTarget())
                host::CreateTargetFor(ip, node, Point3(0, 0, -d) * node->GetNodeTM(t), t);
    } else {
        // The parameter wasn't updated while a target set the distance, so the measured value is
        // written back before the targets go.
        pblock->SetValue(pc_target_distance, t, cachedTargetDistance);
        for (INode* node : referencingNodes()) {
            INode* target = node->GetTarget();
            if (!target)
                continue;
            // Taken before the target is deleted, since the look-at controller gets its direction
            // from it; restored below so that the camera doesn't turn.
            Matrix3 keep = node->GetNodeTM(0);
            ip->DeleteNode(target, TRUE, TRUE);
            // A plain controller, taking over what the look-at one held, in its place.
            if (node->HasAssignedTMController()) {
                Control* plain = CreatePRSControl();
                plain->Copy(node->GetTMController());
                node->SetTMController(plain);
            }
            node->SetNodeTM(0, keep);
        }
    }
    NotifyDependents(FOREVER, PART_TOPO | PART_GEOM, REFMSG_CHANGE);
    // And the views rebuild what they draw of the camera: its target line comes or goes.
    NotifyDependents(FOREVER, PART_TOPO | PART_GEOM, kDisplayChanged);
    ip->RedrawViews(ip->GetTime());
    theHold.Resume();
}

// Here 1 means near and other values far, while the environment range below uses 0 for near.
float LumoCamera::GetClipDist(TimeValue t, int which, Interval*) {
    return pblock->GetFloat(which == 1 ? pc_clip_near : pc_clip_far, t);
}

void LumoCamera::SetClipDist(TimeValue t, int which, float v) {
    pblock->SetValue(which == 1 ? pc_clip_near : pc_clip_far, t, v);
}

float LumoCamera::GetEnvRange(TimeValue t, int which, Interval*) {
    return pblock->GetFloat(which == 0 ? pc_environment_near : pc_environment_far, t);
}

void LumoCamera::SetEnvRange(TimeValue t, int which, float v) {
    pblock->SetValue(which == 0 ? pc_environment_near : pc_environment_far, t, v);
}

// Finds the field of view that goes with the sheared transform from Eval. Without offsets it comes
// out unchanged: at 60 degrees T is 0.577 and W 1.732, so A = 1.732, C = 2, S = 4 and x = 0.577,
// which is 60 degrees again.
RefResult LumoCamera::EvalCameraState(TimeValue t, Interval& valid, CameraState* cs) {
    double h = pblock->GetFloat(pc_horizontal_offset, t);
    double v = pblock->GetFloat(pc_vertical_offset, t);
    double r = std::sqrt(h * h + v * v);
    double f0 = computeFov(t, ownParams, lastRenderer, 1);
    double T = std::tan(f0 / 2);
    // The same two slopes that computeShiftedObjectTM puts in row 2 of its shear.
    double mx = 2 * h * T, my = 2 * v * T;
    double theta = std::atan(std::sqrt(mx * mx + my * my));
    double W = std::tan(std::atan((1 + 2 * r) * T) - std::atan((2 * r - 1) * T));
    double c = std::cos(theta);
    double A = W / (c * c);
    double C = 2 / c;
    double S = std::sqrt(C * C + 4 * A * W * (std::tan(theta) * std::tan(theta) + 1));
    double x = (S - C) / (2 * A);
    // Past 90 degrees W is negative and the first root with it. At 120 degrees x is -0.577, and
    // the other root, 1.732, gives 120 back.
    if (x < 0)
        x = -(C + S) / (2 * A);
    cs->isOrtho = FALSE;
    cs->fov = float(2 * std::atan(x));
    cs->tdist = GetTDist(t);
    cs->horzLine = pblock->GetInt(pc_horizon_on, t);
    cs->manualClip = pblock->GetInt(pc_clip_on, t);
    cs->hither = pblock->GetFloat(pc_clip_near, t);
    cs->yon = pblock->GetFloat(pc_clip_far, t);
    cs->nearRange = pblock->GetFloat(pc_environment_near, t);
    cs->farRange = pblock->GetFloat(pc_environment_far, t);
    valid &= Interval(t, t);
    return REF_SUCCEED;
}

// Renderer camera ------------------------------------------------------------------------------

void LumoCamera::rendererExposureModes(bool& areaMode, bool& physicalScaleMode) {
    Interface* ip = GetCOREInterface();
    Renderer* r = ip ? ip->GetCurrentRenderer() : nullptr;
    // A renderer without this interface gives null, and the modes fall back to area off and
    // physical scale on.
    auto* settings = r ? static_cast<LumoUtils::LumoRenderSettingsInterface*>(
                             r->GetInterface(LumoUtils::LUMO_RENDER_SETTINGS_INTERFACE))
                       : nullptr;
    areaMode = settings ? settings->getLegacyUnits() : false;
    physicalScaleMode = settings ? settings->getPhysicalUnits() : true;
}

float LumoCamera::physicalUnit(TimeValue t) {
    return host::physicalScale(t, 1500.0f);
}

void LumoCamera::prepareDistortionTexmap(TimeValue t) {
    prepareTexmap(distortionTexmap, t);
}

void LumoCamera::renderBegin(LumoUtils::LumoCore* renderer) {
    // Set before dependents are told, so that their new evaluation already gets the untilted
    // transform.
    rendering = 1;
    reported_.clear();
    NotifyDependents(FOREVER, PART_ALL, REFMSG_CHANGE);
    if (renderer) {
        LumoUtils::SequenceSettings& s = renderer->sequenceSettings();
        s.depthOfField = pblock->GetInt(pc_use_dof, 0) != 0;
        renderer->frameData().motionBlur = pblock->GetInt(pc_use_moblur, 0) != 0;
        int subdivs = pblock->GetInt(pc_subdivs, 0);
        // The camera has one subdivs value, and it goes into each entry of the renderer's list.
        for (int& n : s.subdivs)
            n = subdivs;
    }
    lastRenderer = renderer;
}

void LumoCamera::renderEnd(LumoUtils::LumoCore*) {
    // Cleared before the notice so that the views evaluate the tilted transform again.
    rendering = 0;
    NotifyDependents(FOREVER, PART_ALL, REFMSG_CHANGE);
}

float LumoCamera::getMetersPerUnit() {
    return float(GetMasterScale(UNITS_METERS));
}

const char* LumoCamera::cameraName() {
    INode* node = LumoUtils::findNodeForRefMaker(this);
    nodeName_ = node ? node->GetName() : "LumoPhysicalCamera";
    // The text belongs to nodeName_, so the pointer holds only until the next call or the end of
    // the camera.
    return nodeName_.c_str();
}

// Maps a pixel position through the texture: red gives the new x and green the new y, as fractions
// of the image. Without a map, or with an empty image, the point comes back unchanged.
int LumoCamera::mapThroughDistortionMap(double x, double y, double* outX, double* outY, int width,
                                        int height) {
    Texmap* tex = distortionTexmap;
    if (!tex || width <= 0 || height <= 0) {
        *outX = x, *outY = y;
        return 1;
    }
    // Keeps lookups just inside the texture's edges, so points outside the image use the border; a
    // value that is not a number becomes 1e-6.
    auto clamp = [](double v) { return v > 0.999999 ? 0.999999 : (v > 1e-6 ? v : 1e-6); };
    double u = clamp(x / width), v = clamp(y / height);
    SCTex sc;
    sc.size = 1.0f;
    // Image y runs down and texture v runs up, so v is flipped here and green is flipped back
    // below. In a 640 by 480 image, (160, 120) is looked up at (0.25, 0.75); a map holding those
    // values returns (160, 120).
    sc.uvw = Point3(float(u), float(1 - v), 0);
    sc.duvw = Point3();
    sc.point = Point3(float(x), float(y), 0);
    sc.dpoint = Point3();
    sc.screen = IPoint2{int(x), int(y)};
    sc.time = distortionTexmapTime;
    AColor c = tex->EvalColor(sc);
    *outX = width * c.r;
    *outY = (1 - c.g) * height;
    return 1;
}
