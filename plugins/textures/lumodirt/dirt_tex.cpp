/*
 * Computes an occlusion colour for a shading point and keeps what that needs: parameters read from
 * the block, render ids gathered from two node lists, and results cached per render thread. Update
 * has to run before EvalColor, because evaluation reads the fields and id lists that Update fills.
 * EvalColor first turns away contexts it can't serve, then builds a normal, tries the thread's
 * cache, and otherwise gives a DirtSampler to the core's adaptive sampler and stores the result.
 * Save, Load and proc carry the node lists through scene files, while NotifyRefChanged marks the
 * fields stale after a change.
 */
#include "dirt_tex.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include <host/interface.h>
#include <host/iparamm2.h>
#include <host/mparammap2.h>
#include <lumocore/core.h>
#include <lumocore/shade_facets.h>
#include <lumorender/pb2_template.h>
#include <plugin_entry.h>

#include "dirt_sampler.h"

namespace LumoUtils {

namespace {

// These ids are part of the scene format, so a changed value would make existing files lose that
// list. Save writes the two list chunks; Load accepts all four.
constexpr USHORT kExcludeNamesChunk = 0x0100;  // older scenes: the lists as node names
constexpr USHORT kExcludeListChunk = 0x0200;
constexpr USHORT kAffectNamesChunk = 0x0300;
constexpr USHORT kAffectListChunk = 0x0400;

struct SlotParams {
    ParamID map, on;
    const char* name;
};
// The position in this table is the sub-texture index that callers pass, so reordering the rows
// would change which map an index means.
constexpr SlotParams kSlots[4] = {
    {dirt_texmap_radius, dirt_texmap_radius_on, "Radius"},
    {dirt_texmap_occluded, dirt_texmap_occluded_on, "Occluded"},
    {dirt_texmap_unoccluded, dirt_texmap_unoccluded_on, "Unoccluded"},
    {dirt_texmap_glossiness, dirt_texmap_glossiness_on, "Glossiness"}};

Animatable* createDirt() {
    return new LumoDirt;
}

// The render ids of the list's nodes, sorted, with the list's mode.
void collectList(RenderIDList& ids, const ExclList& list) {
    ids.ids.setCount(list.Count());
    // The count has to end at 0: collectRenderIDs adds to the table, and ids from an earlier call
    // must not stay in front of the new ones.
    ids.ids.setCount(0);
    ids.include = list.TestFlag(NT_INCLUDE) ? 1 : 0;
    for (int i = 0; i < list.Count(); ++i)
        collectRenderIDs(ids.ids, list[i]);
    std::sort(ids.ids.data(), ids.ids.data() + ids.ids.count());
}

// Whether the object behind the shade data is left out by the list.
bool excludedBy(const RenderIDList& ids, RenderShadeData* data, LumoContext& ctx) {
    int id = 0;
    // When no id can be read, the object counts as not excluded and the list isn't consulted.
    return instanceValue(data, ctx, id) && isExcluded(ids, id);
}

Point3 rayDirection(const LumoContext& rc) {
    return {rc.ray.dir[0], rc.ray.dir[1], rc.ray.dir[2]};
}

// The products are summed in double and rounded once, which keeps the sign of a result near zero
// dependable. EvalColor decides by that sign whether to correct the normal.
float dotD(const Point3& a, const Point3& b) {
    return float(double(a.x) * b.x + double(a.y) * b.y + double(a.z) * b.z);
}

class DirtDlgProc : public SkelTexDlgProc {
  public:
    // One shared object serves the dialogs of all textures, so the texture is found anew from the
    // block's owner at each message. It returns FALSE even for messages it acts on, which leaves
    // the default handling in place.
    INT_PTR DlgProc(TimeValue, IParamMap2* map, HWND, UINT msg, WPARAM wParam, LPARAM) override {
        IParamBlock2* pb = map ? map->GetParamBlock() : nullptr;
        auto* dirt = pb ? dynamic_cast<LumoDirt*>(pb->GetOwner()) : nullptr;
        if (!dirt)
            return FALSE;
        if (msg == WM_INITDIALOG)
            dirt->applyModeEnabling(map);
        if (msg == WM_COMMAND) {
            const int id = LOWORD(wParam);
            if (id == dirtExcludeButtonID())
                GetCOREInterface()->DoExclusionListDialog(&dirt->exclusionList, FALSE);
            else if (id == dirtResultAffectButtonID())
                GetCOREInterface()->DoExclusionListDialog(&dirt->resultAffectList, FALSE);
        }
        return FALSE;
    }
};

DirtDlgProc dirtDlgProc;

}  // namespace

// The rollout's extra buttons, in the order they appear.
Pb2ExtraControl** dirtButtons();

LumoDirtClassDesc::LumoDirtClassDesc()
    : SkeletonClassDesc({"LumoDirt", "SkeletonTexmap", "", TEXMAP_CLASS_ID, kLumoDirtClassID, 105,
                         106, &createDirt}) {}

LumoDirtClassDesc* GetLumoDirtDesc() {
    // Built on the first call, so code running during static initialisation can already ask for
    // it.
    static LumoDirtClassDesc desc;
    return &desc;
}

LumoDirt::LumoDirt() : SkeletonBase(GetLumoDirtDesc(), *GetLumoDirtDesc()) {
    if (ParamBlockDesc2* d = GetLumoDirtDesc()->GetParamBlockDesc(0))
        initPBlockDesc(*d);
}

LumoDirt::~LumoDirt() {
    resultCache.freeMem();
}

int LumoDirt::RenderBegin(TimeValue, ULONG) {
    // Clearing the flag makes the first evaluation of the render rebuild the tables in
    // prepareCache, sized for that render's threads.
    cacheReady = 0;
    return 1;
}

int LumoDirt::RenderEnd(TimeValue) {
    // The tables keep their memory here; the next Update, the next prepareCache or the destructor
    // frees them.
    cacheReady = 0;
    return 1;
}

// Reads the block and not the map fields, because Update nulls the field of a map that is switched
// off while the block still holds it.
Texmap* LumoDirt::GetSubTexmap(int i) {
    return i >= 0 && i < 4 ? pblock->GetTexmap(kSlots[i].map, 0) : nullptr;
}

void LumoDirt::SetSubTexmap(int i, Texmap* map) {
    if (i >= 0 && i < 4)
        pblock->SetValue(kSlots[i].map, 0, map);
}

int LumoDirt::SubTexmapOn(int i) {
    return i >= 0 && i < 4 ? pblock->GetInt(kSlots[i].on, 0) : 0;
}

MSTR LumoDirt::GetSubTexmapSlotName(int i) {
    return i >= 0 && i < 4 ? kSlots[i].name : "";
}

IOResult LumoDirt::Save(ISave* isave) {
    IOResult res = skeleton::save(*this, isave);
    if (res != IO_OK)
        return res;
    isave->BeginChunk(kExcludeListChunk);
    res = exclusionList.Save(isave);
    isave->EndChunk();
    // Written even when the first list failed, so both chunks are opened and closed in every case
    // that gets past the base data.
    isave->BeginChunk(kAffectListChunk);
    IOResult affect = resultAffectList.Save(isave);
    isave->EndChunk();
    // The first failure is the one to report.
    return res != IO_OK ? res : affect;
}

IOResult LumoDirt::Load(ILoad* iload) {
    return skeleton::load(*this, iload, [&](ILoad*) -> IOResult {
        const USHORT id = iload->CurChunkID();
        switch (id) {
            case kExcludeNamesChunk:
            case kAffectNamesChunk: {
                auto names = std::make_unique<NameTab>();
                IOResult res = names->Load(iload);
                // A failed read returns before the member is replaced and before the callback is
                // registered, so proc won't convert a half-read table.
                if (res != IO_OK)
                    return res;
                (id == kExcludeNamesChunk ? excludeNames_ : affectNames_) = std::move(names);
                // A scene with both name chunks registers twice. proc empties both pointers when
                // it runs, so a second run finds nothing to convert.
                iload->RegisterPostLoadCallback(this);
                return res;
            }
            case kExcludeListChunk:
                return exclusionList.Load(iload);
            case kAffectListChunk:
                return resultAffectList.Load(iload);
            default:
                return IO_OK;
        }
    });
}

void LumoDirt::proc(ILoad*) {
    if (excludeNames_)
        host::ConvertNameTabToExclList(GetCOREInterface(), *excludeNames_, exclusionList);
    if (affectNames_)
        host::ConvertNameTabToExclList(GetCOREInterface(), *affectNames_, resultAffectList);
    excludeNames_.reset();
    affectNames_.reset();
}

RefResult LumoDirt::NotifyRefChanged(Interval, ReferenceTarget* target, PartID& partID,
                                     RefMessage message) {
    if (message == REFMSG_MERGED) {
        // For this message partID carries the address of the merge manager, not a set of part
        // flags.
        if (auto* imm = reinterpret_cast<IMergeManager*>(partID)) {
            exclusionList.OnMerge(imm);
            resultAffectList.OnMerge(imm);
        }
        return REF_STOP;
    }
    if (message != REFMSG_CHANGE)
        return REF_SUCCEED;
    // No time lies in NEVER, so the next Update reads the whole block again. This also applies
    // when the change came from a sub-texture and not from the block.
    ivalid = NEVER;
    if (target && target == pblock) {
        const ParamID id = pblock->LastNotifyParamID();
        if (id == dirt_mode)
            if (IParamMap2* map = pblock->GetMap(0))
                applyModeEnabling(map);
        GetLumoDirtDesc()->InvalidateUI(pblock->GetDesc(), id, -1);
    }
    return REF_SUCCEED;
}

void LumoDirt::applyModeEnabling(IParamMap2* map) {
    if (!map || !pblock)
        return;
    // Any mode other than 0 counts as a reflection mode here.
    const bool reflection = pblock->GetInt(dirt_mode) != 0;
    map->Enable(dirt_reflection_glossiness, reflection);
    map->Enable(dirt_affect_reflection_elements, reflection);
    map->Enable(dirt_distribution, !reflection);
}

void LumoDirt::Update(TimeValue t, Interval& valid) {
    if (!ivalid.InInterval(t)) {
        // Starts at FOREVER, and each GetValue narrows it to the span over which that parameter
        // stays constant. A later Update inside the span skips all these reads.
        ivalid = FOREVER;
        float radiusMult = 100, occludedMult = 100, unoccludedMult = 100, glossinessMult = 100;
        pblock->GetValue(dirt_radius, t, radius, ivalid);
        pblock->GetValue(dirt_distribution, t, distribution, ivalid);
        pblock->GetValue(dirt_subdivs, t, subdivs, ivalid);
        pblock->GetValue(dirt_bias, t, bias, ivalid);
        pblock->GetValue(dirt_ignore_for_gi, t, ignoreForGI, ivalid);
        pblock->GetValue(dirt_same_object_only, t, sameObjectOnly, ivalid);
        pblock->GetValue(dirt_falloff, t, falloff, ivalid);
        pblock->GetValue(dirt_invert_normal, t, invertNormal, ivalid);
        pblock->GetValue(dirt_affect_alpha, t, affectAlpha, ivalid);
        pblock->GetValue(dirt_work_with_transparency, t, workWithTransparency, ivalid);
        pblock->GetValue(dirt_mode, t, mode, ivalid);
        pblock->GetValue(dirt_environment_occlusion, t, environmentOcclusion, ivalid);
        pblock->GetValue(dirt_reflection_glossiness, t, reflectionGlossiness, ivalid);
        pblock->GetValue(dirt_affect_reflection_elements, t, affectReflectionElements, ivalid);
        pblock->GetValue(dirt_occluded_color, t, occludedColor, ivalid);
        pblock->GetValue(dirt_unoccluded_color, t, unoccludedColor, ivalid);
        pblock->GetValue(dirt_texmap_radius, t, radiusMap, ivalid);
        pblock->GetValue(dirt_texmap_radius_on, t, radiusOn, ivalid);
        pblock->GetValue(dirt_texmap_radius_mult, t, radiusMult, ivalid);
        pblock->GetValue(dirt_texmap_occluded, t, occludedMap, ivalid);
        pblock->GetValue(dirt_texmap_occluded_on, t, occludedOn, ivalid);
        pblock->GetValue(dirt_texmap_occluded_mult, t, occludedMult, ivalid);
        pblock->GetValue(dirt_texmap_unoccluded, t, unoccludedMap, ivalid);
        pblock->GetValue(dirt_texmap_unoccluded_on, t, unoccludedOn, ivalid);
        pblock->GetValue(dirt_texmap_unoccluded_mult, t, unoccludedMult, ivalid);
        pblock->GetValue(dirt_texmap_glossiness, t, glossinessMap, ivalid);
        pblock->GetValue(dirt_texmap_glossiness_on, t, glossinessOn, ivalid);
        pblock->GetValue(dirt_texmap_glossiness_mult, t, glossinessMult, ivalid);
        // The block holds percentages and evaluation uses fractions: 50 becomes 0.5.
        radiusStrength = radiusMult / 100;
        occludedStrength = occludedMult / 100;
        unoccludedStrength = unoccludedMult / 100;
        glossinessStrength = glossinessMult / 100;
        // Drops a map that is off or has no strength, so evaluation needs to test just the
        // pointer. A dropped map isn't updated and so can't narrow the validity interval.
        auto keep = [&](Texmap*& map, int on, float strength) {
            if (!on || strength < 1e-12f)
                map = nullptr;
            if (map)
                map->Update(t, ivalid);
        };
        keep(radiusMap, radiusOn, radiusStrength);
        keep(occludedMap, occludedOn, occludedStrength);
        keep(unoccludedMap, unoccludedOn, unoccludedStrength);
        keep(glossinessMap, glossinessOn, glossinessStrength);
    }
    // From here on the work is done on every call, even when the parameters are still valid. The
    // exclusion dialog edits the lists in place without touching ivalid, and cached results depend
    // on them. No lock is taken, so Update must not overlap with evaluation.
    resultCache.freeMem();
    cacheReady = 0;
    valid &= ivalid;
    collectList(excludeIDs_, exclusionList);
    collectList(affectIDs_, resultAffectList);
}

Color LumoDirt::colorWithMap(const Color& c, Texmap* map, float strength, ShadeContext& sc) const {
    if (!map || strength < 1e-12f)
        return c;
    AColor m = map->EvalColor(sc);
    // The map's colour is taken as already multiplied by its alpha, so alpha weakens just the base
    // colour. With base 1, map 0.2, alpha 0.5 and strength 0.5, a is 0.25 and the result is 0.75 +
    // 0.1 = 0.85. Map values above 1 pass through; negative ones count as 0.
    const float a = std::clamp(m.a, 0.0f, 1.0f) * strength;
    return Color(c.r * (1 - a) + std::max(m.r, 0.0f) * strength,
                 c.g * (1 - a) + std::max(m.g, 0.0f) * strength,
                 c.b * (1 - a) + std::max(m.b, 0.0f) * strength);
}

float LumoDirt::exponentAt(ShadeContext& sc) const {
    if (mode == kDirtAmbient)
        return distribution;
    float g = reflectionGlossiness;
    if (glossinessMap) {
        const float s = glossinessStrength;
        g = g * (1 - s) + s * glossinessMap->EvalMono(sc);
    }
    // At glossiness 1 the formulas below would divide by zero, so values this close to it return
    // the mirror mark instead.
    if (g > 0.999999f)
        return -1;
    // Glossiness 0 gives exponent 0 in both formulas. At 0.5 the Ward lobe gets 1 / 0.25 - 1 = 3
    // and the others about 10.31.
    return mode == kDirtWard ? 1 / std::pow(1 - g, 2.0f) - 1 : 1 / std::pow(1 - g, 3.5f) - 1;
}

void LumoDirt::prepareCache(LumoContext& rc) {
    // The acquire pairs with the release store below: a thread that reads 1 here also sees the
    // finished tables, and skips the lock.
    if (cacheReady.load(std::memory_order_acquire))
        return;
    std::lock_guard guard(cacheLock);
    // Another thread may have built the tables while this one waited; building them again would
    // discard entries already in use.
    if (cacheReady.load(std::memory_order_relaxed))
        return;
    resultCache.freeMem();
    // Without a core there are no tables, and cacheSlot then returns null for every point, which
    // turns caching off.
    resultCache.init(rc.core ? rc.core->getNumThreads() : 0);
    cacheReady.store(1, std::memory_order_release);
}

DirtCacheEntry* LumoDirt::cacheSlot(LumoContext& rc, bool grow) {
    if (resultCache.count() == 0 || (rc.flags & kContextMovedPoint) || rc.threadIndex < 0 ||
        rc.threadIndex >= resultCache.count() || rc.hit.faceIndex < 0)
        return nullptr;
    const bool wholeFace = (rc.hit.subFaceSelector & 3) == 2;
    // Each face has two slots, computed in 64 bits: face 7 uses 14 for the whole face or sub-face
    // 0, and 15 for sub-face 1. The slot is just a place; the stored key tells whether it holds
    // this shading point.
    const long long index =
        2LL * rc.hit.faceIndex + (wholeFace ? 0 : std::max(0, rc.hit.subFaceIndex));
    // The largest accepted index is 2147483646, whose table size of index + 1 still fits an int.
    if (index > std::numeric_limits<int>::max() - 1)
        return nullptr;
    Table<DirtCacheEntry>& table = resultCache[rc.threadIndex];
    if (index >= table.count()) {
        if (!grow)
            return nullptr;
        const int old = table.count();
        table.setCount(int(index) + 1);
        // Key 0 marks an empty entry, so a lookup doesn't depend on what setCount leaves in the
        // new ones.
        for (int i = old; i < table.count(); ++i)
            table[i].key = 0;
    }
    return &table[int(index)];
}

void LumoDirt::writeChannels(LumoContext& rc, const DirtResult& r) const {
    ChannelWriter* writer = rc.channelWriter;
    if (!affectReflectionElements || !writer || mode == kDirtAmbient)
        return;
    writer->writeAlias(kDirtRawChannel, r.raw.r, r.raw.g, r.raw.b);
    writer->writeAlias(kDirtUnoccludedChannel, r.unoccluded.r, r.unoccluded.g, r.unoccluded.b);
    writer->writeAlias(kDirtRatioChannel, r.ratio.r, r.ratio.g, r.ratio.b);
}

AColor LumoDirt::EvalColor(ShadeContext& sc) {
    noteGBufferID(sc);
    if (sc.ClassID() != LUMO_CONTEXT_CLASS_ID)
        return AColor(0, 0, 0, 0);
    // The class id test above is what makes this cast valid.
    auto& rc = static_cast<LumoContext&>(sc);
    if (rc.rayDepth >= kDirtMaxRayDepth)
        return AColor(0, 0, 0, 0);
    const bool giRay = rc.kind == RayKind::GI || (rc.rayFlags & kRayGI);
    if (ignoreForGI && giRay) {
        const Color c = colorWithMap(unoccludedColor, unoccludedMap, unoccludedStrength, sc);
        return AColor(c.r, c.g, c.b, affectAlpha ? 0.0f : 1.0f);
    }

    // The normal, turned to the side the ray sees when shading and geometry disagree.
    Point3 N = rc.shadingNormal;
    const Point3 D = rayDirection(rc);
    const float a = dotD(N, D), b = dotD(rc.geomNormal, D);
    // Opposite signs mean the two normals face different sides of the ray. Removing the part along
    // D leaves N perpendicular to the ray: D (0, 0, -1) and N (0.8, 0, -0.6) give a = 0.6 and N =
    // (0.8, 0, 0). This relies on D having unit length.
    if (a * b < 0)
        N = N - D * a;
    if (invertNormal)
        N = -N;
    // Added after the inversion, so the bias keeps its own direction when the normal is flipped.
    N = N + bias;
    const float length = N.Length();
    // Written as a negation so that a NaN length is rejected too.
    if (!(length >= 1e-6f))
        return AColor(0, 0, 0, 0);
    N = N / length;

    prepareCache(rc);
    if (DirtCacheEntry* slot = cacheSlot(rc, false); slot && slot->key == rc.shadingKey) {
        // The channels belong to the current sample, so a cache hit has to write them again.
        writeChannels(rc, slot->result);
        return slot->result.final;
    }
    if (excludedBy(excludeIDs_, rc.shadeData, rc))
        return AColor(0, 0, 0, 0);

    const unsigned flags =
        mode == kDirtAmbient ? kRayTransparency | kRayOcclusion : kRayTransparency | kRayReflection;
    // The secondary context must go back through releaseSecondary, so no return may be added
    // between the null check and that call.
    LumoContext* S = rc.spawnSecondary(int(RayKind::Occlusion), Color(1, 1, 1), flags, N);
    if (!S)
        return AColor(0, 0, 0, 0);
    S->resultColor = Color();
    S->resultTransparency = Color();
    // Squared in 64 bits: the block allows a million subdivisions.
    const long long squared = (rc.rayFlags & kRayGI) ? 0 : (long long)subdivs * subdivs;
    // 50000 subdivisions square to 2500000000, past the int limit, and are held at 2147483647.
    // Rays with the GI flag pass 0.
    const int count = int(std::min<long long>(squared, std::numeric_limits<int>::max()));
    float R = radius;
    // Strength blends between the plain radius and the mapped one: radius 10, strength 0.5 and a
    // map value of 0.2 give 10 * (0.5 + 0.1) = 6.
    if (radiusMap)
        R *= (1 - radiusStrength) + radiusStrength * radiusMap->EvalMono(sc);

    // The colour maps only after the cache: a cached point evaluates no sub-texture.
    const Color unoccluded = colorWithMap(unoccludedColor, unoccludedMap, unoccludedStrength, sc);
    DirtSamplerSetup setup;
    setup.excludeIDs = &excludeIDs_;
    setup.affectIDs = &affectIDs_;
    setup.normal = N;
    setup.radius = R;
    setup.exponent = exponentAt(sc);
    setup.sameObjectOnly = sameObjectOnly;
    setup.falloff = falloff;
    setup.normalSign = invertNormal ? -1.0f : 1.0f;
    setup.workWithTransparency = workWithTransparency;
    setup.point = Point3(float(S->Pref[0]), float(S->Pref[1]), float(S->Pref[2]));
    setup.occluded = colorWithMap(occludedColor, occludedMap, occludedStrength, sc);
    setup.unoccluded = unoccluded;
    setup.mode = mode;
    setup.environmentOcclusion = environmentOcclusion;
    DirtSampler sampler(rc, setup);
    Color colour;
    if (rc.core)
        rc.core->sampleAdaptive(colour, sampler, rc, *S, count, kDirtSamplerID);
    rc.releaseSecondary(S);

    DirtResult r;
    r.final = AColor(colour.r, colour.g, colour.b, affectAlpha ? sampler.occlusionSum : 1.0f);
    r.raw = colour;
    r.unoccluded = unoccluded;
    for (int c = 0; c < 3; ++c) {
        const float un = r.unoccluded[c];
        // NaN is tested first because it would fail the comparison and come out as 1. An
        // unoccluded value below 1e-6 gives 1 and avoids the division; 0.25 over 0.5 gives 0.5.
        r.ratio[c] = std::isnan(un) ? 0.0f : un >= 1e-6f ? r.raw[c] / un : 1.0f;
    }
    // The slot is looked up again, now allowed to grow the table, since the first lookup returns
    // null for a face beyond its end.
    if (DirtCacheEntry* slot = cacheSlot(rc, true)) {
        slot->key = rc.shadingKey;
        slot->result = r;
    }
    writeChannels(rc, r);
    return r.final;
}

ParamDlg* LumoDirt::CreateParamDlg(HWND editor, IMtlParams* params) {
    return new SkelTexParamDlg(this, editor, params, &dirtDlgProc, nullptr, dirtButtons(), 2);
}

ParamMap2UserDlgProc* LumoDirt::userDlgProc() {
    return &dirtDlgProc;
}

}  // namespace LumoUtils
