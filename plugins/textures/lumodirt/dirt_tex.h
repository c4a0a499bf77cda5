// LumoDirt: an ambient and reflection occlusion texture. For a shading point it sends sample
// rays within a radius (over the hemisphere around the normal, or along a Phong, Blinn or Ward
// reflection lobe) and mixes its occluded and unoccluded colours by how many meet something.
// Two node lists choose the objects that receive the effect and the objects that occlude.
// It needs the renderer's shading context; elsewhere it is black and transparent.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>

#include <collect_render_ids.h>
#include <lumocore/context.h>
#include <lumocore/renderer_channels.h>
#include <skel_tex_param_dlg.h>
#include <skeleton_texmap.h>
#include <table.h>

#include "texmap_interface.h"

namespace LumoUtils {

constexpr Class_ID kLumoDirtClassID(0x2f567899, 0x090d5ea4);

enum DirtParam : ParamID {
    dirt_radius = 0,
    dirt_distribution = 1,
    dirt_subdivs = 2,
    dirt_unused_3 = 3,
    dirt_unused_4 = 4,
    dirt_unused_5 = 5,
    dirt_ignore_for_gi = 6,
    dirt_same_object_only = 7,
    dirt_falloff = 8,
    dirt_texmap_radius = 9,
    dirt_texmap_radius_on = 10,
    dirt_invert_normal = 11,
    dirt_occluded_color = 12,
    dirt_unoccluded_color = 13,
    dirt_texmap_occluded = 14,
    dirt_texmap_occluded_on = 15,
    dirt_texmap_occluded_mult = 16,
    dirt_texmap_unoccluded = 17,
    dirt_texmap_unoccluded_on = 18,
    dirt_texmap_unoccluded_mult = 19,
    dirt_texmap_radius_mult = 20,
    dirt_bias = 21,
    dirt_affect_alpha = 22,
    dirt_work_with_transparency = 23,
    dirt_mode = 24,
    dirt_environment_occlusion = 25,
    dirt_affect_reflection_elements = 26,
    dirt_reflection_glossiness = 27,
    dirt_texmap_glossiness = 28,
    dirt_texmap_glossiness_on = 29,
    dirt_texmap_glossiness_mult = 30,
};

// The renderer channels a reflection-occlusion dirt writes, by alias (wherever the frame holds
// them): the sampled colour as the reflection, the unoccluded colour as its filter and their
// ratio as the raw reflection.
constexpr int kDirtRawChannel = kReflectionChannelAlias;
constexpr int kDirtUnoccludedChannel = kReflectionFilterChannelAlias;
constexpr int kDirtRatioChannel = kRawReflectionChannelAlias;
constexpr int kDirtSamplerID = 0xFA2456;
// Rays this deep get nothing more of the texture.
constexpr int kDirtMaxRayDepth = 150;

// What one evaluation gives.
struct DirtResult {
    AColor final;
    Color raw, ratio, unoccluded;
};

struct DirtCacheEntry {
    std::uint32_t key = 0;  // 0: empty
    DirtResult result;
};

class LumoDirtClassDesc : public SkeletonClassDesc {
  public:
    LumoDirtClassDesc();
};
LumoDirtClassDesc* GetLumoDirtDesc();

// The buttons that open the exclusion-list dialog on one of the lists.
int dirtExcludeButtonID();
int dirtResultAffectButtonID();

class LumoDirt : public SkeletonBase<LumoRenderTexmapInterface>, public PostLoadCallback {
  public:
    LumoDirt();
    ~LumoDirt() override;

    void GetClassName(MSTR& name) override { name = "LumoDirt"; }
    MSTR SubAnimName(int) override { return "LumoDirt Parameters"; }
    using LumoRenderTexmapInterface::GetInterface;
    void* GetInterface(ULONG id) override { return SkeletonBase::GetInterface(id); }

    int RenderBegin(TimeValue, ULONG = 0) override;
    int RenderEnd(TimeValue) override;
    IOResult Save(ISave* isave) override;
    IOResult Load(ILoad* iload) override;
    // Older scenes' name tables become the lists once every node of the scene exists.
    void proc(ILoad* iload) override;
    RefResult NotifyRefChanged(Interval changeInt, ReferenceTarget* target, PartID& partID,
                               RefMessage message) override;
    void Update(TimeValue t, Interval& valid) override;
    AColor EvalColor(ShadeContext& sc) override;
    float EvalMono(ShadeContext& sc) override { return LumoRenderTexmapInterface::EvalMono(sc); }
    Point3 EvalNormalPerturb(ShadeContext& sc) override {
        noteGBufferID(sc);
        return {};
    }
    ParamDlg* CreateParamDlg(HWND editor, IMtlParams* params) override;
    ParamMap2UserDlgProc* userDlgProc() override;

    int NumSubTexmaps() override { return 4; }
    Texmap* GetSubTexmap(int i) override;
    void SetSubTexmap(int i, Texmap* map) override;
    int SubTexmapOn(int i) override;
    MSTR GetSubTexmapSlotName(int i) override;

    // Enables the controls that the mode uses (the glossiness and the reflection elements in
    // the reflection modes, the distribution in the ambient mode).
    void applyModeEnabling(IParamMap2* map);

    const RenderIDList& excludeIDs() const { return excludeIDs_; }
    const RenderIDList& affectIDs() const { return affectIDs_; }

    // The lobe exponent at the point: the distribution in the ambient mode; from the
    // reflection glossiness in the others (-1: a mirror).
    float exponentAt(ShadeContext& sc) const;

  private:
    Color colorWithMap(const Color& c, Texmap* map, float strength, ShadeContext& sc) const;
    // The cache entry of the context's shading point, or null when it has none.
    DirtCacheEntry* cacheSlot(LumoContext& rc, bool grow);
    void prepareCache(LumoContext& rc);
    void writeChannels(LumoContext& rc, const DirtResult& r) const;

    RenderIDList excludeIDs_, affectIDs_;
    // Name tables of an older scene, until the scene's nodes exist.
    std::unique_ptr<NameTab> excludeNames_, affectNames_;
    float radius = 10, distribution = 1, falloff = 0;
    int subdivs = 8;
    Point3 bias;
    int ignoreForGI = 1, sameObjectOnly = 0, invertNormal = 0, affectAlpha = 0;
    int radiusOn = 1, occludedOn = 1, unoccludedOn = 1, glossinessOn = 1;
    Texmap* radiusMap = nullptr;
    Texmap* occludedMap = nullptr;
    Texmap* unoccludedMap = nullptr;
    Texmap* glossinessMap = nullptr;
    Color occludedColor, unoccludedColor{1, 1, 1};
    float radiusStrength = 1, occludedStrength = 1, unoccludedStrength = 1, glossinessStrength = 1;
    int workWithTransparency = 0, mode = 0, environmentOcclusion = 0;
    float reflectionGlossiness = 1;
    int affectReflectionElements = 1;
    // Set once the per-thread cache is ready for the render; read by every render thread.
    std::atomic<int> cacheReady{0};
    std::mutex cacheLock;
    PerThreadTables<DirtCacheEntry> resultCache;
};

}  // namespace LumoUtils
