// GammaTable - BuildGammaTable, the 256-entry tone table of brightness,
// contrast, the shadow..highlight range and gamma.
//
// Brightness and contrast are percentages around 100 (neutral); gamma is a
// percentage too (100 neutral, 0 gives an all-zero table). The range is
// stretched onto 0..255 first, a negative contrast then compresses through
// a second table, brightness shifts with clipping and gamma bends last.
// Integer steps truncate towards zero; values "kept to 8 bits" wrap.
#include "lumenforge.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

extern "C" void BuildGammaTable(uint8_t abTable[256], int32_t lBrightness, int32_t lContrast,
                                uint8_t bHighlight, uint8_t bShadow, uint16_t wGamma,
                                const void* pInvert)
{
    // 64-bit: extreme percentages must not overflow the products below.
    const int64_t b = (127 * int64_t{lBrightness} - 12700) / 100;
    const int64_t c = (127 * int64_t{lContrast} - 12700) / 100;

    int64_t low = bShadow;
    int64_t high = bHighlight;
    if (c >= 0) {
        const int64_t q = (int64_t{bHighlight} - bShadow) * c / 255;
        low = bShadow + q;
        high = bHighlight - q;
    }
    const int64_t d = high - low;

    int table[256];
    for (int i = 0; i < 256; ++i) {
        if (low >= 0) {
            if (i >= std::max(low, high))
                table[i] = 255;
            else if (i < low)
                table[i] = 0;
            else
                table[i] = static_cast<int>(255 * (i - low) / d);  // low <= i < high: d > 0
        } else {
            // low < 0 < high whenever i < high, so d > 0 here too.
            table[i] = i < high ? static_cast<uint8_t>(255 * i / d - low) : 255;
        }
    }

    if (c < 0) {
        uint8_t compress[256];
        for (int i = 0; i < 256; ++i)
            compress[i] = static_cast<uint8_t>(i * (255 + 2 * c) / 255 - c);
        for (int& v : table)
            v = compress[v];
    }
    if (b != 0) {
        for (int& v : table)
            v = static_cast<int>(std::clamp<int64_t>(v + b, 0, 255));
    }

    if (wGamma == 0) {
        std::fill(abTable, abTable + 256, uint8_t{0});
        return;
    }
    const float exponent = 100.0f / static_cast<float>(wGamma);
    for (int i = 0; i < 256; ++i) {
        const double v = std::floor(255.0 * std::pow(table[i] / 255.0, double{exponent}) + 0.5);
        const auto out = static_cast<uint8_t>(v);
        abTable[i] = pInvert != nullptr ? static_cast<uint8_t>(255 - out) : out;
    }
}
