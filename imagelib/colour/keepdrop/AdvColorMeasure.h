// AdvColorMeasure - the colour judgement of colour keep and drop-out.
//
//   AdvColorHsv / AdvColorMeasure   integer hue (degrees, 0 to 360),
//                                   saturation and value (percent)
//   AdvColorHueBand                 the band of hues around a reference
//
// Every quotient truncates toward zero before its constant is added, so the
// hue just below red's wrap measures 360, not 359, and every grey (black
// too) measures hue 0, saturation 0.
#pragma once

#include <cstdint>

struct AdvColorHsv {
    int h = 0;  // degrees, 0 to 360 inclusive
    int s = 0;  // percent
    int v = 0;  // percent
};

inline AdvColorHsv AdvColorMeasure(int r, int g, int b)
{
    AdvColorHsv m;
    int max = r, min = r;
    if (g < r && g < b && r < b) {
        m.h = 240 + 60 * (r - g) / (b - g);
        max = b;
        min = g;
    } else if (g < r && g < b) {
        m.h = 360 - 60 * (b - g) / (r - g);
        max = r;
        min = g;
    } else if (g < r) {
        m.h = 60 * (g - b) / (r - b);
        max = r;
        min = b;
    } else if (b < r) {
        m.h = 120 - 60 * (r - b) / (g - b);
        max = g;
        min = b;
    } else if (b < g) {
        m.h = 120 + 60 * (b - r) / (g - r);
        max = g;
        min = r;
    } else if (r == b) {
        m.v = 100 * r / 255;
        return m;  // grey: hue 0, saturation 0
    } else {
        m.h = 240 - 60 * (g - r) / (b - r);
        max = b;
        min = r;
    }
    m.s = 100 * (max - min) / max;
    m.v = 100 * max / 255;
    return m;
}

// Hues within the tolerance of the reference hue. A reference below the
// tolerance moves the band up by 360, and with it every hue below the
// tolerance, so the band runs across red's wrap.
struct AdvColorHueBand {
    int tolerance = 0;
    int low = 0;
    int high = 0;

    AdvColorHueBand() = default;
    AdvColorHueBand(int referenceHue, int tolerance_) : tolerance(tolerance_)
    {
        const int shift = referenceHue < tolerance ? 360 : 0;
        low = referenceHue - tolerance + shift;
        high = referenceHue + tolerance + shift;
    }
    bool Contains(int hue) const
    {
        const int w = hue < tolerance ? hue + 360 : hue;
        return low <= w && w <= high;
    }
};
