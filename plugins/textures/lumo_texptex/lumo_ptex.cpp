/*
 * Colours a surface from a PTex file by the mesh face that was hit. Update() reads the parameters
 * and resolves the file name; the first EvalColor() of a render then loads the file, the filters
 * and the mesh view under lock_, and RenderEnd() releases them. Mono and bump values are both
 * derived from EvalColor(). Filters, call counts and colour caches are kept per render thread and
 * indexed by threadIndex, so lookups after loading take no lock here. The parameter blocks are
 * numbered 0 general, 1 time and 2 gamma.
 */
#include "lumo_ptex.h"

#include <algorithm>
#include <cmath>

#include <file_asset_accessor.h>
#include <host/inode.h>
#include <host/interface.h>
#include <host/ioapi.h>
#include <host/iparamm2.h>
#include <host/triobject.h>
#include <lumocore/context.h>
#include <lumocore/core.h>
#include <lumorender/pb2_template.h>

#include "ptex_cache_holder.h"

using namespace LumoUtils;

namespace {

// These ids are written into saved scenes and matched again in Load(), so changing one orphans the
// block saved under it.
constexpr USHORT kTimeChunk = 0x5000;
constexpr USHORT kGammaChunk = 0x6000;
constexpr RefMessage kRefMsgStop = 563;

Animatable* createPtex() {
    return new LumoPtex;
}

// The polygon and triangle forms of the first node that shows the map.
class FindMeshGeometry : public DependentEnumProc {
  public:
    explicit FindMeshGeometry(TimeValue t) : t_(t) {}
    // Stops at the first node whose object converts to both forms. The caller must delete poly and
    // tri, except where one of them is the evaluated object itself.
    int proc(ReferenceMaker* r) override {
        auto* node = dynamic_cast<INode*>(r);
        if (!node || node->ClassID() != Class_ID(BASENODE_CLASS_ID, 0) ||
            !node->GetInterface(NODE_INTERFACE))
            return DEP_ENUM_CONTINUE;
        Object* obj = node->EvalWorldState(t_).obj;
        if (!obj || !obj->CanConvertToType(polyObjectClassID) ||
            !obj->CanConvertToType(triObjectClassID))
            return DEP_ENUM_CONTINUE;
        // A conversion may return the object itself when it already has the wanted type, so only
        // results that differ from obj are ours to delete.
        Object* p = obj->ConvertToType(t_, polyObjectClassID);
        Object* m = obj->ConvertToType(t_, triObjectClassID);
        poly = dynamic_cast<PolyObject*>(p);
        tri = dynamic_cast<TriObject*>(m);
        if (!poly || !tri) {
            for (Object* o : {p, m})
                if (o && o != obj)
                    o->DeleteThis();
            poly = nullptr;
            tri = nullptr;
            return DEP_ENUM_CONTINUE;
        }
        evaluated = obj;
        return DEP_ENUM_HALT;
    }
    Object* evaluated = nullptr;
    PolyObject* poly = nullptr;
    TriObject* tri = nullptr;

  private:
    TimeValue t_;
};

LumoContext* rendererContext(ShadeContext& sc) {
    if (sc.ClassID() != LUMO_CONTEXT_CLASS_ID)
        return nullptr;
    auto* ctx = static_cast<LumoContext*>(&sc);
    return ctx->core ? ctx : nullptr;
}

float mean(const AColor& c) {
    return (c.r + c.g + c.b) / 3.0f;
}

}  // namespace

LumoPtexClassDesc::LumoPtexClassDesc()
    : SkeletonClassDesc({"LumoPtex", "SkeletonTexmap", "", TEXMAP_CLASS_ID, LUMOPTEX_CLASS_ID, 105,
                         106, &createPtex}) {}

LumoPtexClassDesc* GetLumoPtexDesc() {
    static LumoPtexClassDesc desc;
    return &desc;
}

LumoPtex::LumoPtex() : SkeletonTexture(GetLumoPtexDesc()) {
    // The renderer learns the blocks once, before any of them is used.
    for (int i = 0; i < GetLumoPtexDesc()->NumParamBlockDescs(); ++i)
        initPBlockDesc(*GetLumoPtexDesc()->GetParamBlockDesc(i));
}

