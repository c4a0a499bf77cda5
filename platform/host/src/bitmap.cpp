/*
 * Creates float RGBA bitmaps and copies runs of pixels into and out of them. Pixels lie row after
 * row, so a run at (x, y) starts at y * width + x.
 */
#include "host/bitmap.h"

#include <algorithm>

namespace {
BitmapManager manager;
// Far above any bake; a larger request is a mistake, not a bitmap.
constexpr long long kMaxPixels = 1LL << 28;
}  // namespace

BitmapManager* TheManager = &manager;

int Bitmap::GetLinearPixels(int x, int y, int count, BMM_Color_fl* out) const {
    // A run must lie within one row, or nothing is copied: at width 100, ten pixels from x = 90
    // pass and eleven fail.
    if (!out || count < 0 || x < 0 || y < 0 || y >= height_ || x + count > width_)
        return 0;
    std::copy_n(pixels_.begin() + std::ptrdiff_t(y) * width_ + x, count, out);
    return 1;
}

int Bitmap::PutPixels(int x, int y, int count, const BMM_Color_fl* in) {
    if (!in || count < 0 || x < 0 || y < 0 || y >= height_ || x + count > width_)
        return 0;
    std::copy_n(in, count, pixels_.begin() + std::ptrdiff_t(y) * width_ + x);
    return 1;
}

Bitmap* BitmapManager::Create(BitmapInfo* info) {
    if (!info || info->Type() != BMM_FLOAT_RGBA_32 || info->Width() < 1 || info->Height() < 1 ||
        (long long)info->Width() * info->Height() > kMaxPixels)
        return nullptr;
    // The manager keeps no pointer to the new bitmap.
    return new Bitmap(info->Width(), info->Height());
}
