// Parsing of a Ptex file's header, face, level, meta and edit blocks. Face data itself is
// decoded later, on demand (face_data.cpp). Every size, count and offset is checked against
// the file before it is used.
#include <algorithm>
#include <cstring>

#include "bytes.h"
#include "half.h"
#include "meta_reader.h"
#include "texture_impl.h"
#include "zip.h"

namespace Ptex {
namespace {

// Log2 of the longest face side accepted, 32768 texels. Such a face can be halved 15 times, which
// gives the 16 levels of kMaxLevels; that count also sizes the stack buffer in levelInfo, so the
// two must move together.
constexpr int kMaxLog2 = 15;
constexpr int kMaxLevels = kMaxLog2 + 1;

// Fields in file order, 64 bytes in all. They are filled one by one through a ByteReader rather
// than copied over as a block, so the compiler's padding of this struct does not matter.
struct Header {
    char magic[4];
    uint32_t version, meshtype, datatype;
    int32_t alphachan;
    uint16_t nchannels, nlevels;
    uint32_t nfaces, extheadersize, faceinfosize, constdatasize, levelinfosize, minorversion;
    uint64_t leveldatasize;
    uint32_t metadatazipsize, metadatamemsize;
};

// 40 bytes when complete. The zero defaults mean no large meta data and no edits, which is also
// what a shorter stored header gives.
struct ExtHeader {
    uint32_t ubordermode = 0, vbordermode = 0, lmdheaderzipsize = 0, lmdheadermemsize = 0;
    uint64_t lmddatasize = 0, editdatasize = 0, editdatapos = 0;
};

// 16 bytes per level in the file. datasize covers the whole level, including the headersize
// compressed bytes at its start.
struct LevelInfo {
    uint64_t datasize;
    uint32_t headersize, nfaces;
};

// Fills a Texture::Impl from its source in one pass. pos_ walks the blocks in file order, each
// step starting where the one before stopped, while levels_ and refs_ gather what is known about
// the stored faces. Edits are laid over that afterwards, and buildEntries turns the result into
// the flat tables the texture keeps. The first failure ends the pass with a message in error_.
class Parser {
  public:
    Parser(Texture::Impl& t, std::string& error) : t_(t), error_(error) {}

    // The order matters: levelData needs the constant flags from faceInfo and the sizes from
    // levelInfo, and the edits overwrite tables the earlier steps made. buildEntries comes last
    // because an edit may change a face's resolution and so its number of levels.
    bool parse() {
        return header() && faceInfo() && constantData() && levelInfo() && levelData() &&
               metaData() && largeMetaData() && editData() && buildEntries();
    }

  private:
    // Returns false in every case, so a step can report and leave in one statement.
    bool fail(const std::string& what) {
        error_ = t_.path + ": " + what;
        return false;
    }
    const Source& src() const { return *t_.source; }
    // Unpacks the block at pos_ and moves past its compressed size, so consecutive blocks need no
    // arithmetic in the callers. On failure pos_ stays put.
    bool zipped(uint64_t zipSize, uint64_t memSize, std::vector<uint8_t>& out, const char* what) {
        std::string why;
        if (!readZipped(src(), pos_, zipSize, memSize, out, why)) {
            return fail(std::string(what) + ": " + why);
        }
        pos_ += zipSize;
        return true;
    }

