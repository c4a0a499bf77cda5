// LumoVectorDisplBake: a material that bakes vector displacement. Applied to a low-detail
// object rendered into its texture, it gives at every texel the offset from the shaded point to
// the point of a detailed target object with the same texture coordinates, as a colour in the
// tangent frame of the texture channel, and writes the target's normal in that frame to render
// channel 131. The class keeps the skeleton's names.
#pragma once

#include <lumorender/mesh_info.h>
#include <skel_tex_param_dlg.h>
#include <skeleton_texmap.h>

#include "texture_space_tree.h"

constexpr Class_ID LUMOVECTORDISPLBAKE_CLASS_ID(0x637e4a5a, 0x50613d28);

// Parameter ids of the bake material's block.
enum { bake_map_channel = 0, bake_target = 1, bake_amount = 2, bake_shift = 3 };

class SkeletonTexmapClassDesc : public LumoUtils::SkeletonClassDesc {
  public:
    SkeletonTexmapClassDesc();
};
SkeletonTexmapClassDesc* GetVectorDisplBakeDesc();

class LumoVectorDisplBakeDlgProc : public LumoUtils::SkelTexDlgProc {};
using LumoVectorDisplBakeParamDlg = LumoUtils::SkelTexParamDlg;

class SkeletonTexmap : public LumoUtils::SkeletonMaterial {
  public:
    SkeletonTexmap();
    ~SkeletonTexmap() override;

    // Re-reads the block and, with a target that has a mesh, rebuilds the snapshot and the
    // texture-space tree of its faces.
    void Update(TimeValue t, Interval& valid) override;
    void Shade(ShadeContext& sc) override;
    // Only a change of the block (its only reference) drops the cache.
    RefResult NotifyRefChanged(Interval changeInt, ReferenceTarget* target, PartID& partID,
                               RefMessage message) override;
    ParamMap2UserDlgProc* userDlgProc() override;

    const LumoUtils::TexFaceTree& tree() const { return faceTree; }
    const LumoUtils::StaticMeshInfo& snapshot() const { return targetMesh; }

  private:
    LumoUtils::TexFaceTree faceTree;
    LumoUtils::StaticMeshInfo targetMesh;
    int mapChannel = 1;
    INode* targetNode = nullptr;
    float amount = 1.0f;
    float shift = -0.5f;
};

namespace LumoUtils {
// The baked colour of displacement d (in the tangent frame): x and y around 0.5, z shifted.
// An amount of 0 scales as 1, so the colour stays finite.
Color bakeColor(const Point3& d, float amount, float shift);
}  // namespace LumoUtils
