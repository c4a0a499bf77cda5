/*
 * Stores irradiance samples at surface points and answers later lookups by blending stored
 * neighbours. While recording, a lookup calls the sampler and appends a record to the calling
 * thread's own list; finish() merges these lists in pixel order and builds the tree for later
 * lookups, which fall back on the sampler when no neighbour is found. init() has to come first,
 * since it sizes the thread lists and drops old samples. A finished map can be saved to a
 * checksummed file, and loading one replaces the samples and rebuilds the tree without a finish().
 */
#include "lumocore/irradiance_map.h"

#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>

#include "lumocore/context.h"

namespace LumoUtils {

namespace {

constexpr char kMagic[8] = {'L', 'X', 'I', 'R', 'M', 'A', 'P', '1'};
constexpr std::uint32_t kVersion = 1;
constexpr std::size_t kHeader = 16;  // magic, version, count
// A file never holds more samples than this (2^26, 2 GiB of records).
constexpr std::uint32_t kMaxSamples = 1u << 26;

void putU32(unsigned char* p, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<unsigned char>(v >> (8 * i));
}
std::uint32_t getU32(const unsigned char* p) {
    // Each byte is widened before its shift; as a promoted int, a top byte of 128 or more would be
    // shifted into the sign bit.
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 |
           std::uint32_t(p[3]) << 24;
}

int readInt(const void* settings, int offset) {
    int v;
    std::memcpy(&v, static_cast<const unsigned char*>(settings) + offset, sizeof v);
    return v;
}

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};

}  // namespace

Color decodeIrradiance(const IrradianceSample& s) {
    // Undoes both scalings of encodeIrradiance: 128 added to the exponent and 7 bits in the
    // mantissa. Mantissa 64 with exponent 129 gives 64 * 2^-6 = 1.
    int e = int(s.exponent) - 135;
    return {std::ldexp(float(s.rgb[0]), e), std::ldexp(float(s.rgb[1]), e),
            std::ldexp(float(s.rgb[2]), e)};
}

void encodeIrradiance(const Color& e, IrradianceSample& s) {
    float m = std::max({std::fabs(e.r), std::fabs(e.g), std::fabs(e.b)});
    // Zero, tiny, infinite and NaN maxima become the zero record, which decodes to black; this
    // also keeps the division by m below away from zero.
    if (!(double(m) >= 1e-32) || !std::isfinite(m)) {
        s.rgb[0] = s.rgb[1] = s.rgb[2] = 0;
        s.exponent = 0;
        return;
    }
    int ex;
    float f = std::frexp(m, &ex);
    // frexp gives f in [0.5, 1), so the largest channel lands in 64 to 127 and the others share
    // its exponent. For (1, 0.5, 0), f is 0.5, ex is 1 and scale is 64: mantissas 64, 32, 0 and
    // exponent 129.
    float scale = f * 128 / m;
    // Truncated towards zero and kept within a signed byte (rounding can reach 128).
    auto mantissa = [&](float v) {
        return std::int8_t(std::clamp(std::trunc(v * scale), -127.0f, 127.0f));
    };
    if (ex + 128 > 255) {  // past the exponent's range: the largest value it holds
        s.rgb[0] = std::int8_t(e.r < 0 ? -127 : 127);
        s.rgb[1] = std::int8_t(e.g < 0 ? -127 : 127);
        s.rgb[2] = std::int8_t(e.b < 0 ? -127 : 127);
        s.exponent = 255;
        return;
    }
    s.rgb[0] = mantissa(e.r);
    s.rgb[1] = mantissa(e.g);
    s.rgb[2] = mantissa(e.b);
    s.exponent = std::uint8_t(std::max(0, ex + 128));
}

// Without settings, the interpolation count, rates and compute flag keep their earlier values.
int IrradianceMap::init(int threads, const void* settings, int) {
    perThread_.assign(std::size_t(std::max(1, threads)), {});
    samples_.clear();
    tree_.clear();
    axis_.clear();
    loaded_ = false;
    recording_ = false;
    if (settings) {
        interpolation_ = std::max(1, readInt(settings, kIrradianceSettingsInterpolation));
        minRate_ = readInt(settings, kIrradianceSettingsMinRate);
        maxRate_ = readInt(settings, kIrradianceSettingsMaxRate);
        compute_ = readInt(settings, kIrradianceSettingsCompute) != 0 ||
                   readInt(settings, kIrradianceSettingsPrepassOnly) != 0;
    }
    return 1;
}

void IrradianceMap::irradiance(Color& out, LumoContext& ctx, IrradianceSampler& sampler, int,
                               const Color&, void*) {
    Color e;
    if (!recording_ || ctx.threadIndex < 0 || ctx.threadIndex >= int(perThread_.size())) {
        const Point3 p(float(ctx.hit.point[0]), float(ctx.hit.point[1]), float(ctx.hit.point[2]));
        if (!interpolate(p, sampler.getRadius(), out))
            sampler.sample(out, 0, 0, nullptr);
        return;
    }
    auto& kept = perThread_[std::size_t(ctx.threadIndex)];
    Kept k{ctx.pixelY, ctx.pixelX, ctx.sampleIndex, int(kept.size()), {}};
    // Records are saved byte for byte, so whatever the sampler leaves unset has to be zero.
    std::memset(&k.record, 0, sizeof k.record);
    for (int a = 0; a < 3; ++a) {
        k.record.position[a] = float(ctx.hit.point[a]);
        k.record.normal[a] = ctx.shadingNormal[a];
    }
    k.record.weight = 1;
    sampler.sample(e, 0, 0, &k.record);
    kept.push_back(k);
    out = e;
}

