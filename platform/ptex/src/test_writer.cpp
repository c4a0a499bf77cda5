/*
 * Builds small Ptex files in memory from faces given as floats. build() collects the face records
 * and averages, encodes the faces level by level, and then joins the compressed pieces behind a
 * header that holds their sizes. Texels pass through conversion to the stored type, optional
 * differencing and zlib. The pieces are made before the header because their compressed sizes are
 * not known earlier; the edit fields are patched last. build() also notes where the blocks start,
 * so a test can find them in the bytes.
 */
#include "test_writer.h"

#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <numeric>
#include <stdexcept>

#include <unistd.h>

namespace Ptex::Testing {
namespace {

// T is named at the call because it sets how many bytes go into the file: put<uint32_t>(out, 1)
// adds four, in the machine's own byte order.
template <typename T>
void put(std::vector<uint8_t>& out, T v) {
    uint8_t b[sizeof(T)];
    std::memcpy(b, &v, sizeof(T));
    out.insert(out.end(), b, b + sizeof(T));
}

uint16_t floatToHalf(float f) {
    // Rounded to nearest, ties to even; small values become subnormals, large ones infinity.
    uint32_t x;
    std::memcpy(&x, &f, 4);
    uint32_t sign = (x >> 16) & 0x8000, mag = x & 0x7fffffff;
    // Infinity gives 0x7c00 with an empty fraction; a NaN gets a fraction bit set so that it stays
    // a NaN.
    if (mag >= 0x7f800000) {
        return static_cast<uint16_t>(sign | 0x7c00 | (mag > 0x7f800000 ? 0x200 : 0));
    }
    // 0x477ff000 is 65520, halfway between the largest half, 65504, and 65536, so the tie already
    // goes to infinity.
    if (mag >= 0x477ff000) {  // rounds past the largest half
        return static_cast<uint16_t>(sign | 0x7c00);
    }
    if (mag < 0x38800000) {  // below the smallest normal half: a multiple of 2^-24
        float a;
        std::memcpy(&a, &mag, 4);
        // A product that rounds up to 1024 gives 0x400, which is the smallest normal half, so this
        // carry needs no case of its own.
        return static_cast<uint16_t>(sign | static_cast<uint32_t>(std::nearbyint(a * 16777216.f)));
    }
    // The subtraction moves the exponent bias from 127 to 15: 1.0f is 0x3f800000, which ends up as
    // 0x3c00. The 13 bits shifted out decide the rounding, with 0x1000 as the tie.
    uint32_t h = ((mag - 0x38000000) >> 13), rest = mag & 0x1fff;
    if (rest > 0x1000 || (rest == 0x1000 && (h & 1))) {
        // A carry out of the fraction correctly raises the exponent: just below 2.0, 0x3fff
        // becomes 0x4000, which is 2.0.
        ++h;
    }
    return static_cast<uint16_t>(sign | h);
}

// Integer types clamp to 0..1 before scaling, so 0.5 becomes 128 as UInt8 and 1.5 becomes 255.
// Half and Float are not clamped.
void putValue(std::vector<uint8_t>& out, DataType t, float v) {
    switch (t) {
        case DataType::UInt8:
            out.push_back(static_cast<uint8_t>(std::lround(std::clamp(v, 0.f, 1.f) * 255)));
            break;
        case DataType::UInt16:
            put<uint16_t>(out, static_cast<uint16_t>(std::lround(std::clamp(v, 0.f, 1.f) * 65535)));
            break;
        case DataType::Half:
            put<uint16_t>(out, floatToHalf(v));
            break;
        case DataType::Float:
            put<float>(out, v);
            break;
    }
}

// Planar encoding of interleaved texels, optionally differenced, zipped.
std::vector<uint8_t> encode(const TestFile& f, const std::vector<float>& texels, size_t n) {
    std::vector<uint8_t> raw;
    // The channel loop is outermost, so two pixels with channels a and b are stored as a0 a1 b0
    // b1.
    for (int c = 0; c < f.nchan; ++c) {
        for (size_t i = 0; i < n; ++i) {
            putValue(raw, f.type, texels[i * f.nchan + c]);
        }
    }
    if (f.difference) {
        if (f.type == DataType::UInt8) {
            // Differences wrap modulo 256: 10, 12, 11 becomes 10, 2, 255. prev carries on from one
            // channel's plane into the next, so decoding needs one running sum over the whole
            // block.
            uint8_t prev = 0;
            for (auto& b : raw) {
                uint8_t cur = b;
                b = static_cast<uint8_t>(cur - prev);
                prev = cur;
            }
        } else {
            uint16_t prev = 0;
            for (size_t i = 0; i + 1 < raw.size(); i += 2) {
                uint16_t cur;
                std::memcpy(&cur, &raw[i], 2);
                uint16_t d = static_cast<uint16_t>(cur - prev);
                std::memcpy(&raw[i], &d, 2);
                prev = cur;
            }
        }
    }
    return zip(raw);
}

// The size fills the low 30 bits and the encoding the top two, so size must stay below 2^30.
// word(100, 3) is 0xc0000064. The numbers passed as encoding match the Encoding enum in
// texture_impl.h.
uint32_t word(size_t size, int encoding) {
    return static_cast<uint32_t>(size) | (static_cast<uint32_t>(encoding) << 30);
}

// Averages each 2x2 group of pixels per channel, halving both axes. Both sides must be even and at
// least 2; build() limits the number of levels so that this holds.
std::vector<float> reduce(const std::vector<float>& in, int ures, int vres, int nchan) {
    std::vector<float> out(static_cast<size_t>(ures / 2) * (vres / 2) * nchan);
    for (int v = 0; v < vres / 2; ++v) {
        for (int u = 0; u < ures / 2; ++u) {
            for (int c = 0; c < nchan; ++c) {
                float s = 0;
                for (int k = 0; k < 4; ++k) {
                    // k / 2 picks the row and k % 2 the column, so k = 3 reads the pixel at (2u +
                    // 1, 2v + 1).
                    s += in[((2 * v + k / 2) * ures + 2 * u + k % 2) * nchan + c];
                }
                out[(v * (ures / 2) + u) * nchan + c] = s / 4;
            }
        }
    }
    return out;
}

}  // namespace

std::vector<uint8_t> zip(const std::vector<uint8_t>& raw) {
    // compressBound allows for the worst case; compress then sets len to the size really used, and
    // the buffer is cut to it.
    uLongf len = compressBound(raw.size());
    std::vector<uint8_t> out(len);
    if (compress(out.data(), &len, raw.data(), raw.size()) != Z_OK) {
        throw std::runtime_error("compress failed");
    }
    out.resize(len);
    return out;
}

// Entries are packed one after another: key length, key, type, data size, data. Key "a" with the
// string "hi" gives the length 2, 'a', 0, the type, a 32-bit 3, then 'h', 'i', 0.
std::vector<uint8_t> encodeMeta(const std::vector<MetaEntry>& entries) {
    std::vector<uint8_t> metadata;
    for (const MetaEntry& e : entries) {
        // The length counts the terminating zero and has one byte, so a key can have at most 254
        // characters.
        metadata.push_back(static_cast<uint8_t>(e.key.size() + 1));
        metadata.insert(metadata.end(), e.key.begin(), e.key.end());
        metadata.push_back(0);
        metadata.push_back(static_cast<uint8_t>(e.type()));
        std::vector<uint8_t> data;
        std::visit(
            [&](const auto& v) {
                using V = std::decay_t<decltype(v)>;
                if constexpr (std::is_same_v<V, std::string>) {
                    data.assign(v.begin(), v.end());
                    data.push_back(0);
                } else {
                    data.resize(v.size() * sizeof(v[0]));
                    std::memcpy(data.data(), v.data(), data.size());
                }
            },
            e.value);
        put<uint32_t>(metadata, static_cast<uint32_t>(data.size()));
        metadata.insert(metadata.end(), data.begin(), data.end());
    }
    return metadata;
}

void putFaceInfo(std::vector<uint8_t>& out, const FaceInfo& fi) {
    out.push_back(static_cast<uint8_t>(fi.ulog2));
    out.push_back(static_cast<uint8_t>(fi.vlog2));
    out.push_back(fi.adjEdges);
    out.push_back(fi.flags);
    for (int a : fi.adjFaces) {
        put<int32_t>(out, a);
    }
}

// Though const, this rewrites the mutable blocks map, so two threads must not build the same
// TestFile at once.
std::vector<uint8_t> TestFile::build() const {
    blocks.clear();
    size_t nf = faces.size();
    std::vector<uint8_t> faceinfo, constdata;
    for (const TestFace& face : faces) {
        putFaceInfo(faceinfo, face.info);
        // The average, alpha-weighted then unmultiplied.
        size_t n = face.texels.size() / nchan;
        // Colour is weighted by alpha so that transparent texels don't tint the average: 0.8 at
        // alpha 1 and 0.2 at alpha 0 give 0.8, not 0.5. With no alpha in the whole face the colour
        // is 0. The alpha channel itself gets a plain mean.
        float alphaSum = 0;
        for (size_t i = 0; alpha >= 0 && i < n; ++i) {
            alphaSum += face.texels[i * nchan + alpha];
        }
        for (int c = 0; c < nchan; ++c) {
            bool weighted = alpha >= 0 && c != alpha;
            float sum = 0;
            for (size_t i = 0; i < n; ++i) {
                sum +=
                    face.texels[i * nchan + c] * (weighted ? face.texels[i * nchan + alpha] : 1.f);
            }
            putValue(constdata, type, weighted ? (alphaSum > 0 ? sum / alphaSum : 0) : sum / n);
        }
    }
    // Level 0, then reductions of the non-constant faces largest first.
    int nlevels = 1;
    std::vector<size_t> order;
    for (size_t i = 0; i < nf; ++i) {
        if (!faces[i].info.isConstant()) {
            order.push_back(i);
        }
    }
    auto minLog2 = [&](size_t i) { return std::min(faces[i].info.ulog2, faces[i].info.vlog2); };
    // The shorter axis decides the rank. The stable sort keeps faces of equal rank in face order,
    // so an 8x4 and a 4x4 face stay as they were listed.
    std::stable_sort(order.begin(), order.end(),
                     [&](size_t a, size_t b) { return minLog2(a) > minLog2(b); });
    if (reductions && !order.empty()) {
        // The last face in order has the shortest axis and runs out first. If it is 4x8 there are
        // 3 levels, and it is stored as 1x2 at level 2.
        nlevels = 1 + minLog2(order.back());
    }
    std::vector<std::vector<uint8_t>> levels;
    std::vector<uint32_t> levelFaces, levelHeaderSizes;
    // Reductions are stored premultiplied by alpha.
    std::vector<std::vector<float>> cur(nf);
    for (size_t i = 0; i < nf; ++i) {
        cur[i] = faces[i].texels;
        for (size_t t = 0; alpha >= 0 && t + nchan <= cur[i].size(); t += nchan) {
            for (int c = 0; c < nchan; ++c) {
                if (c != alpha) {
                    cur[i][t + c] *= cur[i][t + alpha];
                }
            }
        }
    }
    // Levels must be made in ascending order, since each reduction replaces cur[id] with a
    // half-size copy that the next level starts from.
    for (int l = 0; l < nlevels; ++l) {
        std::vector<uint8_t> header, data;
        std::vector<size_t> ids;
        if (l == 0) {
            // Level 0 lists every face by its id, constant ones included; later levels hold just
            // the non-constant faces, in sorted order.
            ids.resize(nf);
            std::iota(ids.begin(), ids.end(), 0);
        } else {
            ids = order;
        }
        for (size_t id : ids) {
            const FaceInfo& fi = faces[id].info;
            int ures = fi.ures() >> l, vres = fi.vres() >> l;
            if (l > 0) {
                // ures and vres are this level's size, so doubling them gives the size of the
                // level before, which is what cur[id] still holds.
                cur[id] = reduce(cur[id], ures * 2, vres * 2, nchan);
            }
            if (fi.isConstant()) {
                // A zero word means constant encoding with no data. It still takes its place, so
                // that header entries stay in step with face ids.
                put<uint32_t>(header, 0);
                continue;
            }
            // Level 0 is written from the texels as given; cur holds the premultiplied copy that
            // only the reductions use.
            const std::vector<float>& px = l == 0 ? faces[id].texels : cur[id];
            if (l == 0 && tileLog2 >= 0 && (fi.ulog2 > tileLog2 || fi.vlog2 > tileLog2)) {
                // Tiles are cut down to the face on a short axis: with tileLog2 = 2 a 16x2 face
                // gets tu = 2 and tv = 1, which makes four 4x2 tiles in one row.
                int tu = std::min<int>(tileLog2, fi.ulog2), tv = std::min<int>(tileLog2, fi.vlog2);
                int ntu = ures >> tu, ntv = vres >> tv;
                std::vector<uint8_t> tileHeader, tiles;
                for (int j = 0; j < ntv; ++j) {
                    for (int i = 0; i < ntu; ++i) {
                        std::vector<float> t;
                        for (int v = 0; v < (1 << tv); ++v) {
                            for (int u = 0; u < (1 << tu); ++u) {
                                // The tile's corner is at row j << tv and column i << tu of the
                                // face; v and u step inside it.
                                size_t src =
                                    ((j << tv) + v) * static_cast<size_t>(ures) + (i << tu) + u;
                                for (int c = 0; c < nchan; ++c) {
                                    t.push_back(px[src * nchan + c]);
                                }
                            }
                        }
                        auto enc = encode(*this, t, t.size() / nchan);
                        put<uint32_t>(tileHeader, word(enc.size(), difference ? 2 : 1));
                        tiles.insert(tiles.end(), enc.begin(), enc.end());
                    }
                }
                // The tile words are zipped apart from the tiles, so the block starts with both
                // tile logs and the zipped size of that table. The word in the level header counts
                // all of it, prefix included.
                auto zh = zip(tileHeader);
                std::vector<uint8_t> block{static_cast<uint8_t>(tu), static_cast<uint8_t>(tv)};
                put<uint32_t>(block, static_cast<uint32_t>(zh.size()));
                block.insert(block.end(), zh.begin(), zh.end());
                block.insert(block.end(), tiles.begin(), tiles.end());
                put<uint32_t>(header, word(block.size(), 3));
                data.insert(data.end(), block.begin(), block.end());
                continue;
            }
            auto enc = encode(*this, px, static_cast<size_t>(ures) * vres);
            put<uint32_t>(header, word(enc.size(), difference ? 2 : 1));
            data.insert(data.end(), enc.begin(), enc.end());
        }
        // The face words come first in a level. Their zipped size is kept for the level info, as
        // it tells where the face data begins.
        auto zh = zip(header);
        std::vector<uint8_t> level = zh;
        level.insert(level.end(), data.begin(), data.end());
        levels.push_back(level);
        levelFaces.push_back(static_cast<uint32_t>(ids.size()));
        levelHeaderSizes.push_back(static_cast<uint32_t>(zh.size()));
    }
    std::vector<uint8_t> metadata = encodeMeta(meta);

    auto zfi = zip(faceinfo), zcd = zip(constdata);
    // Zipping nothing still gives a few bytes, so empty meta data skips it to keep both of its
    // sizes at 0.
    auto zmd = metadata.empty() ? std::vector<uint8_t>{} : zip(metadata);
    uint64_t leveldatasize = 0;
    for (auto& l : levels) {
        leveldatasize += l.size();
    }
    // From here the order and width of each put is the file layout. The fields before "extheader"
    // add up to 64 bytes.
    std::vector<uint8_t> out;
    out.insert(out.end(), {'P', 't', 'e', 'x'});
    put<uint32_t>(out, 1);
    put<uint32_t>(out, static_cast<uint32_t>(mesh));
    put<uint32_t>(out, static_cast<uint32_t>(type));
    put<int32_t>(out, alpha);
    put<uint16_t>(out, static_cast<uint16_t>(nchan));
    put<uint16_t>(out, static_cast<uint16_t>(nlevels));
    put<uint32_t>(out, static_cast<uint32_t>(nf));
    // Size of the extended header written below: 8 bytes of border modes, 16 of zeros and 16 of
    // edit fields.
    put<uint32_t>(out, 40);
    put<uint32_t>(out, static_cast<uint32_t>(zfi.size()));
    put<uint32_t>(out, static_cast<uint32_t>(zcd.size()));
    // Each level info record has 16 bytes: a 64-bit size and two 32-bit fields.
    put<uint32_t>(out, static_cast<uint32_t>(16 * nlevels));
    put<uint32_t>(out, 4);
    put<uint64_t>(out, leveldatasize);
    put<uint32_t>(out, static_cast<uint32_t>(zmd.size()));
    put<uint32_t>(out, static_cast<uint32_t>(metadata.size()));
    blocks["header"] = 0;
    blocks["extheader"] = out.size();
    put<uint32_t>(out, static_cast<uint32_t>(uBorder));
    put<uint32_t>(out, static_cast<uint32_t>(vBorder));
    for (int i = 0; i < 4; ++i) {
        put<uint32_t>(out, 0);  // no large meta data
    }
    // Kept as an index because out may reallocate as it grows, which would leave a pointer
    // dangling.
    const size_t editFields = out.size();
    put<uint64_t>(out, 0);  // edit data size and position, set below when there are edits
    put<uint64_t>(out, 0);
    blocks["faceinfo"] = out.size();
    out.insert(out.end(), zfi.begin(), zfi.end());
    blocks["constdata"] = out.size();
    out.insert(out.end(), zcd.begin(), zcd.end());
    blocks["levelinfo"] = out.size();
    for (int l = 0; l < nlevels; ++l) {
        put<uint64_t>(out, levels[l].size());
        put<uint32_t>(out, levelHeaderSizes[l]);
        put<uint32_t>(out, levelFaces[l]);
    }
    blocks["leveldata"] = out.size();
    for (auto& l : levels) {
        out.insert(out.end(), l.begin(), l.end());
    }
    blocks["metadata"] = out.size();
    out.insert(out.end(), zmd.begin(), zmd.end());
    put<uint64_t>(out, 0);  // compatibility barrier
    blocks["edits"] = out.size();
    // An edit is a kind byte, a 32-bit size and the block. The size leaves out those five leading
    // bytes.
    for (const FaceEdit& e : faceEdits) {
        const TestFace& face = e.replacement;
        std::vector<uint8_t> block;
        put<uint32_t>(block, static_cast<uint32_t>(e.face));
        putFaceInfo(block, face.info);
        size_t n = face.texels.size() / nchan;
        std::vector<uint8_t> enc;
        if (!face.info.isConstant()) {
            enc = encode(*this, face.texels, n);
        }
        put<uint32_t>(block, face.info.isConstant() ? 0 : word(enc.size(), difference ? 2 : 1));
        // The replacement's first pixel goes in as the constant value, so its texels must hold at
        // least one pixel.
        for (int c = 0; c < nchan; ++c) {
            putValue(block, type, face.texels[c]);
        }
        block.insert(block.end(), enc.begin(), enc.end());
        out.push_back(1);
        put<uint32_t>(out, static_cast<uint32_t>(block.size()));
        out.insert(out.end(), block.begin(), block.end());
    }
    if (!metaEdits.empty()) {
        std::vector<uint8_t> raw = encodeMeta(metaEdits), z = zip(raw);
        out.push_back(2);
        // The 8 covers the two size fields, zipped and raw, that come before the zipped entries.
        put<uint32_t>(out, static_cast<uint32_t>(8 + z.size()));
        put<uint32_t>(out, static_cast<uint32_t>(z.size()));
        put<uint32_t>(out, static_cast<uint32_t>(raw.size()));
        out.insert(out.end(), z.begin(), z.end());
    }
    blocks["end"] = out.size();
    // Without edits "end" equals "edits" and both fields keep their zeros.
    if (out.size() > blocks["edits"]) {
        uint64_t size = out.size() - blocks["edits"], pos = blocks["edits"];
        std::memcpy(&out[editFields], &size, 8);
        std::memcpy(&out[editFields + 8], &pos, 8);
    }
    return out;
}

std::string writeTemp(const std::string& name, const std::vector<uint8_t>& bytes) {
    // The process id keeps test programs that run at the same time out of each other's files.
    // Reusing a name within one process overwrites the earlier file.
    auto dir = std::filesystem::temp_directory_path() / ("ptex_test_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    auto path = (dir / name).string();
    // The stream is a temporary, destroyed at the end of this statement, so the file is flushed
    // and closed before the path is returned.
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    return path;
}

}  // namespace Ptex::Testing