LumoPtex::~LumoPtex() {
    // No render is running: its log is gone, so the release reports to the debugger output.
    releaseState(nullptr);
}

MSTR LumoPtex::SubAnimName(int i) {
    IParamBlock2* pb = GetParamBlock(i);
    switch (pb ? pb->ID() : -1) {
        case ptex_general:
            return "General parameters";
        case ptex_time:
            return "Time";
        case ptex_gamma:
            return "Gamma correction";
        default:
            return "???";
    }
}

// Writes the base data first, then blocks 1 and 2 in chunks of their own. A chunk is closed before
// its error is returned, so BeginChunk() and EndChunk() stay paired.
IOResult LumoPtex::Save(ISave* isave) {
    IOResult res = skeleton::save(*this, isave);
    if (res != IO_OK)
        return res;
    for (auto [chunk, block] : {std::pair{kTimeChunk, 1}, std::pair{kGammaChunk, 2}}) {
        isave->BeginChunk(chunk);
        IParamBlock2* pb = GetParamBlock(block);
        res = pb ? pb->Save(isave) : IO_OK;
        isave->EndChunk();
        if (res != IO_OK)
            return res;
    }
    return IO_OK;
}

IOResult LumoPtex::Load(ILoad* iload) {
    IOResult res;
    while ((res = iload->OpenChunk()) == IO_OK) {
        IOResult inner = IO_OK;
        IParamBlock2* pb = nullptr;
        switch (iload->CurChunkID()) {
            case kSkeletonBaseChunk:
                inner = LoadBase(iload);
                break;
            case kTimeChunk:
                pb = GetParamBlock(1);
                break;
            case kGammaChunk:
                pb = GetParamBlock(2);
                break;
            default:
                break;  // chunks of other writers are skipped
        }
        if (pb)
            inner = pb->Load(iload);
        // Closed before either result is looked at, so a failed block does not leave its chunk
        // open.
        IOResult closed = iload->CloseChunk();
        if (inner != IO_OK)
            return inner;
        if (closed != IO_OK)
            return closed;
    }
    // Makes the next Update() read the loaded values.
    ivalid = NEVER;
    return res == IO_END ? IO_OK : res;
}

RefResult LumoPtex::NotifyRefChanged(Interval changeInt, ReferenceTarget* target, PartID& partID,
                                     RefMessage message) {
    if (message == kRefMsgStop)
        return REF_STOP;
    if (message != REFMSG_CHANGE)
        return REF_SUCCEED;
    SkeletonTexture::NotifyRefChanged(changeInt, target, partID, message);
    auto* pb = dynamic_cast<IParamBlock2*>(target);
    if (!pb || (pb != GetParamBlock(0) && pb != GetParamBlock(1) && pb != GetParamBlock(2)))
        return REF_SUCCEED;
    switch (pb->LastNotifyParamID()) {
        case ptex_filename:
            // Keeps the name current between updates, for the title that CreateParamDlg() builds.
            if (const char* f = pb->GetStr(ptex_filename))
                filename_ = f;
            break;
        case ptex_filter_type:
        case ptex_auto_color_channels:
        case ptex_alpha_type:
        case ptex_auto_alpha_channel:
        case ptex_gamma_type:
        case ptex_color_space:
            applyEnableRules();
            break;
        default:
            break;
    }
    return REF_SUCCEED;
}

