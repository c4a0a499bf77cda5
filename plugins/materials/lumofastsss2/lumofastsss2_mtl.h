// The Fast SSS 2 material: a Phong specular layer over a diffuse layer over subsurface
// scattering, whose multiple scattering comes from a prepass light map. The host object holds
// the parameter block and caches its values in Update; its renderer part builds the layered
// BSDF per shading point from the calling thread's pool.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "lumocore/shade_interfaces.h"
#include "lumofastsss2_params.h"
#include "lumorender/render_mtl.h"
#include "skeleton_texmap.h"
#include "sss_complex_bsdf.h"

namespace LumoUtils {

ClassDesc2* GetFastSSS2Desc();
ParamBlockDesc2* fastSSS2BlockDesc();

// The plug-in facet with which materials of one prepass id share a light map for a render.
constexpr int kSSSPrepassIDInterface = 2010020601;
class SSSPrepassID : public ::PluginInterface {
  public:
    int getInterfaceID() override { return kSSSPrepassIDInterface; }
    LumoUtils::RenderPlugin* getPlugin() override { return nullptr; }
    void release() override {}
    struct Entry {
        int id;
        SSSLightMap* map;
    };
    std::vector<Entry> table;
};

class LumoFastSSS2 : public SkeletonMaterial,
                     public LumoRenderMtl,
                     public FastSSS2Surface,
                     public SSSCoefficientSource {
  public:
    LumoFastSSS2();
    ~LumoFastSSS2() override;

    void* GetInterface(ULONG id) override;
    void Update(TimeValue t, Interval& valid) override;
    void Shade(ShadeContext& sc) override;
    ParamDlg* CreateParamDlg(HWND editor, IMtlParams* params) override;
    Color GetDiffuse(int = 0, BOOL = FALSE) override;
    // The displacement slot's map times its multiplier, as Update cached them.
    float EvalDisplacement(ShadeContext& sc) override;
    Interval DisplacementValidity(TimeValue t) override;
    // The displacement requirement of its own, and what the maps of the slots that are on need.
    ULONG LocalRequirements(int subMtlNum) override;
    ULONG Requirements(int subMtlNum) override;
    RefResult NotifyRefChanged(Interval changeInt, ReferenceTarget* target, PartID& part,
                               RefMessage message) override;
    int NumSubs() override { return 1 + kNumSlots; }
    Animatable* SubAnim(int i) override;
    MSTR SubAnimName(int i) override;
    int NumSubTexmaps() override { return kNumSlots; }
    Texmap* GetSubTexmap(int i) override;
    void SetSubTexmap(int i, Texmap* map) override;
    MSTR GetSubTexmapSlotName(int i) override;
    // The light-map file: written by the render in prepass mode 1, read in mode 2.
    void EnumAuxFiles(AssetEnumCallback& callback, DWORD flags) override;
    int RenderBegin(TimeValue t, ULONG flags = 0) override;
    int RenderEnd(TimeValue) override { return 1; }

    // The renderer's material interface.
    void renderBegin(TimeValue t, LumoCore* core) override;
    void renderEnd(LumoCore* core) override;
    BSDFSampler* newBSDF(LumoContext& ctx, bool anySide) override;
    void deleteBSDF(LumoContext& ctx, BSDFSampler* bsdf) override;
    void addRenderChannel(int index) override { shading_.addRenderChannel(index); }

    // The textured values at a point (parameter blended with its slot).
    void evaluate(LumoContext& ctx, FastSSS2Inputs& out) override;
    bool bumpPerturbation(LumoContext& ctx, Point3& world, float& multiplier) override;
    void coefficientsAt(LumoContext& ctx, Color& rd, Color& meanFreePath) override;

    const FastSSS2Params& snapshot() const { return *params_; }
    FastSSS2Shading& shading() { return shading_; }
    float lengthFactor() const { return unitFactor_; }
    int materialEditorFlag() const { return editorFlag_; }

  private:
    struct Slot {
        Texmap* map = nullptr;
        float multiplier = 0;
        int on = 0;
    };
    Color blendColor(LumoContext& ctx, int slot, const Color& value) const;
    float blendAmount(LumoContext& ctx, int slot, float value) const;
    void applyPreset(int preset);
    // The cached displacement slot holds a map that is on with a multiplier other than 0.
    bool displaces() const;

    std::unique_ptr<FastSSS2Params> params_;
    FastSSS2Volume volume_;
    SSSPrepassID prepassTable_;
    int editorFlag_ = 0;
    FastSSS2Shading shading_;
    LumoCore* core_ = nullptr;

    Slot slots_[kNumSlots];
    int singleScatterSubdivs_ = 8, specularSubdivs_ = 8, traceReflections_ = 0;
    Color subSurface_, scatter_, diffuse_, specular_, overall_;
    float scatterRadius_ = 1, diffuseAmount_ = 0, specularAmount_ = 1, glossiness_ = 0.6f;
    float unitFactor_ = 2.54f, scale_ = 1, lodThreshold_ = 4, prepassBlur_ = 1.2f;
    float IOR_ = 1.3f, phase_ = 0, cutoff_ = 0.01f, masterScale_ = 0.0254f;
    int prepassRate_ = -1, reflectionDepth_ = 5, prepassId_ = 0, prepassMode_ = 0;
    int singleScatter_ = 1, front_ = 1, back_ = 1, scatterGI_ = 0, refractionDepth_ = 5;
    std::string fileName_;
};

}  // namespace LumoUtils
