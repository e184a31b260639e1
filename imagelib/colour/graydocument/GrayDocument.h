// GrayDocument - the steps of the grey-document tone curve that stand on
// their own: the fixed document curve, the page histogram and the tone
// points read from its two tails.
#pragma once

#include <cstdint>

// The fixed S-shaped document curve: the output level for each input level.
extern const uint8_t GrayDocumentCurve[256];

// Pixels per gray level of a page.
struct GrayDocumentHistogram {
    uint64_t count[256] = {};
    uint64_t Pixels() const;
    uint64_t Sum() const;
};

// What the histogram asks for: the tone stretch, or a page of one level.
enum class GrayDocumentFill { None, Black, White };

// The points of one page, in gray levels.
struct GrayDocumentTone {
    uint64_t tail = 0;      // T: pixels in each tail
    uint64_t halfTail = 0;  // T2
    int mean = 0;
    int highlight = 0;     // H: where the top tail (without level 255) reaches T
    int low = 0;           // L: where the bottom tail reaches T
    int lowHalf = 0;       // L2: where it passes T2; 0 for none
    int shadow = 0;        // S, capped
    int highlightCap = 0;  // Hc
    GrayDocumentFill fill = GrayDocumentFill::None;
};

// The tone points of a histogram. wPercent is the tail size in 1/10000 of
// the pixels as the caller passed it (0 or above 9999 counts as 100);
// wGamma 220 allows the white page; bBackgroundLevel caps the highlight
// (0: at 230).
GrayDocumentTone GrayDocumentToneOf(const GrayDocumentHistogram& histogram, uint16_t wPercent,
                                    uint16_t wGamma, uint8_t bBackgroundLevel);