void LumoPtex::applyEnableRules() {
    IParamBlock2 *general = GetParamBlock(0), *gamma = GetParamBlock(2);
    if (!general || !gamma)
        return;
    int filter = general->GetInt(ptex_filter_type);
    bool autoColor = general->GetInt(ptex_auto_color_channels) != 0;
    int alphaType = general->GetInt(ptex_alpha_type);
    bool autoAlpha = general->GetInt(ptex_auto_alpha_channel) != 0;
    int gammaType = gamma->GetInt(ptex_gamma_type);
    int space = gamma->GetInt(ptex_color_space);
    // GetMap() is null while the block has no rollout open, and then there is nothing to enable.
    if (IParamMap2* map = general->GetMap()) {
        map->Enable(ptex_filter_width, filter != 0);
        map->Enable(ptex_filter_blur, filter != 0);
        map->Enable(ptex_filter_sharpness, filter == 4);
        for (ParamID id : {ptex_red_channel, ptex_green_channel, ptex_blue_channel})
            map->Enable(id, !autoColor);
        map->Enable(ptex_auto_alpha_channel, alphaType == 1);
        map->Enable(ptex_alpha_channel, alphaType == 1 && !autoAlpha);
    }
    if (IParamMap2* map = gamma->GetMap()) {
        map->Enable(ptex_color_space, gammaType != 0);
        map->Enable(ptex_gamma_value, gammaType == 1 && space == 1);
    }
}

void LumoPtex::EnumAuxFiles(AssetEnumCallback& callback, DWORD flags) {
    enumFileAsset(this, callback, flags);
}

// Only lowers the flags: loading needs the renderer's context, which first arrives in EvalColor().
int LumoPtex::RenderBegin(TimeValue, ULONG) {
    cachesMade_ = false;
    stateLoaded_ = false;
    return 1;
}

int LumoPtex::RenderEnd(TimeValue) {
    cachesMade_ = false;
    stateLoaded_ = false;
    releaseState(log_);
    ivalid = NEVER;
    return 1;
}

// Each GetValue() narrows ivalid to the span in which its value holds, so the caller must set
// ivalid to FOREVER first.
void LumoPtex::readParameters(TimeValue t) {
    IParamBlock2 *general = GetParamBlock(0), *time = GetParamBlock(1), *gamma = GetParamBlock(2);
    const char* file = nullptr;
    general->GetValue(ptex_filename, t, file, ivalid);
    filename_ = file ? file : "";
    general->GetValue(ptex_cache_size, t, cacheSize_, ivalid);
    general->GetValue(ptex_filter_type, t, filterType_, ivalid);
    general->GetValue(ptex_filter_width, t, width_, ivalid);
    general->GetValue(ptex_filter_blur, t, blur_, ivalid);
    general->GetValue(ptex_filter_sharpness, t, sharpness_, ivalid);
    int flag = 0;
    general->GetValue(ptex_lerp, t, flag, ivalid);
    lerp_ = flag != 0;
    general->GetValue(ptex_reverse_vertex_order, t, flag, ivalid);
    reverse_ = flag != 0;
    general->GetValue(ptex_auto_color_channels, t, flag, ivalid);
    channels_.autoColor = flag != 0;
    general->GetValue(ptex_red_channel, t, channels_.red, ivalid);
    general->GetValue(ptex_green_channel, t, channels_.green, ivalid);
    general->GetValue(ptex_blue_channel, t, channels_.blue, ivalid);
    int alphaType = 0;
    general->GetValue(ptex_alpha_type, t, alphaType, ivalid);
    channels_.alphaType = static_cast<AlphaType>(std::clamp(alphaType, 0, 2));
    general->GetValue(ptex_auto_alpha_channel, t, flag, ivalid);
    channels_.autoAlpha = flag != 0;
    general->GetValue(ptex_alpha_channel, t, channels_.alpha, ivalid);
    time->GetValue(ptex_start_frame, t, ifl_.startFrame, ivalid);
    time->GetValue(ptex_end_condition, t, ifl_.endCondition, ivalid);
    time->GetValue(ptex_playback_rate, t, ifl_.playbackRate, ivalid);
    ifl_.ticksPerFrame = GetTicksPerFrame();
    gamma->GetValue(ptex_gamma_type, t, gammaType_, ivalid);
    gamma->GetValue(ptex_color_space, t, colorSpace_, ivalid);
    float g = 2.2f;
    gamma->GetValue(ptex_gamma_value, t, g, ivalid);
    // 2.2 gives about 0.4545; a value of 0.00001 or less is kept as it is to avoid dividing by
    // zero.
    inverseGamma_ = g > 0.00001f ? 1.0f / g : g;
}

