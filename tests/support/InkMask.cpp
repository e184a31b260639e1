/*
 * Masks are built by BlankInkMask as a zeroed box of page pixels, filled by the caller, queried
 * with At and Count, and blended into a RawImage by LayInk, which moves each covered pixel toward
 * the ink level.
 */
#include "InkMask.h"

#include <algorithm>
#include <stdexcept>

namespace qtxtest {

uint8_t InkMask::At(int x, int y) const
{
    if (x < left || x >= right || y < top || y >= bottom)
        return 0;
    return coverage[static_cast<size_t>(y - top) * Width() + (x - left)];
}

int64_t InkMask::Count(uint8_t from) const
{
    return std::count_if(coverage.begin(), coverage.end(), [from](uint8_t c) { return c >= from; });
}

InkMask BlankInkMask(int left, int top, int right, int bottom)
{
    InkMask mask;
    // A degenerate box yields the default mask with no coverage, which Empty() reports.
    if (right <= left || bottom <= top)
        return mask;
    mask.left = left, mask.top = top, mask.right = right, mask.bottom = bottom;
    mask.coverage.assign(static_cast<size_t>(right - left) * (bottom - top), 0);
    return mask;
}

void LayInk(RawImage& image, const InkMask& mask, int inkLevel)
{
    if (inkLevel < 0 || inkLevel > 255)
        throw std::invalid_argument("ink level out of range");
    // Clipped to the image, so ink off the page is dropped.
    const int x0 = std::max(mask.left, 0), x1 = std::min(mask.right, image.width);
    const int y0 = std::max(mask.top, 0), y1 = std::min(mask.bottom, image.height);
    const size_t comps = static_cast<size_t>(image.components);
    for (int y = y0; y < y1; ++y) {
        for (int x = x0; x < x1; ++x) {
            const int c = mask.At(x, y);
            if (c == 0)
                continue;
            uint8_t* p = image.pixels.data() + (static_cast<size_t>(y) * image.width + x) * comps;
            // Rounded blend: p 240, ink 0 and c 128 give (30480 + 127) / 255 = 120, and c 255
            // gives the ink level exactly.
            for (size_t k = 0; k < comps; ++k)
                p[k] = static_cast<uint8_t>((p[k] * (255 - c) + inkLevel * c + 127) / 255);
        }
    }
}

}  // namespace qtxtest
