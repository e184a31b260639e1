// The tone curve of brightness, contrast, highlight, shadow and gamma.
// Internal to each unit that includes it: the image library exports a
// different function of the same name.
#pragma once

#include <cmath>
#include <cstdint>

// Fills 256 bytes. Contrast and Brightness in -127..127, Highlight and
// Shadow in 0..255, Gamma in hundredths (100 keeps the curve, 0 blacks it).
static inline void BuildGammaTable(uint8_t *table, int Brightness, int Contrast, int Highlight, int Shadow,
                                   int Gamma)
{
    for (int i = 0; i < 256; ++i)
        table[i] = static_cast<uint8_t>(i);

    int start, end;
    uint8_t squeeze[256];
    if (Contrast >= 0) {
        int d = (Highlight - Shadow) * Contrast / 255;
        start = Shadow + d;
        end = 255 - Highlight + d;
    } else {
        start = Shadow;
        end = 255 - Highlight;
        for (int i = 0; i < 256; ++i)
            squeeze[i] = static_cast<uint8_t>(i * (255 + 2 * Contrast) / 255 - Contrast);
    }
    int span = 255 - start - end;
    if (span <= 0)
        span = 1;  // highlight at or below shadow: a step, not a division by zero

    for (int i = 0; i < 256; ++i) {
        int v;
        if (start >= 0 && end >= 0)
            v = i < start ? 0 : i < 255 - end ? (i - start) * 255 / span : 255;
        else if (start >= 0)
            v = i < start ? 0 : (i - start) * 255 / span;
        else if (end >= 0)
            v = i < 255 - end ? static_cast<uint8_t>(i * 255 / span - start) : 255;
        else
            v = static_cast<uint8_t>(i * 255 / span - start);
        table[i] = static_cast<uint8_t>(v);
    }

    if (Contrast < 0)
        for (int i = 0; i < 256; ++i)
            table[i] = squeeze[table[i]];

    if (Brightness != 0) {
        for (int i = 0; i < 256; ++i) {
            int v = table[i] + Brightness;
            table[i] = static_cast<uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v);
        }
    }

    if (Gamma == 0) {
        for (int i = 0; i < 256; ++i)
            table[i] = 0;
        return;
    }
    const float exponent = 100.0f / static_cast<float>(Gamma);
    for (int i = 0; i < 256; ++i) {
        double v = 255.0 * std::pow(table[i] / 255.0, static_cast<double>(exponent)) + 0.5;
        table[i] = static_cast<uint8_t>(static_cast<uint16_t>(v));
    }
}
