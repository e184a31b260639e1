// Rearranging whole pictures: a band of lines, a left-right mirror, and
// rows laid out with a line step longer than the row.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "JpegOracle.h"

namespace qtxtest {

// Lines [first, first + count) of a picture.
RawImage Lines(const RawImage& image, int first, int count);

// The picture mirrored left to right (a duplex rear as the scanner sees the
// front's other side).
RawImage MirrorLeftRight(const RawImage& image);

// The picture's rows, each followed by fill bytes up to bytesPerLine (at
// least width x components), as a scanner buffer with a longer line step.
std::vector<uint8_t> WithLineStep(const RawImage& image, size_t bytesPerLine, uint8_t fill = 0xA5);

}  // namespace qtxtest
