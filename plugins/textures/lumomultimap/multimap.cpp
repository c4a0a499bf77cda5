/*
 * Picks one entry of a table of colours and textures by the material ID of the shaded face, or by
 * the node's G-buffer ID, and falls back to a default entry when none fits. The table lives in the
 * parameter block as parallel arrays; Update copies it into flat caches and an index sorted by ID,
 * and the evaluation methods take their colours from these, so Update must come first. A change
 * message or a reset empties the validity interval, which makes the next Update rebuild. Files
 * with the older per-slot parameters are converted after loading.
 */
#include "multimap.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include <host/classdesc.h>
#include <host/interface.h>
#include <host/shade_context.h>
#include <plugin_entry.h>

namespace LumoMultiSub {

namespace {

constexpr USHORT kVersionChunk = 0x100;
constexpr USHORT kBaseChunk = 0x4000;
// Entry i of these six tables together describes slot i. A further table would have to be added
// here and in appendSlots and removeSlot, or the rows would drift apart.
constexpr ParamID kSlotTables[] = {mm_texmap_on, mm_texmap_id,    mm_texmap_color,
                                   mm_texmap,    mm_texmap_mapOn, mm_texmap_mult};

// The first of the five parameters of older slot group k (0 to 19).
ParamID oldGroup(int k) {
    return ParamID(mm_old_first + 5 * k);
}

}  // namespace

// Packs red into the lowest byte, rounding to the nearest step: (1, 0.5, 0) gives 255, 128, 0,
// that is 0x0080ff. NaN is caught before the clamp, which would let it through to a conversion
// that is undefined for it.
DWORD colorToRGB(const Color& c) {
    auto channel = [](float v) {
        const double scaled = std::floor(double(v) * 255.0 + 0.5);
        return DWORD(std::isnan(scaled) ? 0 : std::clamp(scaled, 0.0, 255.0));
    };
    return channel(c.r) | (channel(c.g) << 8) | (channel(c.b) << 16);
}

Color rgbToColor(DWORD rgb) {
    return Color(float(rgb & 0xff) / 255.0f, float((rgb >> 8) & 0xff) / 255.0f,
                 float((rgb >> 16) & 0xff) / 255.0f);
}

LumoMultiMapClassDesc::LumoMultiMapClassDesc() {
    LoadDescriptor(IMTLRENDER_COMPATIBILITY_MTLBASE_INTERFACEID, "IMtlRender_Compability_MtlBase",
                   0, this, this);
}

LumoMultiMapClassDesc::~LumoMultiMapClassDesc() {
    UnloadDescriptor(this);
}

HINSTANCE LumoMultiMapClassDesc::HInstance() {
    return hInstance;
}

LumoMultiMapClassDesc* GetLumoMultiMapDesc() {
    static LumoMultiMapClassDesc desc;
    return &desc;
}

LumoMultiMap::LumoMultiMap(BOOL loading) {
    if (!loading) {
        GetLumoMultiMapDesc()->MakeAutoParamBlocks(this);
        if (pblock) {
            const int n = pblock->Count(mm_texmap_id);
            for (int i = 0; i < n; ++i) {
                const float grey = 1.0f - float(i) / float(n);
                pblock->SetValue(mm_texmap_id, 0, i + 1, i);
                pblock->SetValue(mm_texmap_color, 0, Color(grey, grey, grey), i);
            }
            // Scripts written for the older per-slot parameters reach the tables by these.
            char name[32];
            for (int N = 1; N <= kOldGroups; ++N) {
                const struct {
                    const char* format;
                    ParamID id;
                } aliases[] = {{"id_%d", mm_texmap_id},
                               {"color_%d", mm_texmap_color},
                               {"texmap_%d", mm_texmap},
                               {"texmap_on_%d", mm_texmap_mapOn},
                               {"texmap_mult_%d", mm_texmap_mult}};
                for (const auto& a : aliases) {
                    std::snprintf(name, sizeof name, a.format, N);
                    pblock->DefineParamAlias(name, a.id, N - 1);
                }
            }
        }
    }
    sceneVersion = 1;
    firstRow = 0;
}

LumoMultiMap::~LumoMultiMap() {
    freeCaches();
}

BaseInterface* LumoMultiMap::GetInterface(Interface_ID id) {
    if (id == kMultiMapInterfaceID)
        return static_cast<LumoMultiMapFPInterface*>(this);
    return Texmap::GetInterface(id);
}

void* LumoMultiMap::GetInterface(ULONG id) {
    // The cast matters because the result is a void pointer: with several base classes, the
    // ISubMap part need not start where the object does.
    return id == I_SUBMAP ? static_cast<ISubMap*>(this) : Texmap::GetInterface(id);
}

// The ID table sets the number of slots; Update copes with the others being shorter.
int LumoMultiMap::slotCount() {
    return pblock ? pblock->Count(mm_texmap_id) : 0;
}

// The block is sub 0, the default texture sub 1, and the slots follow. Three slots make five subs,
// and sub 4 is GetSubTexmap(3), the last slot.
int LumoMultiMap::NumSubs() {
    return slotCount() + 2;
}

Animatable* LumoMultiMap::SubAnim(int i) {
    if (i == 0)
        return pblock;
    return i >= 1 ? GetSubTexmap(i - 1) : nullptr;
}

MSTR LumoMultiMap::SubAnimName(int i) {
    if (i == 0)
        return "Parameters";
    return i >= 1 ? GetSubTexmapSlotName(i - 1) : MSTR();
}

void LumoMultiMap::SetReference(int i, ReferenceTarget* target) {
    if (i == 0)
        pblock = dynamic_cast<IParamBlock2*>(target);
}

int LumoMultiMap::NumSubTexmaps() {
    return slotCount() + 1;
}

// Index 0 is the default texture, index i the slot at i - 1. A switched-off slot gives null here
// even if it holds a texture, though SetSubTexmap still writes to it.
Texmap* LumoMultiMap::GetSubTexmap(int i) {
    if (!pblock)
        return nullptr;
    if (i == 0)
        return pblock->GetTexmap(mm_default_texmap, 0);
    if (i < 0 || i > slotCount())
        return nullptr;
    return pblock->GetInt(mm_texmap_on, 0, i - 1) ? pblock->GetTexmap(mm_texmap, 0, i - 1)
                                                  : nullptr;
}

void LumoMultiMap::SetSubTexmap(int i, Texmap* map) {
    if (!pblock)
        return;
    if (i == 0)
        pblock->SetValue(mm_default_texmap, 0, map);
    else if (i >= 1 && i <= slotCount())
        pblock->SetValue(mm_texmap, 0, map, i - 1);
}

MSTR LumoMultiMap::GetSubTexmapSlotName(int i) {
    if (i == 0)
        return "Default";
    if (i < 1 || i > slotCount())
        return "???";
    char name[32];
    std::snprintf(name, sizeof name, "Tex%i", i);
    return name;
}

RefResult LumoMultiMap::NotifyRefChanged(Interval, ReferenceTarget* target, PartID&,
                                         RefMessage message) {
    if (message != REFMSG_CHANGE)
        return REF_SUCCEED;
    // Done before the target is looked at, so that a change inside a slot's texture also drops the
    // caches.
    ivalid = NEVER;
    if (!target || target != pblock)
        return REF_SUCCEED;
    const ParamID id = pblock->LastNotifyParamID();
    GetLumoMultiMapDesc()->InvalidateUI(pblock->GetDesc(), id, -1);
    const ParamID pid = ParamID(std::uint16_t(id));
    if (pid >= mm_texmap_on && pid <= mm_texmap_mult)
        refreshSlotRows();
    return REF_SUCCEED;
}

// The constructor gives the copy a block of its own, which the cloned block then replaces. The
// cached arrays are not copied: the empty interval makes the copy's first Update build them.
ReferenceTarget* LumoMultiMap::Clone(RemapDir& remap) {
    auto* copy = new LumoMultiMap(FALSE);
    static_cast<MtlBase&>(*copy) = static_cast<const MtlBase&>(*this);
    BaseClone(this, copy, remap);
    copy->ReplaceReference(0, remap.CloneRef(pblock));
    copy->ivalid = NEVER;
    return copy;
}

// Writes the version lowest byte first on any machine, so 1 becomes 1, 0, 0, 0. The base chunk
// follows even if that write failed.
IOResult LumoMultiMap::Save(ISave* isave) {
    isave->BeginChunk(kVersionChunk);
    ULONG written = 0;
    const std::int32_t version = sceneVersion;
    std::uint8_t bytes[4] = {std::uint8_t(version), std::uint8_t(version >> 8),
                             std::uint8_t(version >> 16), std::uint8_t(version >> 24)};
    IOResult res = isave->Write(bytes, 4, &written);
    isave->EndChunk();
    isave->BeginChunk(kBaseChunk);
    IOResult base = SaveBase(isave);
    isave->EndChunk();
    // The first failure is the one to report.
    return res != IO_OK ? res : base;
}

// A file without a version chunk keeps version 0, which tells proc to convert it. The conversion
// waits for the callback because it needs the parameter block, which may not be filled yet at this
// point.
IOResult LumoMultiMap::Load(ILoad* iload) {
    iload->RegisterPostLoadCallback(this);
    sceneVersion = 0;
    return ReadChunks(iload, [&](USHORT id) -> IOResult {
        if (id == kVersionChunk) {
            std::uint8_t bytes[4] = {};
            ULONG read = 0;
            const IOResult res = iload->Read(bytes, 4, &read);
            if (res == IO_OK)
                sceneVersion =
                    std::int32_t(std::uint32_t(bytes[0]) | (std::uint32_t(bytes[1]) << 8) |
                                 (std::uint32_t(bytes[2]) << 16) | (std::uint32_t(bytes[3]) << 24));
            return res;
        }
        return id == kBaseChunk ? LoadBase(iload) : IO_OK;
    });
}

void LumoMultiMap::proc(ILoad*) {
    if (pblock && sceneVersion < 1) {
        // The older groups are twenty; the tables take them all, however many they hold.
        for (ParamID table : kSlotTables)
            if (pblock->Count(table) < kOldGroups)
                pblock->SetCount(table, kOldGroups);
        // Group 2, for example, starts at mm_old_first + 10: its ID goes to entry 2 of
        // mm_texmap_id, its colour at + 11 to mm_texmap_color, and so on. mm_texmap_on has no
        // counterpart and is not written here.
        for (int k = 0; k < kOldGroups; ++k) {
            const ParamID g = oldGroup(k);
            pblock->SetValue(mm_texmap_id, 0, pblock->GetInt(g, 0), k);
            pblock->SetValue(mm_texmap_color, 0, pblock->GetColor(ParamID(g + 1), 0), k);
            pblock->SetValue(mm_texmap, 0, pblock->GetTexmap(ParamID(g + 2), 0), k);
            pblock->SetValue(mm_texmap_mapOn, 0, pblock->GetInt(ParamID(g + 3), 0), k);
            pblock->SetValue(mm_texmap_mult, 0, pblock->GetFloat(ParamID(g + 4), 0), k);
        }
    }
    sceneVersion = 1;
}

// numSlots goes to 0 with the arrays, so that sourceFor keeps off the null index and uses the
// default.
void LumoMultiMap::freeCaches() {
    idIndex.reset();
    slotOn.reset();
    slotTexmaps.reset();
    slotMapOn.reset();
    slotMult.reset();
    slotColors.reset();
    slotIds.reset();
    numSlots = 0;
}

// Rebuilds only if t lies outside ivalid. That interval starts as FOREVER and shrinks as
// parameters and textures are read, so it ends as the span over which the caches hold. The arrays
// are replaced without a lock, so no evaluation may run meanwhile.
void LumoMultiMap::Update(TimeValue t, Interval& valid) {
    if (!pblock)
        return;
    if (!ivalid.InInterval(t)) {
        ivalid = FOREVER;
        pblock->GetValue(mm_from_id, t, fromId, ivalid);
        pblock->GetValue(mm_default_texmap, t, defTexmap, ivalid);
        pblock->GetValue(mm_default_texmap_on, t, defTexmapOn, ivalid);
        pblock->GetValue(mm_default_texmap_mult, t, defMult, ivalid);
        pblock->GetValue(mm_default_color, t, defColor, ivalid);
        defMult *= 0.01f;
        if (!defTexmapOn || defMult == 0)
            defTexmap = nullptr;
        if (defTexmap)
            defTexmap->Update(t, ivalid);

        freeCaches();
        numSlots = slotCount();
        const int n = numSlots;
        idIndex.reset(new IdSlot[std::size_t(n)]);
        slotOn.reset(new int[std::size_t(n)]);
        slotTexmaps.reset(new Texmap*[std::size_t(n)]);
        slotMapOn.reset(new int[std::size_t(n)]);
        slotMult.reset(new float[std::size_t(n)]);
        slotColors.reset(new Color[std::size_t(n)]);
        slotIds.reset(new int[std::size_t(n)]);
        minId = 0x7fffffff;
        maxId = int(0x80000000);
        for (int i = 0; i < n; ++i) {
            // The host may leave the tables of unequal length: a missing entry is a slot
            // switched off, without texture.
            auto has = [&](ParamID table) { return i < pblock->Count(table); };
            slotOn[i] = 0;
            slotIds[i] = 0;
            slotTexmaps[i] = nullptr;
            slotColors[i] = Color();
            slotMult[i] = 0;
            slotMapOn[i] = 0;
            if (has(mm_texmap_on))
                pblock->GetValue(mm_texmap_on, t, slotOn[i], ivalid, i);
            pblock->GetValue(mm_texmap_id, t, slotIds[i], ivalid, i);
            if (has(mm_texmap))
                pblock->GetValue(mm_texmap, t, slotTexmaps[i], ivalid, i);
            if (has(mm_texmap_color))
                pblock->GetValue(mm_texmap_color, t, slotColors[i], ivalid, i);
            if (has(mm_texmap_mult))
                pblock->GetValue(mm_texmap_mult, t, slotMult[i], ivalid, i);
            if (has(mm_texmap_mapOn))
                pblock->GetValue(mm_texmap_mapOn, t, slotMapOn[i], ivalid, i);
            idIndex[i] = {slotIds[i], i};
            maxId = std::max(maxId, slotIds[i]);
            minId = std::min(minId, slotIds[i]);
            slotMult[i] *= 0.01f;
            if (!slotMapOn[i] || slotMult[i] == 0)
                slotTexmaps[i] = nullptr;
            if (slotTexmaps[i])
                slotTexmaps[i]->Update(t, ivalid);
        }
        // sourceFor's binary search needs this order. Only the index is sorted; the other arrays
        // stay in slot order, reached through the pair's slot number. Slots with the same ID have
        // no guaranteed order among themselves.
        std::sort(idIndex.get(), idIndex.get() + n,
                  [](const IdSlot& a, const IdSlot& b) { return a.id < b.id; });
    }
    valid &= ivalid;
}

void LumoMultiMap::Reset() {
    ivalid = NEVER;
    GetLumoMultiMapDesc()->Reset(this, TRUE, TRUE);
}

Interval LumoMultiMap::Validity(TimeValue t) {
    Interval scratch = FOREVER;
    Update(t, scratch);
    return ivalid;
}

// Finds the colour, texture and weight for the point. It also writes to the context, which
// receives this texture's own G-buffer ID if that is not 0.
LumoMultiMap::Source LumoMultiMap::sourceFor(ShadeContext& sc) const {
    if (int id = GetGBufID())
        sc.SetGBufferID(id);
    int id = 0;
    if (fromId) {
        INode* node = sc.Node();
        id = node ? int(node->GetGBufID()) : 0;
    } else {
        // mtlNum counts from 0 and slot IDs from 1: material number 2 looks for ID 3.
        id = sc.mtlNum + 1;
    }
    if (numSlots > 0 && id >= minId && id <= maxId) {
        const IdSlot* begin = idIndex.get();
        const IdSlot* end = begin + numSlots;
        const IdSlot* it =
            std::lower_bound(begin, end, id, [](const IdSlot& p, int v) { return p.id < v; });
        // lower_bound gives the first ID not below the one sought: with IDs 1, 4 and 9, asking for
        // 5 lands on 9, so equality has to be checked. A slot that is off also leads to the
        // default.
        if (it != end && it->id == id && slotOn[it->slot])
            return {slotColors[it->slot], slotTexmaps[it->slot], slotMult[it->slot]};
    }
    return {defColor, defTexmap, defMult};
}

AColor LumoMultiMap::EvalColor(ShadeContext& sc) {
    const Source s = sourceFor(sc);
    // Written as a negated comparison so that a NaN weight is turned away too.
    if (!s.map || !(s.mult >= 1e-12f))
        return AColor(s.color.r, s.color.g, s.color.b, 1);
    const AColor e = s.map->EvalColor(sc);
    // The texture's colour counts as already multiplied by its alpha, so only the slot colour is
    // scaled by 1 - a. Slot 1, texture 0.2 with alpha 0.5 and weight 0.5: a = 0.25, result 0.75 +
    // 0.1 = 0.85. Values above 1 pass through.
    const float a = std::clamp(e.a, 0.0f, 1.0f) * s.mult;
    return AColor(s.color.r * (1 - a) + std::max(e.r, 0.0f) * s.mult,
                  s.color.g * (1 - a) + std::max(e.g, 0.0f) * s.mult,
                  s.color.b * (1 - a) + std::max(e.b, 0.0f) * s.mult, 1);
}

// A plain blend of the colour's average with the texture's value, without alpha: average 0.6,
// texture 1 and weight 0.25 give 0.45 + 0.25 = 0.7.
float LumoMultiMap::EvalMono(ShadeContext& sc) {
    const Source s = sourceFor(sc);
    const float v = (s.color.r + s.color.g + s.color.b) / 3.0f;
    if (!s.map || !(s.mult >= 1e-12f))
        return v;
    return v * (1 - s.mult) + s.map->EvalMono(sc) * s.mult;
}

Point3 LumoMultiMap::EvalNormalPerturb(ShadeContext& sc) {
    const Source s = sourceFor(sc);
    if (!s.map || !(s.mult >= 1e-12f))
        return {};
    return s.map->EvalNormalPerturb(sc) * s.mult;
}

void LumoMultiMap::appendSlots(int n) {
    if (!pblock || n < 1)
        return;
    // New IDs follow the highest one in use: after 1, 2 and 7 come 8 and 9. At kMaxSlotID the
    // number stops rising and repeats.
    int m = 0;
    for (int i = 0; i < pblock->Count(mm_texmap_id); ++i)
        m = std::max(m, pblock->GetInt(mm_texmap_id, 0, i));
    const int on = 1, mapOn = 1;
    const float mult = 100.0f;
    const Color grey(0.5f, 0.5f, 0.5f);
    Texmap* const none = nullptr;
    for (int k = 0; k < n; ++k) {
        if (m < kMaxSlotID)
            ++m;
        pblock->Append(mm_texmap_on, 1, &on);
        pblock->Append(mm_texmap_id, 1, &m);
        pblock->Append(mm_texmap_color, 1, &grey);
        pblock->Append(mm_texmap, 1, &none);
        pblock->Append(mm_texmap_mult, 1, &mult);
        pblock->Append(mm_texmap_mapOn, 1, &mapOn);
    }
}

// s counts from 0. The rows are not refreshed here, so that callers removing several slots do it
// once at the end.
void LumoMultiMap::removeSlot(int s) {
    if (!pblock)
        return;
    for (ParamID table :
         {mm_texmap_on, mm_texmap_id, mm_texmap_color, mm_texmap, mm_texmap_mapOn, mm_texmap_mult})
        pblock->Delete(table, s, 1);
}

void LumoMultiMap::clampFirstRow() {
    // The last full page starts at slotCount() - kRows. That is negative when the slots do not
    // fill a page, so the test for 0 comes second.
    firstRow = std::min(firstRow, slotCount() - kRows);
    if (firstRow < 0)
        firstRow = 0;
}

void LumoMultiMap::addSubtex(int count) {
    const int c = slotCount();
    if (c + count > kMaxSlots)
        count = kMaxSlots - c;
    appendSlots(count);
    refreshSlotRows();
}

// Takes the first slot, counted from 1, and optionally how many to delete; calls with other
// arguments are ignored without an error.
void LumoMultiMap::deleteSubtex(FPParams* p) {
    if (!p || p->Count() < 1 || p->Count() > 2)
        return;
    for (const FPValue& v : p->params)
        if (v.type != TYPE_INT)
            return;
    const int c = slotCount();
    const int i = p->params[0].i;
    if (i < 1 || i > c)
        return;
    // In 64 bits: a count near the largest int must not wrap into a small one.
    long long n = p->Count() == 2 ? p->params[1].i : 1;
    // Cut to what is left: from slot 8 of 10, a count of 5 becomes 3.
    if (c < i + n - 1)
        n = c - i + 1;
    for (long long k = 0; k < n; ++k)
        removeSlot(i - 1);
    refreshSlotRows();
}

void LumoMultiMap::deleteUnused() {
    int c = slotCount();
    // i stays put after a removal, as the next slot has moved into its place. Without a block c is
    // 0 and pblock is not touched.
    for (int i = 0; i < c;) {
        if (pblock->GetInt(mm_texmap_on, 0, i) == 0) {
            removeSlot(i);
            --c;
        } else {
            ++i;
        }
    }
    refreshSlotRows();
}

FPStatus LumoMultiMapFPInterface::_dispatch_fn(FunctionID fid, TimeValue, FPValue& result,
                                               FPParams* p) {
    switch (fid) {
        case mm_add_subtex:
            // A missing count is taken as 0, which adds nothing.
            addSubtex(p && p->Count() > 0 ? p->params[0].i : 0);
            return FPS_OK;
        case mm_delete_subtex:
            deleteSubtex(p);
            return FPS_OK;
        case mm_delete_unused:
            deleteUnused();
            return FPS_OK;
        case mm_get_texmap_num:
            result = FPValue::Int(getTexmapNum());
            return FPS_OK;
        default:
            return FPS_NO_SUCH_FUNCTION;
    }
}

}  // namespace LumoMultiSub