    bool header() {
        // The fixed header is exactly 64 bytes, so a shorter file fails here along with one that
        // has the wrong magic.
        uint8_t raw[64];
        if (!src().read(raw, 0, sizeof raw) || std::memcmp(raw, "Ptex", 4) != 0) {
            return fail("not a Ptex file");
        }
        ByteReader r(raw, sizeof raw);
        r.bytes(4);
        h_.version = r.get<uint32_t>();
        h_.meshtype = r.get<uint32_t>();
        h_.datatype = r.get<uint32_t>();
        h_.alphachan = r.get<int32_t>();
        h_.nchannels = r.get<uint16_t>();
        h_.nlevels = r.get<uint16_t>();
        h_.nfaces = r.get<uint32_t>();
        h_.extheadersize = r.get<uint32_t>();
        h_.faceinfosize = r.get<uint32_t>();
        h_.constdatasize = r.get<uint32_t>();
        h_.levelinfosize = r.get<uint32_t>();
        h_.minorversion = r.get<uint32_t>();
        h_.leveldatasize = r.get<uint64_t>();
        h_.metadatazipsize = r.get<uint32_t>();
        h_.metadatamemsize = r.get<uint32_t>();
        if (h_.version != 1) {
            return fail("unsupported format version " + std::to_string(h_.version));
        }
        if (h_.meshtype > 1) {
            return fail("bad mesh type " + std::to_string(h_.meshtype));
        }
        if (h_.datatype > 3) {
            return fail("bad data type " + std::to_string(h_.datatype));
        }
        if (h_.nchannels == 0) {
            return fail("no channels");
        }
        // -1 means there is no alpha channel. With four channels, -1 to 3 pass.
        if (h_.alphachan < -1 || h_.alphachan >= h_.nchannels) {
            return fail("alpha channel " + std::to_string(h_.alphachan) + " out of range");
        }
        // At least one level is needed because levelInfo looks at levels_[0]; the upper bound
        // keeps the level table within its buffer.
        if (h_.nlevels == 0 || h_.nlevels > kMaxLevels) {
            return fail("bad level count " + std::to_string(h_.nlevels));
        }
        t_.meshType = static_cast<MeshType>(h_.meshtype);
        t_.dataType = static_cast<DataType>(h_.datatype);
        t_.nchan = h_.nchannels;
        t_.alpha = h_.alphachan;
        t_.nlevels = h_.nlevels;

        // Older files store a shorter extended header: missing fields read as 0.
        uint8_t ext[40] = {};
        // The declared size must fit in the file even though at most 40 bytes of it are read. A
        // longer header is accepted and its tail ignored.
        if (!src().contains(64, h_.extheadersize)) {
            return fail("extended header runs past the end of the file");
        }
        if (!src().read(ext, 64, std::min<size_t>(h_.extheadersize, sizeof ext))) {
            return fail("extended header unreadable");
        }
        ByteReader e(ext, sizeof ext);
        e_.ubordermode = e.get<uint32_t>();
        e_.vbordermode = e.get<uint32_t>();
        e_.lmdheaderzipsize = e.get<uint32_t>();
        e_.lmdheadermemsize = e.get<uint32_t>();
        e_.lmddatasize = e.get<uint64_t>();
        e_.editdatasize = e.get<uint64_t>();
        e_.editdatapos = e.get<uint64_t>();
        // Writers that add an edge-filter mode keep it in the upper half of the first field.
        uint32_t ub = e_.ubordermode & 0xffff, vb = e_.vbordermode & 0xffff;
        if (ub > 2 || vb > 2) {
            return fail("bad border mode");
        }
        t_.uBorder = static_cast<BorderMode>(ub);
        t_.vBorder = static_cast<BorderMode>(vb);
        // Skips the declared size, not the bytes understood: a 40-byte extended header puts the
        // face info at 104, a 48-byte one at 112.
        pos_ = 64 + uint64_t{h_.extheadersize};
        return true;
    }

    bool faceInfo() {
        std::vector<uint8_t> raw;
        // Each record is 20 bytes: four single-byte fields and four 32-bit neighbours. Widening
        // before the multiplication keeps a large face count from wrapping.
        if (!zipped(h_.faceinfosize, uint64_t{h_.nfaces} * 20, raw, "face info")) {
            return false;
        }
        t_.faces.resize(h_.nfaces);
        ByteReader r(raw.data(), raw.size());
        for (uint32_t i = 0; i < h_.nfaces; ++i) {
            if (!readFaceInfo(r, t_.faces[i], "face " + std::to_string(i))) {
                return false;
            }
        }
        return true;
    }

