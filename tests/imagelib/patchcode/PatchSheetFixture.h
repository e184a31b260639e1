// Patch-sheet pictures for the patch-code tests: pages as plain bytes,
// sheets from the module's creator, and reference sheets drawn here from
// the bar geometry alone (wide 1/8 inch, narrow 1/16 inch, pitch 3/16
// inch, first bar below a 0.6-inch margin), so the reader is checked
// against pictures the creator did not make.
#pragma once

#include "JpegOracle.h"
#include "PictureDegraders.h"

#include <cstdint>
#include <vector>

namespace pcrtest {

// A page as the module reads it: rows of stride bytes.
struct PageBytes {
    int bits = 8, width = 0, height = 0, stride = 0;
    std::vector<uint8_t> bytes;
};

// The creator's sheet of a type; fails the test unless drawn (status 0).
PageBytes CreateSheet(int32_t type, int bits, int width, int height, int xres, int yres);

qtxtest::RawImage ToRaw(const PageBytes& page);  // 8 or 24 bits
PageBytes FromRaw(const qtxtest::RawImage& image);
qtxtest::Bitmap ToBitmap(const PageBytes& page);  // 1 bit
PageBytes FromBitmap(const qtxtest::Bitmap& bitmap);

// The status pcrPatchCodeReader reports (its message must be 0).
int32_t ReadStatus(const PageBytes& page, int xres, int yres);

struct ColumnBand {
    int from, to;  // columns [from, to)
};

// A white page (components 1 or 3) with one horizontal group of four bars
// of the pattern (bit 3 the first bar) from row firstRow, over the given
// column bands, bars painted in the colour (grey pages take its first
// value).
qtxtest::RawImage DrawBarGroup(int width, int height, int dpi, int pattern, int firstRow,
                               const std::vector<ColumnBand>& bands, int components = 1,
                               const uint8_t (&colour)[3] = {0, 0, 0});

// A reference sheet: the group below the margin across the page between
// the margins, and its mirror at the bottom.
qtxtest::RawImage DrawReferenceSheet(int width, int height, int dpi, int pattern,
                                     int components = 1);

// The sheet's patterns by type code -1034 ... -1025, written out here
// from the bar sequences.
int PatternOfType(int32_t type);

}  // namespace pcrtest
