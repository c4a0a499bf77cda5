// Bitmaps from the host's bitmap manager: here only float RGBA ones in memory, which a
// renderer writes and its caller reads row by row.
#pragma once

#include <vector>

#include <windows.h>

constexpr int BMM_FLOAT_RGBA_32 = 17;
constexpr DWORD MAP_HAS_ALPHA = 2;

struct BMM_Color_fl {
    float r = 0, g = 0, b = 0, a = 0;
};

class BitmapInfo {
  public:
    void SetType(int type) { type_ = type; }
    void SetWidth(int w) { width_ = w; }
    void SetHeight(int h) { height_ = h; }
    void SetFlags(DWORD flags) { flags_ = flags; }
    void SetCustomFlag(DWORD flags) { custom_ = flags; }
    int Type() const { return type_; }
    int Width() const { return width_; }
    int Height() const { return height_; }
    DWORD Flags() const { return flags_; }

  private:
    int type_ = BMM_FLOAT_RGBA_32;
    int width_ = 0, height_ = 0;
    DWORD flags_ = 0, custom_ = 0;
};

class Bitmap {
  public:
    Bitmap(int width, int height)
        : width_(width), height_(height), pixels_(std::size_t(width) * std::size_t(height)) {}
    int Width() const { return width_; }
    int Height() const { return height_; }
    // Copies `count` pixels of row y from column x into `out`; 0 when they are not all in the
    // bitmap (nothing is copied).
    int GetLinearPixels(int x, int y, int count, BMM_Color_fl* out) const;
    int PutPixels(int x, int y, int count, const BMM_Color_fl* in);

  private:
    int width_, height_;
    std::vector<BMM_Color_fl> pixels_;
};

class BitmapManager {
  public:
    // A bitmap of the info's size; null for a size below 1 or a type other than float RGBA.
    Bitmap* Create(BitmapInfo* info);
    void DelBitmap(Bitmap* map) { delete map; }
};

extern BitmapManager* TheManager;
