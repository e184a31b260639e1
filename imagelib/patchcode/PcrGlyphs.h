// PcrGlyphs - the label bitmaps of the sheets, in glyph pixels (100 an
// inch): the word "Patch" (56 x 20) followed by the digits of k (8 x 20
// each), and the second line's banner (112 x 20), left blank.
#pragma once

#include <cstdint>

constexpr int32_t kPcrGlyphRows = 20;
constexpr int32_t kPcrWordColumns = 56;
constexpr int32_t kPcrDigitColumns = 8;
constexpr int32_t kPcrBannerColumns = 112;

// True where the label "Patch k" (k = 1 ... 10) is black at the glyph
// pixel; false outside the label.
bool pcrLabelPixel(int32_t k, int32_t lGlyphRow, int32_t lGlyphColumn);
