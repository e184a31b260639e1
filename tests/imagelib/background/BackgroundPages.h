// Pages for background processing tests: flat paper with black strokes,
// drawn at test time, the ink known pixel by pixel; and one call of
// bgpBackgroundProcess with its settings gathered in a record.
#pragma once

#include "background/Background.h"

#include "TestPage.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

namespace bgptest {

using Rgb = std::array<uint8_t, 3>;

// Where the strokes are: one byte a pixel, 1 for ink.
struct InkMask {
    int32_t width = 0, height = 0;
    std::vector<uint8_t> ink;

    bool At(int32_t x, int32_t y) const
    {
        return x >= 0 && y >= 0 && x < width && y < height &&
               ink[size_t(y) * size_t(width) + size_t(x)] != 0;
    }
    // Whether every pixel within `reach` (Chebyshev) of (x, y) is paper.
    bool Clear(int32_t x, int32_t y, int32_t reach) const
    {
        for (int32_t dy = -reach; dy <= reach; ++dy)
            for (int32_t dx = -reach; dx <= reach; ++dx)
                if (At(x + dx, y + dy))
                    return false;
        return true;
    }
};

struct StrokedPage {
    lftest::TestPage page;
    InkMask mask;
};

// A page of flat paper with rows of glyph-like black strokes (bars two
// pixels wide, cross strokes two high) in its middle, a margin of paper
// all round, and below the strokes a band of single black dots 10 pixels
// apart (on its 150-dpi sample a dot is nearly paper, so only the page
// mask keeps it). bytesPerLine 0: packed rows.
inline StrokedPage MakeStrokedPage(uint8_t bits, uint32_t width, uint32_t height,
                                   uint16_t resolution, Rgb paper, uint32_t bytesPerLine = 0)
{
    StrokedPage p{
        lftest::TestPage(lftest::MakePageRecord(bits, width, height, resolution, bytesPerLine), 0),
        {int32_t(width), int32_t(height), std::vector<uint8_t>(size_t(width) * height)}};
    const auto paint = [&](int32_t x0, int32_t y0, int32_t x1, int32_t y1, bool ink) {
        if (bits == 24)
            p.page.FillColour({x0, y0, x1, y1}, ink ? 0 : paper[0], ink ? 0 : paper[1],
                              ink ? 0 : paper[2]);
        else
            p.page.Fill({x0, y0, x1, y1}, ink ? 0 : paper[0]);
        if (ink)
            for (int32_t y = y0; y < y1; ++y)
                for (int32_t x = x0; x < x1; ++x)
                    p.mask.ink[size_t(y) * width + size_t(x)] = 1;
    };
    paint(0, 0, int32_t(width), int32_t(height), false);
    const int32_t margin = int32_t(std::min(width, height) / 4);
    const int32_t glyph = 12;
    for (int32_t top = margin; top + glyph < int32_t(height) - margin; top += 2 * glyph)
        for (int32_t x = margin; x + glyph < int32_t(width) - margin; x += glyph) {
            paint(x, top, x + 2, top + glyph, true);
            paint(x, top + glyph / 2, x + glyph - 4, top + glyph / 2 + 2, true);
            if ((x / glyph) % 3 == 0)
                paint(x + glyph - 6, top, x + glyph - 4, top + glyph, true);
        }
    for (int32_t y = int32_t(height) - margin + 4; y + 4 < int32_t(height); y += 8)
        for (int32_t x = margin; x < int32_t(width) - margin; x += 10)
            paint(x, y, x + 1, y + 1, true);
    return p;
}

// The settings of one bgpBackgroundProcess call.
struct Settings {
    int32_t mode = 0, removeAll = 0, pad = 0, disableHatch = 0, performance = 1;
    uint8_t threshold = 80;
    int32_t region = 100;
    uint8_t foreground = 10, background = 0;
    Rgb fill = {255, 255, 255};
};

struct Outcome {
    LF_MSG msg;
    LF_STATUS status;
};

// The page of the record through bgpBackgroundProcess into *pOut, the
// record's geometry with `bytesPerLine` when given.
inline Outcome Process(const void* pSrc, const NIDATA& ni, void** pOut, const Settings& s,
                       int32_t bytesPerLine = 0)
{
    const NIDATA_INIMAGE& in = ni.InImage;
    Outcome o{1, 1};
    o.msg = bgpBackgroundProcess(pSrc, pOut, in.BitsPerPixel, int32_t(in.Pixel), int32_t(in.Line),
                                 bytesPerLine != 0 ? bytesPerLine : int32_t(in.BytesPerLine),
                                 in.XRes, in.YRes, s.mode, s.removeAll, s.pad, s.disableHatch,
                                 s.performance, s.threshold, s.region, s.foreground, s.background,
                                 s.fill[0], s.fill[1], s.fill[2], &o.status);
    return o;
}

}  // namespace bgptest
