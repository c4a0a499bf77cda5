// The parsed structure of an open texture and on-demand access to its face data.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "block.h"
#include "cache_core.h"
#include "ptex/texture.h"
#include "source.h"

namespace Ptex {

enum Encoding : uint8_t { EncConstant = 0, EncZipped = 1, EncDiffZipped = 2, EncTiled = 3 };

// Where one face (or tile) at one level is stored; derived levels are made from the finer one.
struct BlockRef {
    uint64_t offset = 0;
    uint32_t size = 0;
    uint8_t encoding = EncConstant;
    bool stored = false;
};

// The tile layout of a tiled face at one level, read on first use and kept with the texture.
struct TileTable {
    int tulog2 = 0;
    int tvlog2 = 0;
    int ntu = 1;
    int ntv = 1;
    std::vector<BlockRef> tiles;
    std::unique_ptr<Slot[]> slots;   // one per tile
    std::string error;               // set when the table itself was unreadable
    std::unique_ptr<Block> average;  // stands for the face when the table is unreadable
};

class FaceView;
inline const std::string kNoError;

struct Texture::Impl {
    std::string path;
    std::unique_ptr<Source> source;
    std::shared_ptr<Cache::Core> core;

    MeshType meshType = MeshType::Quad;
    DataType dataType = DataType::UInt8;
    int nchan = 0;
    int alpha = -1;
    BorderMode uBorder = BorderMode::Clamp;
    BorderMode vBorder = BorderMode::Clamp;
    int nlevels = 1;
    bool edits = false;
    std::vector<FaceInfo> faces;
    std::vector<float> constants;  // nchan values per face, as the cache keeps texels
    MetaData meta;

    // Face f's levels 0..maxLevel(f) are entries[first[f]] onwards; slots use the same index.
    std::vector<uint32_t> first;
    std::vector<BlockRef> entries;
    std::unique_ptr<Slot[]> slots;
    std::unique_ptr<std::atomic<const TileTable*>[]> tileTables;
    // Filters alive on this texture; while there are any the cache keeps its blocks longer.
    mutable std::atomic<uint32_t> filters{0};

    ~Impl();

    int pixelBytes() const { return nchan * bytesPerValue(dataType); }
    int maxLevel(int face) const { return static_cast<int>(first[face + 1] - first[face]) - 1; }
    const float* constant(int face) const {
        return constants.data() + static_cast<size_t>(face) * nchan;
    }
    // Texels of face at level (0 <= level <= maxLevel(face)).
    FaceView view(int face, int level) const;
    // Texels of a non-constant face at 2^ulog2 x 2^vlog2, no finer than stored: a level where
    // both axes are reduced alike, otherwise a reduction of one axis made on first use.
    FaceView view(int face, int ulog2, int vlog2) const;

    // Internal to face access; the blocks stay valid while the caller's epoch::ReadGuard lives.
    const Block* wholeBlock(int face, int level) const;
    const TileTable* tileTable(int face, int level) const;
    const Block* tile(const TileTable& t, int face, int level, int index) const;

    // Converts decoded values stored with (premultiplied) alpha to the cache's representation.
    void toCacheAlpha(float* px, size_t count, bool storedPremultiplied) const;

  private:
    template <typename Make>
    const Block* loadSlot(Slot& slot, Make make) const;
    std::unique_ptr<Block> decode(const BlockRef& ref, int face, int ures, int vres,
                                  int level) const;
    std::unique_ptr<Block> derive(int face, int level) const;
    bool tooLargeToDerive(size_t texels) const;
    std::unique_ptr<Block> reductionBlock(int face, int ures, int vres,
                                          Store store = Store::Float) const;
    bool reducesInStoredType() const;
    std::unique_ptr<Block> reduceStoredType(FaceView& src, int face, bool halveU,
                                            bool halveV) const;
    void addToAverage(float* out, Texel kid, float weight) const;
    void finishAverage(float* out) const;
    void finishAll(Block& b) const;
    std::unique_ptr<Block> deriveAxis(int face, int ulog2, int vlog2) const;
    Slot& axisSlot(int face, int ulog2, int vlog2) const;
    std::unique_ptr<Block> fallback(int face, int ures, int vres, std::string error) const;

    // Per face, made on first use: slots of reductions by different amounts per axis.
    mutable std::unique_ptr<std::atomic<Slot*>[]> axisSlots_;
    mutable std::once_flag axisOnce_;
    mutable std::mutex tableMutex_;
    mutable std::vector<std::unique_ptr<TileTable>> ownedTables_;
};

// Resolves texels of one face at one level, fetching tiles as it goes. Lives only inside an
// epoch::ReadGuard, which keeps the blocks it reached valid though eviction may unlink them.
class FaceView {
  public:
    FaceView() = default;
    FaceView(const Texture::Impl* tex, int face, int level);
    explicit FaceView(const Block* whole)
        : ures_(whole->ures), vres_(whole->vres), whole_(whole), error_(&whole->error) {}

    int ures() const { return ures_; }
    int vres() const { return vres_; }
    // 0 <= u < ures(), 0 <= v < vres().
    Texel texel(int u, int v) {
        if (whole_) {
            return whole_->texel(u, v);
        }
        return tiledTexel(u, v);
    }
    // Whole faces are one block; tiled ones a grid of tiles of 2^tileULog2 x 2^tileVLog2.
    const Block* whole() const { return whole_; }
    int tileULog2() const { return table_->tulog2; }
    int tileVLog2() const { return table_->tvlog2; }
    const Block* tile(int tu, int tv) {
        int ti = tv * table_->ntu + tu;
        if (ti != tileIndex_) {
            loadTile(ti);
        }
        return tile_;
    }
    // Calls visit(u, v, texel) for every texel, a tile at a time, so each tile is read once.
    template <typename Visit>
    void forEachTexel(Visit visit) {
        if (whole_) {
            for (int v = 0; v < vres_; ++v) {
                for (int u = 0; u < ures_; ++u) {
                    visit(u, v, whole_->texel(u, v));
                }
            }
            return;
        }
        int tw = 1 << table_->tulog2, th = 1 << table_->tvlog2;
        for (int tv = 0; tv < table_->ntv; ++tv) {
            for (int tu = 0; tu < table_->ntu; ++tu) {
                const Block* b = tile(tu, tv);
                for (int y = 0; y < th; ++y) {
                    for (int x = 0; x < tw; ++x) {
                        visit(tu * tw + x, tv * th + y, b->texel(x, y));
                    }
                }
            }
        }
    }
    // The first error met reading this face, empty when none.
    const std::string& error() const { return *error_; }

  private:
    Texel tiledTexel(int u, int v);
    void loadTile(int ti);

    const Texture::Impl* tex_ = nullptr;
    int face_ = 0;
    int level_ = 0;
    int ures_ = 1;
    int vres_ = 1;
    const Block* whole_ = nullptr;
    const TileTable* table_ = nullptr;
    const Block* tile_ = nullptr;
    int tileIndex_ = -1;
    const std::string* error_ = &kNoError;
};

// Converts n stored values of type to floats, integers normalised to 0..1.
void convertValues(DataType type, const uint8_t* src, float* dst, size_t n);

// Parses every block but the face data; error names the file and what is wrong.
std::unique_ptr<Texture::Impl> openTexture(std::unique_ptr<Source> source, std::string path,
                                           std::shared_ptr<Cache::Core> core, std::string& error);

}  // namespace Ptex