    // Reads one 20-byte record, for the face table and for face edits alike, so an edited face
    // meets the same limits as an original one.
    bool readFaceInfo(ByteReader& r, FaceInfo& f, const std::string& who) {
        f.ulog2 = r.get<int8_t>();
        f.vlog2 = r.get<int8_t>();
        f.adjEdges = r.get<uint8_t>();
        // HasEdits is not taken from the file; faceEdit sets it when an edit is really applied.
        f.flags = r.get<uint8_t>() & ~FaceInfo::HasEdits;
        for (int& a : f.adjFaces) {
            a = r.get<int32_t>();
        }
        if (!r.ok()) {
            return fail(who + ": face info truncated");
        }
        // The sizes are signed bytes, so a stored 200 arrives as -56 and is refused by the test
        // against zero.
        if (f.ulog2 < 0 || f.vlog2 < 0 || f.ulog2 > kMaxLog2 || f.vlog2 > kMaxLog2) {
            return fail(who + ": bad resolution");
        }
        bool tri = t_.meshType == MeshType::Triangle;
        if (tri && f.ulog2 != f.vlog2) {
            return fail(who + ": triangle face is not square");
        }
        for (int e = 0; e < 4; ++e) {
            int a = f.adjFaces[e];
            if (tri && e == 3) {
                // A triangle has three edges. The fourth slot is overwritten without being
                // checked, since its stored value carries no meaning.
                f.adjFaces[e] = -1;
            } else if (a < -1 || a >= static_cast<int64_t>(h_.nfaces)) {
                return fail(who + ": neighbour " + std::to_string(a) + " out of range");
            }
        }
        return true;
    }

    // One pixel is stored for every face, constant or not, so face f starts at f * nchan in
    // t_.constants.
    bool constantData() {
        std::vector<uint8_t> raw;
        uint64_t n = uint64_t{h_.nfaces} * t_.nchan;
        if (!zipped(h_.constdatasize, n * bytesPerValue(t_.dataType), raw, "constant data")) {
            return false;
        }
        t_.constants.resize(n);
        convertValues(t_.dataType, raw.data(), t_.constants.data(), n);
        t_.toCacheAlpha(t_.constants.data(), h_.nfaces, false);
        return true;
    }

    bool levelInfo() {
        // This equality, with the level count already limited to 16, is what guarantees the table
        // fits in raw below.
        if (h_.levelinfosize != 16u * h_.nlevels) {
            return fail("level info size does not match the level count");
        }
        uint8_t raw[16 * kMaxLevels];
        if (!src().read(raw, pos_, h_.levelinfosize)) {
            return fail("level info runs past the end of the file");
        }
        pos_ += h_.levelinfosize;
        ByteReader r(raw, h_.levelinfosize);
        uint64_t total = 0;
        for (int i = 0; i < t_.nlevels; ++i) {
            // Braces evaluate their items left to right, so the three reads follow the file's
            // order; a call with parentheses would not promise that.
            LevelInfo li{r.get<uint64_t>(), r.get<uint32_t>(), r.get<uint32_t>()};
            // Bounding each level by the file's size keeps the sum of at most 16 of them from
            // wrapping. A header no larger than its level lets levelData subtract offsets without
            // going below zero.
            if (li.datasize > src().size() || li.headersize > li.datasize) {
                return fail("level " + std::to_string(i) + " claims " +
                            std::to_string(li.datasize) + " bytes, more than the file's " +
                            std::to_string(src().size()) + " (cut short or damaged)");
            }
            total += li.datasize;
            levels_.push_back(li);
        }
        if (total != h_.leveldatasize) {
            return fail("level sizes do not add up to the level data size");
        }
        if (!src().contains(pos_, h_.leveldatasize)) {
            return fail("level data runs past the end of the file");
        }
        // Level 0 is indexed directly by face id, so its count must match the face table.
        if (levels_[0].nfaces != h_.nfaces) {
            return fail("level 0 does not hold every face");
        }
        return true;
    }