// Takes no lock, so it must not run while render threads are evaluating.
void LumoPtex::freeCaches() {
    cachesMade_ = false;
    caches_.clear();
}

void LumoPtex::Update(TimeValue t, Interval& valid) {
    if (!ivalid.InInterval(t)) {
        ivalid = FOREVER;
        readParameters(t);
    }
    // Cached colours may depend on the old time or parameters, so they go at each update, while
    // the loaded file and filters stay until the render flags are reset.
    freeCaches();
    resolved_.clear();
    // A longer name is refused rather than cut, which could open another file.
    if (!filename_.empty() && filename_.size() <= kMaxListPath) {
        MSTR path = filename_;
        if (IFileResolutionManager::GetInstance()->GetFullFilePath(
                path, MaxSDK::AssetManagement::kBitmapAsset) &&
            path.size() <= kMaxListPath)
            resolved_ = path;
        else
            resolved_ = filename_;
    }
    // A file list can name another file at another time, so the result holds for t alone.
    if (isImageFileList(resolved_.c_str()))
        ivalid = Interval(t, t);
    valid &= ivalid;
}

// quadMesh_ must already be set, since it decides which view is built. Without a matching node
// view_ stays null.
void LumoPtex::findMesh(TimeValue t) {
    FindMeshGeometry find(t);
    DoEnumDependents(&find);
    if (!find.poly || !find.tri)
        return;
    for (Object* o : {static_cast<Object*>(find.poly), static_cast<Object*>(find.tri)})
        if (o != find.evaluated)
            converted_.push_back(o);
    if (quadMesh_)
        view_ = std::make_unique<OrigPolyMesh>(find.poly->GetMesh(), find.tri->GetMesh());
    else
        view_ = std::make_unique<OrigTriMesh>(find.tri->GetMesh());
}

// Runs under lock_ from EvalColor(). An early return leaves filters_ empty, and filtered() then
// passes a null filter on to evalPtex().
void LumoPtex::loadState(LumoContext& ctx) {
    releaseState(log_);
    LumoCore& core = *ctx.core;
    log_ = &core.progressLog();
    std::string name = resolved_;
    if (isImageFileList(name.c_str()) && load(ifl_, name, log_)) {
        std::int64_t time = std::int64_t(core.frameData().frameNumber) * ifl_.ticksPerFrame;
        if (const char* file = fileAt(ifl_, time))
            name = file;
    }
    cache_ = PtexCacheHolder::instance().acquire(log_);
    // Set right after acquire() so that releaseState() gives back exactly one use, also when the
    // file then fails to open.
    countedUser_ = true;
    std::string error;
    texture_ = name.empty() ? nullptr : cache_->get(name, error);
    if (!texture_) {
        std::string text = name.empty() ? std::string("PTex file name is empty")
                                        : "PTex file \"" + name + "\": " + error;
        log_->log(LogLevel::Warning, kLogUnreadableFile, text.c_str());
        return;
    }
    Ptex::FilterOptions options;
    options.type = static_cast<Ptex::FilterType>(std::clamp(filterType_, 0, 7));
    options.lerp = lerp_;
    options.sharpness = sharpness_;
    int threads = std::max(1, core.frameData().renderThreads);
    // Grown but not reset, here or in releaseState(), so filterCalls() goes on summing over later
    // renders.
    if (filterCounts_.size() < std::size_t(threads))
        filterCounts_.resize(std::size_t(threads));
    for (int i = 0; i < threads; ++i) {
        auto filter = Ptex::Filter::create(texture_, options);
        if (!filter) {
            filters_.clear();
            return;
        }
        filters_.push_back(std::move(filter));
    }
    quadMesh_ = texture_->meshType() == Ptex::MeshType::Quad;
    numFaces_ = texture_->numFaces();
    findMesh(core.frameData().frameTime);
    log_->info("PTex file \"%s\" loaded.", name.c_str());
    if (texture_->hasMipMaps())
        log_->detail("PTex file has mip-maps.");
    else
        log_->warning("PTex file has no mip-maps.");
    if (view_) {
        view_->setUp(reverse_);
        buildFrames(*view_, quadMesh_, numFaces_);
    }
    chooseColorSpace(gammaType_, colorSpace_, inverseGamma_, rule_);
    chooseChannels(channels_, texture_->numChannels(), texture_->alphaChannel(), rule_);
}

