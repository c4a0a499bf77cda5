// LumoSoftbox: the face of a rectangular studio light panel. A base colour or texture,
// optionally tinted; an additive hot spot or a subtractive dark spot; up to four multiplying
// vignettes (along V, along U, radial, and a frame whose edge noise can break up); then an
// overall multiplier and a gamma. Works under any renderer: it reads host data only.
#pragma once

#include <skeleton_texmap.h>

#include "gradient_control.h"
#include "softbox_noise.h"

constexpr Class_ID SOFTBOX_CLASS_ID(0x38136e3a, 0x1a0e31a9);

// Parameter ids of the block "Softbox parameters".
enum SoftboxParam {
    sb_baseColor = 0,
    sb_baseTex,
    sb_baseTexOn,
    sb_baseTint,
    sb_baseTintOn,
    sb_baseTintStrength,
    sb_baseMultiplier,
    sb_baseGamma,
    sb_spotsOn,
    sb_spotsMultiplier,
    sb_spotsMode,
    sb_spotsUOffset,
    sb_spotsUTiling,
    sb_spotsUTilingOn,
    sb_spotsVOffset,
    sb_spotsVTiling,
    sb_spotsVTilingOn,
    sb_spotsOuterRadius,
    sb_spotsInnerRadius,
    sb_spotsExponents,
    sb_spotsTint,
    sb_spotsTintOn,
    sb_spotsTintStrength,
    sb_vertGradOn,
    sb_vertGradFlip,
    sb_vertGradPos,
    sb_vertGradCol,
    sb_horizGradOn,
    sb_horizGradFlip,
    sb_horizGradPos,
    sb_horizGradCol,
    sb_radGradOn,
    sb_radGradFlip,
    sb_radGradPos,
    sb_radGradCol,
    sb_frameGradOn,
    sb_frameGradFlip,
    sb_frameGradPos,
    sb_frameGradCol,
    sb_frameTint,
    sb_frameTintOn,
    sb_frameTintStrength,
    sb_frameNoiseAmount,
    sb_frameNoiseSize,
    sb_frameNoisePhase,
    sb_frameNoiseFractal,
    sb_frameNoiseLevels,
};

class SoftboxClassDesc : public LumoUtils::SkeletonClassDesc {
  public:
    SoftboxClassDesc();
};
SoftboxClassDesc* GetSoftboxDesc();
// The gradients rollout's user procedure (one static instance).
ParamMap2UserDlgProc* softboxDlgProc();

// One vignette: its On and Flip parameters and the gradient its tables build.
struct GradientSlot {
    int on = 0;
    int flip = 0;
    GradientControl gradient;
};

class Softbox : public LumoUtils::SkeletonTexture {
  public:
    Softbox();

    void Update(TimeValue t, Interval& valid) override;
    void Reset() override;
    AColor EvalColor(ShadeContext& sc) override;

    int NumSubs() override { return 2; }
    Animatable* SubAnim(int i) override;
    MSTR SubAnimName(int i) override;
    int NumSubTexmaps() override { return 1; }
    Texmap* GetSubTexmap(int i) override;
    void SetSubTexmap(int i, Texmap* map) override;
    MSTR GetSubTexmapSlotName(int) override { return "Base"; }
    BOOL SetDlgThing(ParamDlg* dlg) override;
    // The three rollouts of the block, from the deliverable's dialogs.
    ParamDlg* CreateParamDlg(HWND editor, IMtlParams* params) override;

    // The frame's noise offset at (u, v, w), read from the cached settings.
    double frameNoiseValue(float u, float v, float w) const;
    const GradientSlot& vertical() const { return vertGrad; }
    const GradientSlot& frame() const { return frameGrad; }
    const SoftboxNoise& noise() const { return noiseTables; }

  private:
    void setDefaultGradients();
    void readGradient(GradientSlot& slot, ParamID firstId, TimeValue t);

    Color baseColor{1, 1, 1};
    Texmap* baseTex = nullptr;
    int baseTexOn = 0;
    Color baseTint{1, 1, 1};
    float baseTintStrength = 0.5f;
    int baseTintOn = 0;
    float baseMultiplier = 1.0f;
    float baseGamma = 1.0f;
    int spotsOn = 0;
    float spotsMultiplier = 1.0f;
    int spotsMode = 0;
    float spotsUOffset = 0, spotsUTiling = 1;
    int spotsUTilingOn = 0;
    float spotsVOffset = 0, spotsVTiling = 1;
    int spotsVTilingOn = 0;
    float spotsOuterRadius = 0.5f, spotsInnerRadius = 0.4f, spotsExponents = 1.0f;
    Color spotsTint{1, 1, 1};
    float spotsTintStrength = 0.5f;
    int spotsTintOn = 0;
    GradientSlot vertGrad, horizGrad, radGrad, frameGrad;
    Color frameTint{1, 1, 1};
    float frameTintStrength = 0.5f;
    int frameTintOn = 0;
    SoftboxNoise noiseTables;
    // The constructor's settings; the three that follow from parameters are derived per
    // evaluation, so render threads never write them.
    SoftboxNoiseSettings noiseSettings;
    float frameNoisePhase = 0;
    int frameNoiseFractal = 0;
    float frameNoiseAmount = 0;
    float frameNoiseSize = 1;
    int frameNoiseLevels = 3;
};
