// A small fixed-pitch bitmap font for viewport text: 5 x 9 pixel glyphs (7 above the baseline,
// 2 below) of printable ASCII in the viewport's 6 x 12 pixel cells.
#pragma once

#include <cstdint>

namespace lumohost {

// Row r (0 at the top, 0..8) of the glyph of `c` as five bits, the leftmost pixel in bit 4;
// characters outside printable ASCII draw as a box.
std::uint8_t glyphRow(char c, int r);

// Where a glyph sits in its cell: rows below the cell's top.
constexpr int kGlyphTop = 1;

}  // namespace lumohost