// Users go before what they use: filters before the texture they were made from, the view before
// the converted objects, the texture before the cache it came from.
void LumoPtex::releaseState(ProgressLog* log) {
    filters_.clear();
    texture_.reset();
    view_.reset();
    for (Object* o : converted_)
        o->DeleteThis();
    converted_.clear();
    // Also forgets the list's path, so the next render reads the list from disk again.
    clear(ifl_);
    cache_.reset();
    // Only what this map counted: a release at RenderEnd and another at destruction must not
    // take the shared cache from the maps still using it.
    if (countedUser_)
        PtexCacheHolder::instance().release(log);
    countedUser_ = false;
    log_ = nullptr;
}

int LumoPtex::filterCalls() const {
    std::int64_t sum = 0;
    for (const ThreadCount& c : filterCounts_)
        sum += c.n;
    return int(sum);
}

// A thread index without a filter is not an error here: null goes to evalPtex() and the call is
// not counted.
AColor LumoPtex::filtered(LumoContext& ctx) {
    const Ptex::Filter* filter = ctx.threadIndex >= 0 && ctx.threadIndex < int(filters_.size())
                                     ? filters_[std::size_t(ctx.threadIndex)].get()
                                     : nullptr;
    if (filter)
        ++filterCounts_[std::size_t(ctx.threadIndex)].n;
    PtexFilterSettings settings{filterType_, width_, blur_};
    return evalPtex(ctx, view_.get(), quadMesh_, numFaces_, filter, settings, rule_);
}

AColor LumoPtex::EvalColor(ShadeContext& sc) {
    noteGBufferID(sc);
    LumoContext* ctx = rendererContext(sc);
    if (!ctx)
        return AColor(0, 0, 0, 0);
    // The outer test spares later calls the lock; the inner one keeps a thread that waited for it
    // from building the caches again.
    if (!cachesMade_) {
        std::lock_guard guard(lock_);
        if (!cachesMade_) {
            caches_.assign(std::size_t(std::max(1, ctx->core->frameData().renderThreads)), {});
            cachesMade_ = true;
        }
    }
    if (!stateLoaded_) {
        std::lock_guard guard(lock_);
        if (!stateLoaded_) {
            loadState(*ctx);
            // Raised even if loading failed, so a bad file is reported once per render instead of
            // at each sample.
            stateLoaded_ = true;
        }
    }
    // A moved point keeps its shading key, so a cached colour would make the four bump samples
    // equal; such calls neither read nor fill the table.
    const bool cached = !(ctx->flags & kContextMovedPoint) && ctx->threadIndex >= 0 &&
                        ctx->threadIndex < int(caches_.size()) && ctx->hit.faceIndex >= 0;
    std::int64_t slot = -1;
    std::vector<PtexCacheEntry>* table = nullptr;
    PtexCacheEntry* entry = nullptr;  // the slot, found once for the lookup and the store
    const std::int32_t key = std::int32_t(ctx->shadingKey);
    if (cached) {
        // Two slots per face: face 5 uses 10, and 11 for sub-face index 1, unless the low selector
        // bits are 2, which keeps it at 10.
        slot = 2 * std::int64_t(ctx->hit.faceIndex);
        if ((ctx->hit.subFaceSelector & 3) != 2)
            slot += ctx->hit.subFaceIndex;
        table = &caches_[std::size_t(ctx->threadIndex)];
        if (slot >= 0 && slot < std::int64_t(table->size())) {
            entry = &(*table)[std::size_t(slot)];
            if (entry->key == key)
                return AColor(entry->r, entry->g, entry->b, entry->a);
        }
    }
    AColor c = filtered(*ctx);
    // A slot before the table (a negative index) is never made.
    if (!entry && table && slot >= 0 && slot < (std::int64_t(1) << 31)) {
        // The entry is taken after the resize, which may move the table. Slot 11 makes 12 entries.
        table->resize(std::size_t(slot) + 1);
        entry = &(*table)[std::size_t(slot)];
    }
    if (entry)
        *entry = {key, c.r, c.g, c.b, c.a};
    return c;
}

