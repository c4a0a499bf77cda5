// Gradient files (".grd"): the knots and shown range of a gradient control, little-endian,
// every field four bytes:
//   int32 0x9D00 | int32 n | n x float32 {position, red, green, blue} | float32 range width |
//   float32 range start | int32 0
// 20 + 16 n bytes in all.
#pragma once

class GradientControl;

enum class GradientFileResult {
    ok,
    cantOpen,   // the file can't be opened
    invalid,    // not a gradient file, truncated, fewer than two knots or non-finite values
    cantWrite,  // opened but not fully written
};

constexpr int kGradientFileMagic = 0x9D00;

// Writes the control's knots and range.
GradientFileResult saveGradientFile(const char* path, const GradientControl& gradient);
// Replaces the control's knots and range (rebuilt) only when the whole file is sound.
GradientFileResult loadGradientFile(const char* path, GradientControl& gradient);
