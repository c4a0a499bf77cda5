// The physical camera as the host sees it: a generic camera whose settings live in one
// parameter block. It answers the host's camera queries, keeps field of view and focal length
// in step, turns white-balance presets into a colour, converts older scenes, and is at the
// same time the renderer's camera (interface kLumoCameraInterfaceID) and the mapper of its
// distortion texture.
#pragma once

#include <set>
#include <string>
#include <vector>

#include <host.h>
#include <host/camera.h>
#include <host/graphics_window.h>
#include <host/ioapi.h>
#include <host/units.h>

#include "camera_display.h"
#include "camera_params.h"
#include "distortion_mapper.h"
#include "physical_camera_sampler.h"
#include "pinhole_camera.h"

constexpr Class_ID LUMO_CAMERA_CLASS_ID(0x405e3fee, 0x4f6513be);

class LumoCamera : public GenCamera,
                   public LumoUtils::PhysicalCameraSampler,
                   public PostLoadCallback,
                   public LumoUtils::DistortionMapper {
  public:
    LumoCamera();
    ~LumoCamera() override;

    // Host object
    void GetClassName(MSTR& name) override { name = "LumoPhysicalCamera"; }
    SClass_ID SuperClassID() override { return CAMERA_CLASS_ID; }
    Class_ID ClassID() override { return LUMO_CAMERA_CLASS_ID; }
    void InitNodeName(MSTR& name) override { name = "LumoPhysicalCamera"; }
    void DeleteThis() override { delete this; }
    int NumSubs() override { return 1; }
    Animatable* SubAnim(int i) override { return i == 0 ? pblock : nullptr; }
    MSTR SubAnimName(int i) override { return i == 0 ? "LumoPhysicalCamera Parameters" : ""; }
    int NumParamBlocks() override { return 1; }
    IParamBlock2* GetParamBlock(int i) override { return i == 0 ? pblock : nullptr; }
    IParamBlock2* GetParamBlockByID(BlockID id) override {
        return pblock && pblock->ID() == id ? pblock : nullptr;
    }
    int NumRefs() override { return 2; }
    ReferenceTarget* GetReference(int i) override;
    void SetReference(int i, ReferenceTarget* target) override;
    RefResult NotifyRefChanged(Interval changeInt, ReferenceTarget* target, PartID& part,
                               RefMessage message) override;
    ReferenceTarget* Clone(RemapDir& remap) override;
    IOResult Save(ISave* isave) override;
    IOResult Load(ILoad* iload) override;
    void* GetInterface(ULONG id) override;
    // The lens file, for the host's asset tracking; then the references' files.
    void EnumAuxFiles(AssetEnumCallback& callback, DWORD flags) override;
    void BeginEditParams(IObjParam* ip, ULONG flags, Animatable* prev) override;
    void EndEditParams(IObjParam* ip, ULONG flags, Animatable* next) override;
    CreateMouseCallBack* GetCreateMouseCallBack() override;

    // Outside a render the state carries the shifted object transform, so views through the
    // camera show shift and offsets; a render applies them itself and gets the identity.
    ObjectState Eval(TimeValue t) override;
    // The lens shifts as a tilt of the x and y axes, the frame offsets as a shear.
    Matrix3 computeShiftedObjectTM(TimeValue t);
    Interval ObjectValidity(TimeValue t) override;
    void GetLocalBoundBox(TimeValue t, INode* node, ViewExp* vpt, Box3& box) override;
    void GetWorldBoundBox(TimeValue t, INode* node, ViewExp* vpt, Box3& box) override;
    void SetExtendedDisplay(int flags) override { extDispFlags = flags; }
    // Viewports: the icon, the target line and the depth-of-field surfaces.
    int Display(TimeValue t, INode* node, ViewExp* vpt, int flags) override;
    int HitTest(TimeValue t, INode* node, int type, int crossing, int flags, IPoint2* p,
                ViewExp* vpt) override;
    // The near, far and focus points of film point (a, b) of ownParams.
    DofPoints computeDofDisplayPoints(double a, double b, const float up[2], const float view[3]);
    // The near and far clipping points of film point (a, b) of ownParams, on planes across
    // the camera's axis.
    ClipPoints computeClipDisplayPoints(TimeValue t, double a, double b, const float up[2],
                                        const float view[3]);
    // Adds the depth-of-field (and clipping) points of a coarse film grid under tm.
    void computeDisplayBox(TimeValue t, const Matrix3& tm, Box3& box);
    // The node's rotation and position, scaled to keep the icon's size on the screen.
    Matrix3 getIconTM(TimeValue t, INode* node, ViewExp* vpt);
    // show_camera_cone: Always, or Selected while the node is.
    bool showsDofSurfaces(INode* node);

    // Camera queries
    RefResult EvalCameraState(TimeValue t, Interval& valid, CameraState* cs) override;
    float GetFOV(TimeValue t, Interval* valid = nullptr) override;
    void SetFOV(TimeValue t, float radians) override;
    void SetTDist(TimeValue t, float d) override;
    float GetTDist(TimeValue t, Interval* valid = nullptr) override;
    // The distance to the node's target node, when it has one.
    void UpdateTargDistance(TimeValue t, INode* node) override;
    // A target node for each of the camera's nodes while targeted is on; none while it is off.
    void updateTargetSetup(TimeValue t);
    int GetManualClip() override { return pblock->GetInt(pc_clip_on, 0); }
    void SetManualClip(int on) override { pblock->SetValue(pc_clip_on, 0, on); }
    float GetClipDist(TimeValue t, int which, Interval* valid = nullptr) override;
    void SetClipDist(TimeValue t, int which, float v) override;
    float GetEnvRange(TimeValue t, int which, Interval* valid = nullptr) override;
    void SetEnvRange(TimeValue t, int which, float v) override;
    GenCamera* NewCamera(int) override { return new LumoCamera; }
    int Type() override { return pblock->GetInt(pc_targeted, 0) ? 1 : 0; }
    void SetType(int tp) override { pblock->SetValue(pc_targeted, 0, tp); }
    // The controller of fov (degrees).
    BOOL SetFOVControl(Control* c) override {
        pblock->SetControllerByID(pc_fov, 0, c);
        return 1;
    }
    Control* GetFOVControl() override { return pblock->GetControllerByID(pc_fov, 0); }

    // Renderer camera: the host side of the render hooks and the parameter source.
    void renderBegin(LumoUtils::LumoCore* renderer) override;
    void renderEnd(LumoUtils::LumoCore* renderer) override;
    void frameEnd(LumoUtils::LumoCore*) override {}
    void fillCameraParams(double t, PhysicalCameraParams& out, LumoUtils::LumoCore* renderer,
                          float focalOverride) override;
    int getCameraType() override { return pblock->GetInt(pc_type, 0); }
    int getClipMode() override { return pblock->GetInt(pc_clip_on, 0); }
    float getClipNear(double t) override { return pblock->GetFloat(pc_clip_near, TimeValue(t)); }
    float getClipFar(double t) override { return pblock->GetFloat(pc_clip_far, TimeValue(t)); }
    float getTicksPerFrame() override { return float(GetTicksPerFrame()); }
    float getMetersPerUnit() override;
    float getSecondsPerTick() override { return 0.00020833334f; }
    const char* cameraName() override;

    // The enable and show rules of the Basic or Distortion rollout of map.
    void updateDialogState(TimeValue t, IParamMap2* map);
    // The open Basic rollout's text in place of the target-distance spinner.
    void showTargetDistance(float d);

    // The distortion texture as a mapper of pixel positions; it has no inverse, so the way
    // back leaves positions where they are.
    int mapThroughDistortionMap(double x, double y, double* outX, double* outY, int width,
                                int height);
    int unmapThroughDistortionMap(double x, double y, double* outX, double* outY, int, int) {
        *outX = x, *outY = y;
        return 1;
    }
    int map(double x, double y, double* outX, double* outY, int width, int height) override {
        return mapThroughDistortionMap(x, y, outX, outY, width, height);
    }
    int inverseMap(double x, double y, double* outX, double* outY, int width, int height) override {
        return unmapThroughDistortionMap(x, y, outX, outY, width, height);
    }

    // After a scene is loaded: parameters of older layouts.
    void proc(ILoad*) override { convertLegacyParams(); }
    void convertLegacyParams();

    int extDispFlags = 0;
    IParamBlock2* pblock = nullptr;
    Texmap* distortionTexmap = nullptr;
    TimeValue distortionTexmapTime = 0;
    int rendering = 0;
    // Kept with the camera for projections of its own; nothing asks it for rays yet.
    LumoUtils::PinholeCamera pinhole;
    LumoUtils::LumoCore* lastRenderer = nullptr;
    std::int32_t paramVersion = 2;
    int whiteBalanceUpdating = 0;
    char lensPathBuffer[512] = {};
    char lensPathCopy[512] = {};
    float cachedTargetDistance = 0;
    PhysicalCameraParams ownParams;

  private:
    // The scene's nodes that show this camera.
    std::vector<INode*> referencingNodes();
    // The renderer's two exposure switches: the area mode (its settings' first answer) and the
    // physical scale (the second); without the renderer's settings, off and on.
    void rendererExposureModes(bool& areaMode, bool& physicalScaleMode);
    // The physical unit of the host's tone operator at t; 1500 without one.
    float physicalUnit(TimeValue t);
    // Logs once a render that a setting has no physical value and is left out.
    void reportBadSetting(LumoUtils::LumoCore* renderer, const char* parameter);
    void prepareDistortionTexmap(TimeValue t);
    // Fits the focal length at t and stores it (mm), or stores the lens's field of view.
    void followLens(TimeValue t, bool fitFocal);
    void applyWhiteBalancePreset(TimeValue t);
    void setWhiteBalanceFromTemperature(TimeValue t);
    // Sets a value at t without making a key.
    template <class V>
    void setQuietly(ParamID id, TimeValue t, V v) {
        SuspendAnimate();
        pblock->SetValue(id, t, v);
        ResumeAnimate();
    }
    std::string nodeName_;
    std::set<std::string> reported_;
};

// The white-balance colour of a preset (0 Custom .. 6 D50), largest component 1.
Color whiteBalancePresetColor(int preset);