    // Finds where each face's data lies at each level. Only the sizes are stored, so a face's
    // offset is the running sum of those before it, and every entry has to be walked even when its
    // reference is not kept.
    bool levelData() {
        // Reduction levels hold the non-constant faces, largest first, ties in id order.
        std::vector<uint32_t> order;
        for (uint32_t f = 0; f < h_.nfaces; ++f) {
            if (!t_.faces[f].isConstant()) {
                order.push_back(f);
            }
        }
        // The shorter side decides how many reductions a face has, so sorting by it puts the faces
        // that reach the smallest levels first.
        auto minLog2 = [&](uint32_t f) { return std::min(t_.faces[f].ulog2, t_.faces[f].vlog2); };
        // The sort must be stable because equal faces are stored in id order. Shorter sides of 3,
        // 5 and 5 for faces 0, 1 and 2 give the order 1, 2, 0.
        std::stable_sort(order.begin(), order.end(),
                         [&](uint32_t a, uint32_t b) { return minLog2(a) > minLog2(b); });
        // Default references stand for levels the file does not store for a face.
        refs_.assign(t_.nlevels, std::vector<BlockRef>(h_.nfaces));
        for (int l = 0; l < t_.nlevels; ++l) {
            const LevelInfo& li = levels_[l];
            std::string lvl = "level " + std::to_string(l);
            // A reduction level may hold fewer faces than the order lists, in which case it holds
            // the first ones; more would index past the end of order.
            if (l > 0 && li.nfaces > order.size()) {
                return fail(lvl + ": more faces than the file has");
            }
            std::vector<uint8_t> raw;
            uint64_t start = pos_;
            if (!zipped(li.headersize, uint64_t{li.nfaces} * 4, raw, (lvl + " header").c_str())) {
                return false;
            }
            ByteReader r(raw.data(), raw.size());
            uint64_t offset = pos_, end = start + li.datasize;
            for (uint32_t i = 0; i < li.nfaces; ++i) {
                uint32_t word = r.get<uint32_t>();
                // The low 30 bits are the size in bytes and the top two the encoding: 0x40000064
                // is 100 bytes with encoding 1.
                BlockRef ref{offset, word & 0x3fffffff, static_cast<uint8_t>(word >> 30), true};
                if (ref.size > end - offset) {
                    return fail(lvl + ": face data runs past the level's end");
                }
                offset += ref.size;
                uint32_t f = l == 0 ? i : order[i];
                const FaceInfo& fi = t_.faces[f];
                // A face of log2 size 3 by 5 has levels 0 to 3, so finding it at level 4 means the
                // header and the face table disagree.
                if (fi.ulog2 < l || fi.vlog2 < l) {
                    return fail(lvl + ": face " + std::to_string(f) + " is too small for it");
                }
                // A constant face still has a level 0 entry, whose size has been counted above,
                // but its value comes from t_.constants and no reference is kept.
                if (!(l == 0 && fi.isConstant())) {
                    refs_[l][f] = ref;
                }
            }
            // Moves to the level's declared end, whatever the face sizes added up to, so the next
            // level starts in the right place.
            pos_ = end;
        }
        return true;
    }

    // Unpacks the ordinary meta data in one piece. A zero compressed size means there is none, and
    // pos_ is already at what follows.
    bool metaData() {
        if (h_.metadatazipsize == 0) {
            return true;
        }
        std::vector<uint8_t> raw;
        if (!zipped(h_.metadatazipsize, h_.metadatamemsize, raw, "meta data")) {
            return false;
        }
        std::string why;
        if (!readMetaEntries(raw, t_.meta, why)) {
            return fail("meta data: " + why);
        }
        return true;
    }

    // The header lists the entries and their compressed values follow in the same order, so each
    // zipped call leaves pos_ at the next value. The values are unpacked here, while the texture
    // is being opened.
    bool largeMetaData() {
        if (e_.lmdheaderzipsize == 0) {
            return true;
        }
        pos_ += 8;  // compatibility barrier
        std::vector<uint8_t> raw;
        if (!zipped(e_.lmdheaderzipsize, e_.lmdheadermemsize, raw, "large meta data header")) {
            return false;
        }
        if (!src().contains(pos_, e_.lmddatasize)) {
            return fail("large meta data runs past the end of the file");
        }
        uint64_t end = pos_ + e_.lmddatasize;
        ByteReader r(raw.data(), raw.size());
        while (!r.atEnd()) {
            uint8_t keysize = r.get<uint8_t>();
            std::string key = r.string(keysize);
            uint8_t type = r.get<uint8_t>();
            uint32_t datasize = r.get<uint32_t>(), zipsize = r.get<uint32_t>();
            // One check after the whole record covers all its reads. An empty key is refused
            // because the stored size counts a closing byte, which is dropped below: a size of 5
            // gives a key of 4 characters.
            if (!r.ok() || keysize == 0) {
                return fail("large meta data header corrupt");
            }
            // pos_ cannot pass end, because each earlier entry was held to the space that was
            // left; the subtraction therefore does not wrap.
            if (zipsize > end - pos_) {
                return fail("large meta data entry runs past its block");
            }
            std::vector<uint8_t> data;
            if (!zipped(zipsize, datasize, data, "large meta data")) {
                return false;
            }
            std::string why;
            MetaEntry entry;
            if (!makeMetaEntry(key.substr(0, keysize - 1), type, data.data(), data.size(), entry,
                               why)) {
                return fail("large meta data: " + why);
            }
            t_.meta.set(std::move(entry));
        }
        return true;
    }

