// On-demand decoding of face data: stored blocks and tiles are inflated, undifferenced and
// interleaved; missing reduction levels are derived from the finer level. Corrupt data never
// fails a lookup: the face's average stands in and the error is kept.
#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstring>
#include <limits>

#include "bytes.h"
#include "epoch.h"
#include "texture_impl.h"
#include "zip.h"

namespace Ptex {
namespace {

// Pointers are held in locals: byte stores may alias anything, so loops through the
// containers would reload them on every element.
template <typename T>
void undoDifferencing(std::vector<uint8_t>& raw) {
    uint8_t* p = raw.data();
    size_t n = raw.size() / sizeof(T);
    T sum = 0;
    for (size_t i = 0; i < n; ++i) {
        T v;
        std::memcpy(&v, p + i * sizeof(T), sizeof(T));
        sum = static_cast<T>(sum + v);
        std::memcpy(p + i * sizeof(T), &sum, sizeof(T));
    }
}

// Planar channels of n texels of T (stored little-endian, as this machine is) interleaved;
// differenced data is summed on the way, the running sum going on from plane to plane.
template <typename T, bool Differenced>
void interleave(const uint8_t* planes, size_t n, int nchan, T* out) {
    T sum = 0;
    for (int c = 0; c < nchan; ++c) {
        const uint8_t* plane = planes + c * n * sizeof(T);
        T* o = out + c;
        for (size_t i = 0; i < n; ++i) {
            T v;
            std::memcpy(&v, plane + i * sizeof(T), sizeof(T));
            if constexpr (Differenced) {
                sum = static_cast<T>(sum + v);
                v = sum;
            }
            o[i * nchan] = v;
        }
    }
}

template <typename T>
void interleave(const uint8_t* planes, size_t n, int nchan, bool differenced, T* out) {
    if (differenced) {
        interleave<T, true>(planes, n, nchan, out);
    } else {
        interleave<T, false>(planes, n, nchan, out);
    }
}

std::unique_ptr<Block> constantBlock(int ures, int vres, const float* px, int nchan) {
    auto b = std::make_unique<Block>();
    b->ures = ures;
    b->vres = vres;
    b->nchan = nchan;
    b->data.assign(px, px + nchan);
    return b;
}

// One channel of a texel of integer data as the stored integer (a constant block keeps its
// value as a float).
uint32_t storedValue(Texel px, int c, float max) {
    switch (px.store) {
        case Store::UInt8:
            return static_cast<const uint8_t*>(px.p)[c];
        case Store::UInt16:
            return static_cast<const uint16_t*>(px.p)[c];
        default:
            return static_cast<uint32_t>(
                std::lround(std::clamp(static_cast<const float*>(px.p)[c], 0.f, 1.f) * max));
    }
}

// Halves src along v then u (where asked), each halving the integer mean rounded down, as
// files of integer data are reduced: the result is the same wherever the reduction is made.
template <typename T>
void halveStored(FaceView& src, int nchan, bool halveU, bool halveV, std::vector<T>& out) {
    float max = static_cast<float>(std::numeric_limits<T>::max());
    int su = src.ures(), rows = halveV ? src.vres() / 2 : src.vres();
    std::vector<uint32_t> sums(static_cast<size_t>(su) * rows * nchan, 0);
    src.forEachTexel([&](int u, int v, Texel kid) {
        uint32_t* s = sums.data() + (static_cast<size_t>(halveV ? v >> 1 : v) * su + u) * nchan;
        for (int c = 0; c < nchan; ++c) {
            s[c] += storedValue(kid, c, max);
        }
    });
    int ou = halveU ? su / 2 : su;
    out.resize(static_cast<size_t>(ou) * rows * nchan);
    uint32_t shift = halveV ? 1 : 0;
    for (int v = 0; v < rows; ++v) {
        for (int u = 0; u < ou; ++u) {
            for (int c = 0; c < nchan; ++c) {
                size_t row = static_cast<size_t>(v) * su;
                uint32_t a = sums[(row + (halveU ? 2 * u : u)) * nchan + c] >> shift;
                if (halveU) {
                    a = (a + (sums[(row + 2 * u + 1) * nchan + c] >> shift)) >> 1;
                }
                out[(static_cast<size_t>(v) * ou + u) * nchan + c] = static_cast<T>(a);
            }
        }
    }
}

// Marks a slot whose block one thread is making; the others wait for it rather than repeat
// the work.
const Block kLoading;

}  // namespace

Texture::Impl::~Impl() {
    // Nobody can look up a texture being destroyed, so its blocks go at once; those evicted
    // earlier are freed by the cache when their last readers leave.
    if (core) {
        core->forget(this);
    }
    size_t n = first.empty() ? 0 : first.back();
    for (size_t i = 0; slots && i < n; ++i) {
        delete slots[i].load(std::memory_order_relaxed);
    }
    for (size_t f = 0; axisSlots_ && f < faces.size(); ++f) {
        Slot* table = axisSlots_[f].load(std::memory_order_relaxed);
        if (table) {
            size_t n = static_cast<size_t>(faces[f].ulog2 + 1) * (faces[f].vlog2 + 1);
            for (size_t i = 0; i < n; ++i) {
                delete table[i].load(std::memory_order_relaxed);
            }
            delete[] table;
        }
    }
    for (const auto& t : ownedTables_) {
        for (size_t i = 0; t->slots && i < t->tiles.size(); ++i) {
            delete t->slots[i].load(std::memory_order_relaxed);
        }
    }
}

void Texture::Impl::toCacheAlpha(float* px, size_t count, bool storedPremultiplied) const {
    if (alpha < 0 || storedPremultiplied == core->premultiply) {
        return;
    }
    for (size_t i = 0; i < count; ++i, px += nchan) {
        float a = px[alpha];
        float scale = core->premultiply ? a : (a > 0.f ? 1.f / a : 0.f);
        for (int c = 0; c < nchan; ++c) {
            if (c != alpha) {
                px[c] *= scale;
            }
        }
    }
}

template <typename Make>
const Block* Texture::Impl::loadSlot(Slot& slot, Make make) const {
    const Block* b = slot.load(std::memory_order_acquire);
    while (!b || b == &kLoading) {
        if (b == &kLoading) {
            slot.wait(&kLoading, std::memory_order_acquire);
            b = slot.load(std::memory_order_acquire);
            continue;
        }
        if (!slot.compare_exchange_weak(b, &kLoading, std::memory_order_acquire)) {
            continue;
        }
        std::unique_ptr<Block> made;
        try {
            made = make();
        } catch (...) {
            slot.store(nullptr, std::memory_order_release);
            slot.notify_all();
            throw;
        }
        b = made.release();
        slot.store(b, std::memory_order_release);
        slot.notify_all();
        core->add(this, &filters, &slot, b);
        return b;
    }
    core->touch(*b);
    return b;
}

std::unique_ptr<Block> Texture::Impl::fallback(int face, int ures, int vres,
                                               std::string error) const {
    auto b = constantBlock(ures, vres, constant(face), nchan);
    b->error = path + ": " + std::move(error);
    return b;
}

std::unique_ptr<Block> Texture::Impl::decode(const BlockRef& ref, int face, int ures, int vres,
                                             int level) const {
    std::string where = "face " + std::to_string(face) + " level " + std::to_string(level);
    size_t bpv = static_cast<size_t>(bytesPerValue(dataType));
    if (ref.encoding == EncConstant) {
        std::vector<uint8_t> raw(static_cast<size_t>(pixelBytes()));
        if (ref.size != raw.size() || !source->read(raw.data(), ref.offset, raw.size())) {
            return fallback(face, ures, vres, where + ": bad constant block");
        }
        std::vector<float> px(static_cast<size_t>(nchan));
        convertValues(dataType, raw.data(), px.data(), px.size());
        toCacheAlpha(px.data(), 1, level > 0);
        return constantBlock(ures, vres, px.data(), nchan);
    }
    if (ref.encoding == EncTiled) {
        return fallback(face, ures, vres, where + ": tile stored as tiled");
    }
    size_t texels = static_cast<size_t>(ures) * static_cast<size_t>(vres);
    std::vector<uint8_t> raw;
    std::string why;
    if (!readZipped(*source, ref.offset, ref.size, texels * nchan * bpv, raw, why)) {
        return fallback(face, ures, vres, where + ": " + why);
    }
    bool differenced = ref.encoding == EncDiffZipped;
    if (differenced && dataType != DataType::UInt8 && dataType != DataType::UInt16) {
        return fallback(face, ures, vres, where + ": differenced floating-point data");
    }
    auto b = std::make_unique<Block>();
    b->ures = ures;
    b->vres = vres;
    b->nchan = nchan;
    b->constant = false;
    // Integer texels the cache would not change stay as stored: a quarter of the memory for
    // 8-bit data, and the same values once normalised on read.
    bool asStored = alpha < 0 || (level > 0) == core->premultiply;
    if (asStored && dataType == DataType::UInt8) {
        b->store = Store::UInt8;
        b->u8.resize(texels * nchan);
        interleave(raw.data(), texels, nchan, differenced, b->u8.data());
        return b;
    }
    if (asStored && dataType == DataType::UInt16) {
        b->store = Store::UInt16;
        b->u16.resize(texels * nchan);
        interleave(raw.data(), texels, nchan, differenced, b->u16.data());
        return b;
    }
    if (differenced && dataType == DataType::UInt8) {
        undoDifferencing<uint8_t>(raw);
    } else if (differenced) {
        undoDifferencing<uint16_t>(raw);
    }
    b->data.resize(texels * nchan);
    std::vector<float> plane(texels);
    float* out = b->data.data();
    const float* in = plane.data();
    for (int c = 0; c < nchan; ++c) {  // stored planar, kept interleaved
        convertValues(dataType, raw.data() + c * texels * bpv, plane.data(), texels);
        for (size_t i = 0; i < texels; ++i) {
            out[i * nchan + c] = in[i];
        }
    }
    toCacheAlpha(b->data.data(), texels, level > 0);
    return b;
}

// A face of constant tiles could claim far more texels than the file holds; its average
// serves for such reductions instead of memory the content does not justify.
bool Texture::Impl::tooLargeToDerive(size_t texels) const {
    return texels * nchan * sizeof(float) > 8 * source->size() + (4u << 20);
}

// A block for a reduction to fill (zeroed when float), or the face's average where it would
// be too large.
std::unique_ptr<Block> Texture::Impl::reductionBlock(int face, int ures, int vres,
                                                     Store store) const {
    size_t texels = static_cast<size_t>(ures) * vres;
    if (tooLargeToDerive(texels)) {
        return constantBlock(ures, vres, constant(face), nchan);
    }
    auto b = std::make_unique<Block>();
    b->ures = ures;
    b->vres = vres;
    b->nchan = nchan;
    b->constant = false;
    b->store = store;
    if (store == Store::Float) {
        b->data.assign(texels * nchan, 0.f);
    }
    return b;
}

// Adds weight x kid to out. Reductions average premultiplied values, so a texel's colour
// counts by its coverage; without premultiplication in the cache each kid is multiplied here
// and the sum divided by its alpha once, in finishAverage.
void Texture::Impl::addToAverage(float* out, Texel kid, float weight) const {
    bool multiply = alpha >= 0 && !core->premultiply;
    float a = multiply ? kid[alpha] : 1.f;
    for (int c = 0; c < nchan; ++c) {
        out[c] += weight * (c == alpha ? kid[c] : kid[c] * a);
    }
}

void Texture::Impl::finishAverage(float* out) const {
    if (alpha < 0 || core->premultiply) {
        return;
    }
    float a = out[alpha], scale = a > 0.f ? 1.f / a : 0.f;
    for (int c = 0; c < nchan; ++c) {
        if (c != alpha) {
            out[c] *= scale;
        }
    }
}

void Texture::Impl::finishAll(Block& b) const {
    for (size_t i = 0; i < b.data.size(); i += static_cast<size_t>(nchan)) {
        finishAverage(b.data.data() + i);
    }
}

// Quads of integer data without alpha, whose cache blocks keep the stored type.
bool Texture::Impl::reducesInStoredType() const {
    return meshType == MeshType::Quad && alpha < 0 &&
           (dataType == DataType::UInt8 || dataType == DataType::UInt16);
}

std::unique_ptr<Block> Texture::Impl::reduceStoredType(FaceView& src, int face, bool halveU,
                                                       bool halveV) const {
    int ures = halveU ? src.ures() / 2 : src.ures(), vres = halveV ? src.vres() / 2 : src.vres();
    bool u8 = dataType == DataType::UInt8;
    auto b = reductionBlock(face, ures, vres, u8 ? Store::UInt8 : Store::UInt16);
    if (b->constant) {
        return b;
    }
    if (u8) {
        halveStored(src, nchan, halveU, halveV, b->u8);
    } else {
        halveStored(src, nchan, halveU, halveV, b->u16);
    }
    b->error = src.error();
    return b;
}

std::unique_ptr<Block> Texture::Impl::derive(int face, int level) const {
    FaceView src = view(face, level - 1);
    if (reducesInStoredType()) {
        return reduceStoredType(src, face, src.ures() > 1, src.vres() > 1);
    }
    int ures = std::max(src.ures() / 2, 1), vres = std::max(src.vres() / 2, 1);
    auto b = reductionBlock(face, ures, vres);
    if (b->constant) {
        return b;
    }
    if (meshType == MeshType::Quad) {
        // Each source texel adds to the texel it halves into (twice over along an axis of
        // one texel, which cannot halve).
        float w = 0.25f * (src.ures() == 1 ? 2.f : 1.f) * (src.vres() == 1 ? 2.f : 1.f);
        src.forEachTexel([&](int u, int v, Texel kid) {
            addToAverage(b->data.data() + (static_cast<size_t>(v >> 1) * ures + (u >> 1)) * nchan,
                         kid, w);
        });
        finishAll(*b);
        b->error = src.error();
        return b;
    }
    int r = ures;  // triangle resolution at this level
    for (int v = 0; v < vres; ++v) {
        for (int u = 0; u < ures; ++u) {
            int kids[4][2];
            if (u + v < r) {
                // Upright triangle of cell (u, v): three upright children and the inverted one.
                int k[4][2] = {{2 * u, 2 * v},
                               {2 * u + 1, 2 * v},
                               {2 * u, 2 * v + 1},
                               {2 * r - 1 - 2 * v, 2 * r - 1 - 2 * u}};
                std::memcpy(kids, k, sizeof k);
            } else {
                // Inverted triangle of cell (ci, cj): one upright child and three inverted.
                int ci = r - 1 - v, cj = r - 1 - u, n = 2 * r;
                auto inv = [&](int i, int j, int* out) {
                    out[0] = n - 1 - j;
                    out[1] = n - 1 - i;
                };
                kids[0][0] = 2 * ci + 1;
                kids[0][1] = 2 * cj + 1;
                inv(2 * ci + 1, 2 * cj + 1, kids[1]);
                inv(2 * ci + 1, 2 * cj, kids[2]);
                inv(2 * ci, 2 * cj + 1, kids[3]);
            }
            float* out = b->data.data() + (static_cast<size_t>(v) * ures + u) * nchan;
            for (auto& k : kids) {
                int ku = std::min(k[0], src.ures() - 1), kv = std::min(k[1], src.vres() - 1);
                addToAverage(out, src.texel(ku, kv), 0.25f);
            }
            finishAverage(out);
        }
    }
    b->error = src.error();
    return b;
}

// Halves one axis of the next finer resolution: the axis reduced less so far, so the
// reductions stay as close to square as the face.
std::unique_ptr<Block> Texture::Impl::deriveAxis(int face, int ulog2, int vlog2) const {
    const FaceInfo& fi = faces[face];
    bool halveU = fi.ulog2 - ulog2 > fi.vlog2 - vlog2;
    FaceView src = halveU ? view(face, ulog2 + 1, vlog2) : view(face, ulog2, vlog2 + 1);
    if (reducesInStoredType()) {
        return reduceStoredType(src, face, halveU, !halveU);
    }
    int ures = 1 << ulog2, vres = 1 << vlog2;
    auto b = reductionBlock(face, ures, vres);
    if (b->constant) {
        return b;
    }
    src.forEachTexel([&](int u, int v, Texel kid) {
        size_t at = halveU ? static_cast<size_t>(v) * ures + (u >> 1)
                           : static_cast<size_t>(v >> 1) * ures + u;
        addToAverage(b->data.data() + at * nchan, kid, 0.5f);
    });
    finishAll(*b);
    b->error = src.error();
    return b;
}

Slot& Texture::Impl::axisSlot(int face, int ulog2, int vlog2) const {
    std::call_once(axisOnce_,
                   [&] { axisSlots_ = std::make_unique<std::atomic<Slot*>[]>(faces.size()); });
    std::atomic<Slot*>& table = axisSlots_[face];
    Slot* slots = table.load(std::memory_order_acquire);
    if (!slots) {
        const FaceInfo& fi = faces[face];
        size_t n = static_cast<size_t>(fi.ulog2 + 1) * (fi.vlog2 + 1);
        Slot* made = new Slot[n]();
        if (table.compare_exchange_strong(slots, made, std::memory_order_acq_rel)) {
            slots = made;
        } else {
            delete[] made;
        }
    }
    return slots[static_cast<size_t>(ulog2) * (faces[face].vlog2 + 1) + vlog2];
}

FaceView Texture::Impl::view(int face, int ulog2, int vlog2) const {
    const FaceInfo& fi = faces[face];
    int du = fi.ulog2 - ulog2, dv = fi.vlog2 - vlog2;
    if (du == dv || fi.isConstant()) {
        return view(face, std::max(du, 0));
    }
    Slot& slot = axisSlot(face, ulog2, vlog2);
    return FaceView(loadSlot(slot, [&] { return deriveAxis(face, ulog2, vlog2); }));
}

const Block* Texture::Impl::wholeBlock(int face, int level) const {
    size_t index = first[face] + level;
    const FaceInfo& fi = faces[face];
    int ures = std::max(fi.ures() >> level, 1), vres = std::max(fi.vres() >> level, 1);
    Slot& slot = slots[index];
    if (fi.isConstant()) {
        return loadSlot(slot, [&] { return constantBlock(ures, vres, constant(face), nchan); });
    }
    const BlockRef& ref = entries[index];
    if (ref.stored) {
        return loadSlot(slot, [&] { return decode(ref, face, ures, vres, level); });
    }
    if (level == 0) {
        return loadSlot(slot, [&] { return fallback(face, ures, vres, "face has no data"); });
    }
    // Waiting only ever runs towards finer levels, so deriving under the mark cannot deadlock.
    return loadSlot(slot, [&] { return derive(face, level); });
}

const TileTable* Texture::Impl::tileTable(int face, int level) const {
    size_t index = first[face] + level;
    const TileTable* t = tileTables[index].load(std::memory_order_acquire);
    if (t) {
        return t;
    }
    std::lock_guard<std::mutex> lock(tableMutex_);
    t = tileTables[index].load(std::memory_order_acquire);
    if (t) {
        return t;
    }
    auto table = std::make_unique<TileTable>();
    const BlockRef& ref = entries[index];
    const FaceInfo& fi = faces[face];
    int ulog2 = fi.ulog2 - level, vlog2 = fi.vlog2 - level;
    uint8_t head[6];
    std::string where =
        path + ": face " + std::to_string(face) + " level " + std::to_string(level) + ": ";
    if (ref.size < sizeof head || !source->read(head, ref.offset, sizeof head)) {
        table->error = where + "tile header truncated";
    } else {
        ByteReader r(head, sizeof head);
        table->tulog2 = r.get<uint8_t>();
        table->tvlog2 = r.get<uint8_t>();
        uint32_t hsize = r.get<uint32_t>();
        if (table->tulog2 > ulog2 || table->tvlog2 > vlog2) {
            table->error = where + "tiles larger than the face";
        } else if (hsize > ref.size - sizeof head) {
            table->error = where + "tile header runs past the face data";
        } else {
            table->ntu = 1 << (ulog2 - table->tulog2);
            table->ntv = 1 << (vlog2 - table->tvlog2);
            size_t ntiles = static_cast<size_t>(table->ntu) * table->ntv;
            std::vector<uint8_t> raw;
            std::string why;
            if (!readZipped(*source, ref.offset + sizeof head, hsize, ntiles * 4, raw, why)) {
                table->error = where + "tile header: " + why;
            } else {
                ByteReader words(raw.data(), raw.size());
                uint64_t offset = ref.offset + sizeof head + hsize, end = ref.offset + ref.size;
                table->tiles.resize(ntiles);
                for (BlockRef& tile : table->tiles) {
                    uint32_t w = words.get<uint32_t>();
                    tile = BlockRef{offset, w & 0x3fffffff, static_cast<uint8_t>(w >> 30), true};
                    if (tile.size > end - offset) {
                        table->error = where + "tile data runs past the face data";
                        table->tiles.clear();
                        break;
                    }
                    offset += tile.size;
                }
                table->slots = std::make_unique<Slot[]>(table->tiles.size());
            }
        }
    }
    if (!table->error.empty()) {
        table->average = constantBlock(1, 1, constant(face), nchan);
    }
    t = table.get();
    ownedTables_.push_back(std::move(table));
    tileTables[index].store(t, std::memory_order_release);
    return t;
}

const Block* Texture::Impl::tile(const TileTable& t, int face, int level, int index) const {
    return loadSlot(t.slots[index], [&] {
        return decode(t.tiles[index], face, 1 << t.tulog2, 1 << t.tvlog2, level);
    });
}

FaceView Texture::Impl::view(int face, int level) const {
    return FaceView(this, face, level);
}

FaceView::FaceView(const Texture::Impl* tex, int face, int level)
    : tex_(tex), face_(face), level_(std::clamp(level, 0, tex->maxLevel(face))) {
    assert(epoch::reading() && "face data is read only under an epoch::ReadGuard");
    const FaceInfo& fi = tex->faces[face];
    ures_ = std::max(fi.ures() >> level_, 1);
    vres_ = std::max(fi.vres() >> level_, 1);
    const BlockRef& ref = tex->entries[tex->first[face] + level_];
    if (!fi.isConstant() && ref.stored && ref.encoding == EncTiled) {
        table_ = tex->tileTable(face, level_);
        if (table_->error.empty()) {
            return;
        }
        error_ = &table_->error;
        whole_ = table_->average.get();
        return;
    }
    whole_ = tex->wholeBlock(face, level_);
    error_ = &whole_->error;
}

void FaceView::loadTile(int ti) {
    tile_ = tex_->tile(*table_, face_, level_, ti);
    tileIndex_ = ti;
    if (error_->empty() && !tile_->error.empty()) {
        error_ = &tile_->error;
    }
}

Texel FaceView::tiledTexel(int u, int v) {
    int ti = (v >> table_->tvlog2) * table_->ntu + (u >> table_->tulog2);
    if (ti != tileIndex_) {
        loadTile(ti);
    }
    return tile_->texel(u & ((1 << table_->tulog2) - 1), v & ((1 << table_->tvlog2) - 1));
}

}  // namespace Ptex
