// BlockReduction - the tone table of the block reduction (the reduction
// itself is reached through the exported ConvertXdpiGamma dispatchers).
#pragma once

#include "lumenforge.h"

#include <cstdint>

// The distance between the source page's rows: InImage.BytesPerLine, or
// the packed row (Pixel bytes, 3 x Pixel at 24 bits) when BytesPerLine is
// 0 or shorter than that, by the library's one rule (LFRowStride).
uint64_t thrSourceStride(const NIDATA* pNi);
// The packed row of the source page: Pixel bytes, 3 x Pixel at 24 bits.
uint64_t thrSourceRowBytes(const NIDATA* pNi);

// The level the tone table maps the page mean to, and the mean above which
// a page converts plainly.
constexpr int kToneTarget = 165;

// Entry i = trunc(255 (i/255)^e + 0.5) with e = ln(165/255) / ln(q/255):
// q maps to 165, 0 and 255 stay. q 0 gives all 255; q 255 (the exponent's
// limit) keeps only 255 white.
void thrBuildToneTable(int q, uint8_t (&table)[256]);

// Whether the reduction takes an 8-bit page as it is (mean above 165, no
// light-page flag): its full-resolution gray image is then a copy of the
// source, so a caller may read the source in its place.
bool thrKeepsGrayPage(const NIDATA* pNi, uint8_t level, uint8_t lightPage);

// That path's reduction from the gray page itself: the reduced image of
// k x k block averages and the new level (budget 1 % of the pixels, 0.5 %
// when some block is 0), stored through pbLevel and returned.
int thrReduceGrayPage(const uint8_t* gray, uint8_t* reduced, const NIDATA* pNi, uint8_t* pbLevel,
                      int k);