    // Edits sit at an absolute position and are walked with a local cursor, leaving pos_ free for
    // metaEdit. They are applied in file order, so when a face is edited twice the later edit
    // stands.
    bool editData() {
        if (e_.editdatasize == 0) {
            return true;
        }
        if (!src().contains(e_.editdatapos, e_.editdatasize)) {
            return fail("edit data runs past the end of the file");
        }
        uint64_t p = e_.editdatapos, end = p + e_.editdatasize;
        while (p < end) {
            // Each edit opens with a one-byte type and a four-byte size that does not count these
            // five bytes.
            uint8_t head[5];
            if (end - p < sizeof head || !src().read(head, p, sizeof head)) {
                return fail("edit block truncated");
            }
            ByteReader r(head, sizeof head);
            uint8_t type = r.get<uint8_t>();
            uint32_t size = r.get<uint32_t>();
            p += sizeof head;
            if (size > end - p) {
                return fail("edit block runs past the edit data");
            }
            if (type == 1 && !faceEdit(p, size)) {
                return false;
            }
            if (type == 2 && !metaEdit(p, size)) {
                return false;
            }
            p += size;  // unknown edit types are skipped
        }
        return true;
    }

    // The payload is a face id, a 20-byte face record, a size word and one constant pixel,
    // followed by the level 0 data. Only the fixed part is read now; the rest is kept as a
    // reference for decoding on demand.
    bool faceEdit(uint64_t p, uint32_t size) {
        size_t fixed = 4 + 20 + 4 + static_cast<size_t>(t_.pixelBytes());
        if (size < fixed) {
            return fail("face edit truncated");
        }
        std::vector<uint8_t> raw(fixed);
        if (!src().read(raw.data(), p, fixed)) {
            return fail("face edit unreadable");
        }
        ByteReader r(raw.data(), raw.size());
        uint32_t face = r.get<uint32_t>();
        if (face >= h_.nfaces) {
            return fail("face edit names face " + std::to_string(face) + " out of range");
        }
        // Read into a local first, so the face table changes only once the whole edit has passed
        // its checks.
        FaceInfo fi;
        if (!readFaceInfo(r, fi, "edited face " + std::to_string(face))) {
            return false;
        }
        uint32_t word = r.get<uint32_t>();
        // The data starts right after the fixed part, and the offset counts from the start of the
        // file like those of levelData.
        BlockRef ref{p + fixed, word & 0x3fffffff, static_cast<uint8_t>(word >> 30), true};
        if (ref.size > size - fixed) {
            return fail("face edit data runs past its block");
        }
        // Has to come after readFaceInfo, which clears this flag.
        fi.flags |= FaceInfo::HasEdits;
        t_.faces[face] = fi;
        float* c = t_.constants.data() + static_cast<size_t>(face) * t_.nchan;
        convertValues(t_.dataType, r.bytes(t_.pixelBytes()), c, t_.nchan);
        t_.toCacheAlpha(c, 1, false);
        // The stored reductions show the old data; the edited face's are derived from level 0.
        for (int l = 0; l < t_.nlevels; ++l) {
            refs_[l][face] = BlockRef{};
        }
        // An edit may turn a face constant; the pixel stored above is then all it needs, and its
        // level 0 reference stays empty.
        if (!fi.isConstant()) {
            refs_[0][face] = ref;
        }
        t_.edits = true;
        return true;
    }

