// LumoSky: an environment map that shows the sky of the daylight model, sun disc included, in
// the direction a ray looks. By default it follows the scene's first enabled LumoSun, so that
// sky and sun share one set of parameters; switched to manual it takes its own parameters and,
// optionally, a node whose z axis points at the sun.
#pragma once

#include <host/ioapi.h>
#include <skel_tex_param_dlg.h>
#include <skeleton_texmap.h>

#include "sun_sky.h"

constexpr Class_ID LUMOSKY_CLASS_ID(0x48480b4e, 0x62ff5a90);

enum SkyParam : ParamID {
    sky_sun_node = 0,
    sky_sun_turbidity = 1,
    sky_manual_sun_node = 2,
    sky_sun_intensity_multiplier = 3,
    sky_sun_size_multiplier = 4,
    sky_sun_ozone = 5,
    sky_sun_water = 6,
    sky_sun_invisible = 7,
    sky_legacy_model = 8,  // set once by the conversion of scenes of version 1
    sky_unused_9 = 9,
    sky_sky_model = 10,
    sky_indirect_horiz_illum = 11,
    sky_sun_filter_color = 12,
};

// The chunk after the skeleton's that holds the parameter version.
constexpr USHORT kSkyVersionChunk = 0x4001;
constexpr int kSkyParamVersion = 2;

class LumoSkyClassDesc : public LumoUtils::SkeletonClassDesc {
  public:
    LumoSkyClassDesc();
};
LumoSkyClassDesc* GetLumoSkyDesc();

class LumoSky : public LumoUtils::SkeletonTexture, public PostLoadCallback {
  public:
    LumoSky();
    ~LumoSky() override;

    MSTR SubAnimName(int) override { return "Params"; }
    MSTR GetSubTexmapSlotName(int i) override { return i == 0 ? "Bump" : ""; }
    ReferenceTarget* Clone(RemapDir& remap) override;
    RefResult NotifyRefChanged(Interval changeInt, ReferenceTarget* target, PartID& partID,
                               RefMessage message) override;
    void Reset() override;
    void Update(TimeValue t, Interval& valid) override;
    AColor EvalColor(ShadeContext& sc) override;
    IOResult Save(ISave* isave) override;
    IOResult Load(ILoad* iload) override;
    void proc(ILoad* iload) override;
    ParamMap2UserDlgProc* userDlgProc() override;

    int paramVersion() const { return version_; }
    INode* sunNode() const { return sunNode_; }
    const LumoUtils::SunSkyContext* context() const { return context_; }
    const LumoUtils::SunSkyParams& params() const { return params_; }

  private:
    int version_ = kSkyParamVersion;
    INode* sunNode_ = nullptr;  // the sun of the last update; not a reference
    LumoUtils::SunSkyContext* context_ = nullptr;
    LumoUtils::SunSkyParams params_;
};

// A unit view direction, turned up to look at the horizon when it points below it.
Point3 skyViewDirection(const Point3& worldView);
