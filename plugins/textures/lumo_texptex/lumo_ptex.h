// LumoPtex: a texture map that reads per-face textures from Ptex files (or from an image file
// list of them, one per frame). Inside the renderer it finds the Ptex face of a hit, filters
// it with one filter per render thread and keeps each thread's last colours per face.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <ptex/cache.h>
#include <ptex/filter.h>
#include <skel_tex_param_dlg.h>
#include <skeleton_texmap.h>

#include "image_file_list.h"
#include "mesh_views.h"
#include "ptex_color.h"
#include "ptex_lookup.h"

constexpr Class_ID LUMOPTEX_CLASS_ID(0x51ba05bf, 0x37e23597);

// Parameter ids, in the three blocks.
enum PtexParam : ParamID {
    ptex_filename = 0,
    ptex_cache_size,
    ptex_filter_type,
    ptex_filter_width,
    ptex_filter_blur,
    ptex_filter_sharpness,
    ptex_lerp,
    ptex_reverse_vertex_order,
    ptex_auto_color_channels,
    ptex_red_channel,
    ptex_green_channel,
    ptex_blue_channel,
    ptex_alpha_type,
    ptex_auto_alpha_channel,
    ptex_alpha_channel,
    ptex_start_frame,
    ptex_playback_rate,
    ptex_end_condition,
    ptex_gamma_type,
    ptex_color_space,
    ptex_gamma_value,
};
enum PtexBlock : BlockID { ptex_general = 0, ptex_time = 1, ptex_gamma = 2 };

class LumoPtexClassDesc : public LumoUtils::SkeletonClassDesc {
  public:
    LumoPtexClassDesc();
};
LumoPtexClassDesc* GetLumoPtexDesc();

namespace LumoUtils {

// One entry of a render thread's colour cache.
struct PtexCacheEntry {
    std::int32_t key = 0;
    float r = 0, g = 0, b = 0, a = 0;
};

}  // namespace LumoUtils

class LumoPtex : public LumoUtils::SkeletonTexture {
  public:
    LumoPtex();
    ~LumoPtex() override;

    MSTR SubAnimName(int i) override;
    IOResult Save(ISave* isave) override;
    IOResult Load(ILoad* iload) override;
    RefResult NotifyRefChanged(Interval changeInt, ReferenceTarget* target, PartID& partID,
                               RefMessage message) override;
    void EnumAuxFiles(AssetEnumCallback& callback, DWORD flags) override;
    int RenderBegin(TimeValue t, ULONG flags = 0) override;
    int RenderEnd(TimeValue t) override;
    void Update(TimeValue t, Interval& valid) override;
    AColor EvalColor(ShadeContext& sc) override;
    float EvalMono(ShadeContext& sc) override;
    Point3 EvalNormalPerturb(ShadeContext& sc) override;
    ParamDlg* CreateParamDlg(HWND editor, IMtlParams* params) override;
    ParamMap2UserDlgProc* userDlgProc() override;

    // Enables the rollouts' controls by the current settings (filter, channels, gamma).
    void applyEnableRules();
    // What the last Update resolved the file name to.
    const std::string& resolvedName() const { return resolved_; }
    const LumoUtils::PtexColorRule& colorRule() const { return rule_; }
    bool stateLoaded() const { return stateLoaded_; }
    bool hasTexture() const { return texture_ != nullptr; }
    // Filtered lookups over the map's life, all threads.
    int filterCalls() const;
    // The mesh the loaded texture is looked up on (null before the first lookup of a render).
    const LumoUtils::OrigMeshInterface* meshView() const { return view_.get(); }

  private:
    void readParameters(TimeValue t);
    void freeCaches();
    void loadState(LumoUtils::LumoContext& ctx);
    void releaseState(LumoUtils::ProgressLog* log);
    void findMesh(TimeValue t);
    AColor filtered(LumoUtils::LumoContext& ctx);

    // Parameters as Update read them.
    std::string filename_;
    int filterType_ = 2;
    float width_ = 1, blur_ = 0, sharpness_ = 0;
    bool lerp_ = true, reverse_ = false;
    int cacheSize_ = 10;
    LumoUtils::PtexChannelSettings channels_;
    int gammaType_ = 0, colorSpace_ = 1;
    float inverseGamma_ = 1;
    LumoUtils::ImageFileList ifl_;
    std::string resolved_;

    // The state loaded for a render.
    std::shared_ptr<Ptex::Cache> cache_;
    bool countedUser_ = false;  // the holder counts this map
    LumoUtils::ProgressLog* log_ = nullptr;
    std::shared_ptr<Ptex::Texture> texture_;
    std::vector<std::unique_ptr<Ptex::Filter>> filters_;
    std::unique_ptr<LumoUtils::OrigMeshInterface> view_;
    std::vector<Object*> converted_;  // objects the mesh search made, freed with the state
    bool quadMesh_ = false;
    int numFaces_ = 0;
    LumoUtils::PtexColorRule rule_;

    std::vector<std::vector<LumoUtils::PtexCacheEntry>> caches_;  // per render thread
    std::atomic<bool> cachesMade_ = false;
    std::atomic<bool> stateLoaded_ = false;
    std::mutex lock_;
    // Counted per thread, on lines of their own: one shared counter bumped by every render
    // thread costs more than the lookups it counts. Grown only between renders.
    struct alignas(64) ThreadCount {
        std::int64_t n = 0;
        LumoUtils::PtexShadeFacets facets;  // the thread's last shadeable's
    };
    std::vector<ThreadCount> filterCounts_;
};