    // The payload is two 32-bit sizes, compressed then unpacked, followed by the compressed
    // entries, which go through the same reader as the main meta data.
    bool metaEdit(uint64_t p, uint32_t size) {
        uint8_t head[8];
        if (size < sizeof head || !src().read(head, p, sizeof head)) {
            return fail("meta edit truncated");
        }
        ByteReader r(head, sizeof head);
        uint32_t zipsize = r.get<uint32_t>(), memsize = r.get<uint32_t>();
        if (zipsize > size - sizeof head) {
            return fail("meta edit data runs past its block");
        }
        // zipped reads at pos_, so it is moved here. That is harmless only because the steps after
        // this no longer use it to find a block.
        pos_ = p + sizeof head;
        std::vector<uint8_t> raw;
        if (!zipped(zipsize, memsize, raw, "meta edit")) {
            return false;
        }
        std::string why;
        if (!readMetaEntries(raw, t_.meta, why)) {
            return fail("meta edit: " + why);
        }
        t_.edits = true;
        return true;
    }

    // Lays all faces' levels end to end, so that level l of face f is at first[f] + l in entries,
    // slots and tileTables alike. Sizes 3 by 5, a constant face and 2 by 2 take 4, 1 and 3
    // entries, making first 0, 4, 5, 8.
    bool buildEntries() {
        t_.first.resize(h_.nfaces + 1);
        uint32_t n = 0;
        for (uint32_t f = 0; f < h_.nfaces; ++f) {
            const FaceInfo& fi = t_.faces[f];
            t_.first[f] = n;
            // Counts every level a face can have, not just those in the file, so the reductions
            // that have to be derived have a place too.
            n += fi.isConstant() ? 1 : std::min(fi.ulog2, fi.vlog2) + 1;
        }
        // The extra last element lets first[f + 1] - first[f] give the number of entries for the
        // last face as well.
        t_.first[h_.nfaces] = n;
        t_.entries.resize(n);
        for (uint32_t f = 0; f < h_.nfaces; ++f) {
            // Stops at the levels the file holds, since refs_ has no rows beyond them; later
            // entries keep their default.
            for (int l = 0; l <= t_.maxLevel(f) && l < t_.nlevels; ++l) {
                t_.entries[t_.first[f] + l] = refs_[l][f];
            }
        }
        // make_unique value-initialises arrays, so the tile table pointers below start out null.
        t_.slots = std::make_unique<Slot[]>(n);
        t_.tileTables = std::make_unique<std::atomic<const TileTable*>[]>(n);
        return true;
    }

    Texture::Impl& t_;
    std::string& error_;
    Header h_{};
    ExtHeader e_{};
    std::vector<LevelInfo> levels_;
    std::vector<std::vector<BlockRef>> refs_;  // [level][face]
    // Offset from the start of the file of the next block to read.
    uint64_t pos_ = 0;
};

}  // namespace

// Turns n stored values into floats. Integers are scaled so that their largest value becomes 1, as
// 51 of 255 becomes 0.2; halves and floats keep their own range and are not clamped.
void convertValues(DataType type, const uint8_t* src, float* dst, size_t n) {
    switch (type) {
        case DataType::UInt8:
            for (size_t i = 0; i < n; ++i) {
                dst[i] = src[i] / 255.f;
            }
            break;
        case DataType::UInt16:
            for (size_t i = 0; i < n; ++i) {
                uint16_t v;
                // Copied out bytewise because src may be at an odd address, where reading it
                // through a uint16_t pointer would be undefined.
                std::memcpy(&v, src + 2 * i, 2);
                dst[i] = v / 65535.f;
            }
            break;
        case DataType::Half:
            for (size_t i = 0; i < n; ++i) {
                uint16_t v;
                std::memcpy(&v, src + 2 * i, 2);
                dst[i] = halfToFloat(v);
            }
            break;
        case DataType::Float:
            std::memcpy(dst, src, 4 * n);
            break;
    }
}

// Takes ownership of the source and returns a texture whose tables are complete, or null with the
// reason in error.
std::unique_ptr<Texture::Impl> openTexture(std::unique_ptr<Source> source, std::string path,
                                           std::shared_ptr<Cache::Core> core, std::string& error) {
    auto t = std::make_unique<Texture::Impl>();
    t->path = std::move(path);
    t->source = std::move(source);
    t->core = std::move(core);
    // The path and source must be set by now, as the parser reads through one and names the other
    // in its messages. It is a temporary, so its working tables go away once parsing ends; on
    // failure the partly filled texture is destroyed with its source.
    if (!Parser(*t, error).parse()) {
        return nullptr;
    }
    return t;
}

}  // namespace Ptex
