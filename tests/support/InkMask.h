// Ink on a page and where it lies: the coverage of text or pen strokes in a
// box of page pixels, laid into a grey or colour page at an ink level. The
// mask is the ground truth of what was drawn.
#pragma once

#include <cstdint>
#include <vector>

#include "JpegOracle.h"

namespace qtxtest {

// Coverage 0..255 over a box of page pixels (right and bottom exclusive),
// rows top first; an empty box holds no ink.
struct InkMask {
    int left = 0, top = 0, right = 0, bottom = 0;
    std::vector<uint8_t> coverage;

    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
    bool Empty() const { return right <= left || bottom <= top; }
    // Coverage at a page pixel; 0 outside the box.
    uint8_t At(int x, int y) const;
    // Pixels whose coverage is at least `from`.
    int64_t Count(uint8_t from) const;
};

// A mask over the page pixels [left, right) x [top, bottom) with no ink yet.
InkMask BlankInkMask(int left, int top, int right, int bottom);

// Every component of each pixel under the mask becomes
// (p x (255 - c) + ink x c + 127) / 255, c the coverage.
void LayInk(RawImage& image, const InkMask& mask, int inkLevel);

}  // namespace qtxtest