// Appends to samples_, so records already loaded stay in front. Must not run while threads still
// shade, as it reads and clears their lists without a lock.
void IrradianceMap::finish(int) {
    std::vector<Kept> all;
    for (auto& t : perThread_) {
        all.insert(all.end(), t.begin(), t.end());
        t.clear();
    }
    // Pixel order, then each pixel's lookups in the order they were made: the same map
    // whatever thread shaded which pixel.
    std::sort(all.begin(), all.end(), [](const Kept& a, const Kept& b) {
        if (a.y != b.y)
            return a.y < b.y;
        if (a.x != b.x)
            return a.x < b.x;
        if (a.sample != b.sample)
            return a.sample < b.sample;
        return a.order < b.order;
    });
    for (const Kept& k : all)
        samples_.push_back(k.record);
    recording_ = false;
    buildTree();
}

// Returns the number of records visited, counting the one whose callback returned 0 and ended the
// walk. The callback gets pointers to the stored records, not copies.
int IrradianceMap::enumSamples(int, EnumIrradianceSamplesCallback* callback) {
    if (!callback)
        return int(samples_.size());
    int n = 0;
    for (IrradianceSample& s : samples_) {
        ++n;
        if (!callback->addSample(&s))
            break;
    }
    return n;
}

int IrradianceMap::saveToFile(const char* name, int) const {
    if (!name || !*name || samples_.size() > kMaxSamples)
        return 1;
    std::vector<unsigned char> bytes(kHeader + samples_.size() * sizeof(IrradianceSample) + 4);
    std::memcpy(bytes.data(), kMagic, 8);
    putU32(&bytes[8], kVersion);
    putU32(&bytes[12], std::uint32_t(samples_.size()));
    if (!samples_.empty())
        std::memcpy(&bytes[kHeader], samples_.data(), samples_.size() * sizeof(IrradianceSample));
    std::size_t body = bytes.size() - 4;
    // The checksum covers the header too. The sample limit keeps body, at most 2^31 + 16 bytes,
    // within zlib's 32-bit length.
    putU32(&bytes[body], std::uint32_t(crc32(0L, bytes.data(), uInt(body))));
    std::unique_ptr<std::FILE, FileCloser> f(std::fopen(name, "wb"));
    if (!f)
        return 1;
    if (std::fwrite(bytes.data(), 1, bytes.size(), f.get()) != bytes.size())
        return 1;
    // Closed by hand, because writing the last buffered bytes may fail only here; release() stops
    // the deleter from closing the file twice.
    return std::fclose(f.release()) == 0 ? 0 : 1;
}

// Returns 0 on success. Everything is checked in local buffers first, so a failure leaves the
// current samples and loaded_ as they were.
int IrradianceMap::loadFromFile(const char* name, int, float) {
    if (!name || !*name)
        return 1;
    std::unique_ptr<std::FILE, FileCloser> f(std::fopen(name, "rb"));
    if (!f)
        return 1;
    unsigned char header[kHeader];
    if (std::fread(header, 1, kHeader, f.get()) != kHeader || std::memcmp(header, kMagic, 8) != 0 ||
        getU32(&header[8]) != kVersion)
        return 1;
    std::uint32_t count = getU32(&header[12]);
    if (count > kMaxSamples)
        return 1;
    // The count must match the file's length before anything that size is allocated.
    if (std::fseek(f.get(), 0, SEEK_END) != 0)
        return 1;
    long length = std::ftell(f.get());
    std::size_t expected = kHeader + std::size_t(count) * sizeof(IrradianceSample) + 4;
    if (length < 0 || std::size_t(length) != expected || std::fseek(f.get(), 0, SEEK_SET) != 0)
        return 1;
    // Reads the header again, since the checksum runs over it as well.
    std::vector<unsigned char> bytes(expected);
    if (std::fread(bytes.data(), 1, expected, f.get()) != expected)
        return 1;
    std::size_t body = expected - 4;
    if (std::uint32_t(crc32(0L, bytes.data(), uInt(body))) != getU32(&bytes[body]))
        return 1;
    std::vector<IrradianceSample> loaded(count);
    if (count)
        std::memcpy(loaded.data(), &bytes[kHeader], std::size_t(count) * sizeof(IrradianceSample));
    samples_ = std::move(loaded);
    loaded_ = true;
    buildTree();
    return 0;
}

IrradianceMap* newDefaultIrradianceMap() {
    return new IrradianceMap;
}

void deleteDefaultIrradianceMap(IrradianceMap* map) {
    delete map;
}

}  // namespace LumoUtils