float LumoPtex::EvalMono(ShadeContext& sc) {
    noteGBufferID(sc);
    return mean(EvalColor(sc));
}

// Treats the mean colour as a height, samples it on both sides of the point along two tangent
// directions and returns the tilt this gives the normal.
Point3 LumoPtex::EvalNormalPerturb(ShadeContext& sc) {
    LumoContext* ctx = rendererContext(sc);
    if (!ctx || !ctx->hitValid)
        return {};
    const Point3 N =
        ctx->hit.geomNormal.LengthSquared() > 0 ? ctx->hit.geomNormal.Normalize() : ctx->N();
    // Half steps either way span one full dPdx, which is why A and B use dx * 2 and dy * 2. Taking
    // out the part along N keeps the samples in the tangent plane.
    Point3 dx = ctx->dPdx * 0.5f, dy = ctx->dPdy * 0.5f;
    dx -= N * DotProd(dx, N);
    dy -= N * DotProd(dy, N);
    const double saved[3] = {ctx->hit.point[0], ctx->hit.point[1], ctx->hit.point[2]};
    const unsigned savedFlags = ctx->flags;
    // Only the point moves; the lookup moves the barycentrics from it, once.
    ctx->flags |= kContextMovedPoint;
    auto at = [&](const Point3& offset) {
        for (int a = 0; a < 3; ++a)
            ctx->hit.point[a] = saved[a] + offset[a];
        return mean(EvalColor(sc));
    };
    float du = at(dx) - at(-dx);
    float dv = at(dy) - at(-dy);
    // The caller goes on using this context, so point and flags are put back before any return
    // below. The saved doubles restore the point exactly.
    std::copy(saved, saved + 3, ctx->hit.point);
    ctx->flags = savedFlags;
    // With N = (0,0,1), unit steps along x and y and du = 0.1, A is (1,0,0.1), C is (-0.1,0,1) and
    // d is 1, so the result is (-0.1,0,0), leaning away from the brighter side.
    Point3 A = dx * 2.0f + N * du, B = dy * 2.0f + N * dv;
    Point3 C = CrossProd(A, B);
    float d = DotProd(N, C);
    // Also refuses NaN, and steps that are zero, parallel or wound against N, before the division.
    if (!(d >= 0.000001f))
        return {};
    return sc.VectorFrom(C / d - N, REF_WORLD);
}

namespace {

// Applies the enable rules when a rollout of the map opens.
class PtexDlgProc : public SkelTexDlgProc {
  public:
    // NotifyRefChanged() applies the rules only on a change, so a newly opened rollout needs them
    // once here.
    INT_PTR DlgProc(TimeValue, IParamMap2* map, HWND, UINT msg, WPARAM, LPARAM) override {
        if (msg == WM_INITDIALOG && map && map->GetParamBlock())
            if (auto* ptex = dynamic_cast<LumoPtex*>(map->GetParamBlock()->GetOwner()))
                ptex->applyEnableRules();
        return FALSE;
    }
};

}  // namespace

// The dialog procedure keeps no state and finds its map through the block's owner, so one instance
// serves all maps.
ParamMap2UserDlgProc* LumoPtex::userDlgProc() {
    static PtexDlgProc proc;
    return &proc;
}

// The title is the file name without its folder: "maps/wood.ptx" shows "wood.ptx".
ParamDlg* LumoPtex::CreateParamDlg(HWND editor, IMtlParams* params) {
    std::string title = "LumoPtex plugin";
    std::size_t slash = filename_.find_last_of("/\\");
    if (!filename_.empty())
        title = slash == std::string::npos ? filename_ : filename_.substr(slash + 1);
    return new SkelTexMultiParamDlg(
        this, editor, params, {{0, 0, title, 0}, {1, 0, "Time", 0}, {2, 0, "Gamma correction", 0}},
        userDlgProc());
}
