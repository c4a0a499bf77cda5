// LumoNormalMap: a bump texture that turns the colour of a tangent-space normal map (the
// texture in its slot) into a normal perturbation in the tangent frame of a mapping channel.
// Red and green run along the channel's U and V (green against V), blue along W.
#pragma once

#include <skel_tex_param_dlg.h>
#include <skeleton_texmap.h>

constexpr Class_ID LUMONORMALMAP_CLASS_ID(0x71fa6e51, 0x72057c2f);

// Parameter ids of the normal map's block.
enum { normalmap_map = 0, normalmap_channel = 1 };

class LumoNormalMapClassDesc : public LumoUtils::SkeletonClassDesc {
  public:
    LumoNormalMapClassDesc();
};
LumoNormalMapClassDesc* GetLumoNormalMapDesc();

class LumoNormalMapDlgProc : public LumoUtils::SkelTexDlgProc {};
using LumoNormalMapParamDlg = LumoUtils::SkelTexParamDlg;

class LumoNormalMap : public LumoUtils::SkeletonTexture {
  public:
    LumoNormalMap();

    void Update(TimeValue t, Interval& valid) override;
    // The map in the slot, or the flat normal colour (0.5, 0.5, 1) without one.
    AColor EvalColor(ShadeContext& sc) override;
    // The perturbation that turns the shading normal into the map's normal, in the context's
    // internal space. Only the renderer's context has the tangent frame; others get none.
    Point3 EvalNormalPerturb(ShadeContext& sc) override;

    int NumSubTexmaps() override { return 1; }
    Texmap* GetSubTexmap(int) override;
    void SetSubTexmap(int, Texmap* map) override;
    MSTR GetSubTexmapSlotName(int) override { return "Normal map"; }
    ParamMap2UserDlgProc* userDlgProc() override;

    Texmap* cachedNormalMap() const { return normalMap; }
    int cachedMapChannel() const { return mapChannel; }

  private:
    Texmap* normalMap = nullptr;
    int mapChannel = 1;
};

namespace LumoUtils {
// The map's normal from its colour: red and green from [0, 1] to [-1, 1], blue as it is,
// normalised when not zero.
Point3 normalFromColor(const AColor& c);
}  // namespace LumoUtils
