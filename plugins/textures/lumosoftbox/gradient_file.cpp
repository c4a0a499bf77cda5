/*
 * Converts a gradient's knots and range to a flat byte buffer and back. Saving builds the whole
 * buffer before it opens the file and writes it in one call. Loading reads into a bounded buffer,
 * takes the fields out through FieldReader and checks them, and changes the control only after the
 * last check has passed.
 */
#include "gradient_file.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <vector>

#include "gradient_control.h"

namespace {

// Shifting puts the lowest byte first whatever the machine's own byte order: 0x9D00 becomes 00 9D
// 00 00.
void put32(std::vector<unsigned char>& out, uint32_t v) {
    for (int b = 0; b < 4; ++b)
        out.push_back(static_cast<unsigned char>(v >> (8 * b)));
}
void putFloat(std::vector<unsigned char>& out, float v) {
    put32(out, std::bit_cast<uint32_t>(v));
}

// Reads little-endian fields out of a byte range, remembering whether it ran short.
class FieldReader {
  public:
    // Keeps only the pointer, so the buffer must outlive the reader.
    FieldReader(const unsigned char* data, size_t size) : data_(data), size_(size) {}
    uint32_t u32() {
        // pos_ never passes size_, so the subtraction can't wrap. A short read returns 0 and stays
        // where it is; only the flag tells it from a stored 0.
        if (size_ - pos_ < 4) {
            short_ = true;
            return 0;
        }
        uint32_t v = 0;
        for (int b = 0; b < 4; ++b)
            v |= static_cast<uint32_t>(data_[pos_ + b]) << (8 * b);
        pos_ += 4;
        return v;
    }
    float f32() { return std::bit_cast<float>(u32()); }
    size_t remaining() const { return size_ - pos_; }
    bool ranShort() const { return short_; }

  private:
    const unsigned char* data_;
    size_t size_;
    size_t pos_ = 0;
    bool short_ = false;
};

struct FileCloser {
    // unique_ptr calls this only for a non-null pointer, so a failed fopen never reaches fclose.
    void operator()(FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<FILE, FileCloser>;

}  // namespace

GradientFileResult saveGradientFile(const char* path, const GradientControl& gradient) {
    const int n = gradient.KnotCount();
    std::vector<unsigned char> bytes;
    bytes.reserve(20 + 16 * static_cast<size_t>(n));
    put32(bytes, kGradientFileMagic);
    put32(bytes, static_cast<uint32_t>(n));
    for (int i = 0; i < n; ++i) {
        float position = 0;
        Color c;
        gradient.GetPoint(i, position, &c);
        for (float v : {position, c.r, c.g, c.b})
            putFloat(bytes, v);
    }
    putFloat(bytes, gradient.RangeWidth());
    putFloat(bytes, gradient.RangeStart());
    put32(bytes, 0);

    FILE* raw = path ? std::fopen(path, "wb") : nullptr;
    if (!raw)
        return GradientFileResult::cantOpen;
    // A short write doesn't return at once, because the file must still be closed.
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), raw) == bytes.size();
    // A full disk often shows only when the buffered bytes go out at close.
    const bool closed = std::fclose(raw) == 0;
    return written && closed ? GradientFileResult::ok : GradientFileResult::cantWrite;
}

GradientFileResult loadGradientFile(const char* path, GradientControl& gradient) {
    File file(path ? std::fopen(path, "rb") : nullptr);
    if (!file)
        return GradientFileResult::cantOpen;
    // The count decides nothing until the file has shown that it holds that many knots, so
    // read what is there, bounded by the largest file a sane count could need.
    constexpr size_t kMaxKnots = 1 << 16;
    constexpr size_t kMaxBytes = 20 + 16 * kMaxKnots;
    // One byte more than the limit, so that a file that is too long shows as size > kMaxBytes
    // instead of being cut off unnoticed.
    std::vector<unsigned char> bytes(kMaxBytes + 1);
    const size_t size = std::fread(bytes.data(), 1, bytes.size(), file.get());
    if (size > kMaxBytes)
        return GradientFileResult::invalid;

    FieldReader in(bytes.data(), size);
    if (in.u32() != kGradientFileMagic || in.ranShort())
        return GradientFileResult::invalid;
    // Read as unsigned, so a negative count such as -1 becomes 4294967295 and fails the upper
    // limit.
    const uint32_t n = in.u32();
    // The trailing int is not needed; the range after the knots is.
    if (in.ranShort() || n < 2 || n > kMaxKnots || in.remaining() < 16 * size_t{n} + 8)
        return GradientFileResult::invalid;
    struct Knot {
        float position;
        Color colour;
    };
    std::vector<Knot> knots(n);
    for (Knot& k : knots) {
        k.position = in.f32();
        k.colour.r = in.f32();
        k.colour.g = in.f32();
        k.colour.b = in.f32();
        if (!std::isfinite(k.position) || !std::isfinite(k.colour.r) ||
            !std::isfinite(k.colour.g) || !std::isfinite(k.colour.b))
            return GradientFileResult::invalid;
    }
    // Declarators are evaluated from left to right, so width is read first, as it is stored.
    // SetRangeData takes the two in the opposite order.
    const float width = in.f32(), start = in.f32();
    if (!std::isfinite(width) || !std::isfinite(start))
        return GradientFileResult::invalid;

    // The resize comes first because SetPoint ignores indices past the knot count, and the rebuild
    // last because it works from the finished knots.
    gradient.ResizeKnots(static_cast<int>(n));
    for (uint32_t i = 0; i < n; ++i)
        gradient.SetPoint(static_cast<int>(i), knots[i].position, knots[i].colour);
    gradient.SetRangeData(start, width);
    gradient.Rebuild();
    return GradientFileResult::ok;
}
