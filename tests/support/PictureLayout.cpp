/*
 * Makes new RawImages from one whose rows of width × components bytes lie back to back: a band of
 * rows copied as one span, each row's pixels reversed whole, or rows spread onto a longer stride.
 * The input is never changed.
 */
#include "PictureLayout.h"

#include <algorithm>
#include <stdexcept>

namespace qtxtest {

RawImage Lines(const RawImage& image, int first, int count)
{
    if (first < 0 || count < 0 || first + count > image.height)
        throw std::out_of_range("lines outside the picture");
    RawImage out{image.width, count, image.components, {}};
    const size_t stride = static_cast<size_t>(image.width) * image.components;
    // Rows are contiguous, so the band is one span starting first × stride bytes in.
    const auto begin = image.pixels.begin() + static_cast<std::ptrdiff_t>(first * stride);
    out.pixels.assign(begin, begin + static_cast<std::ptrdiff_t>(count * stride));
    return out;
}

RawImage MirrorLeftRight(const RawImage& image)
{
    RawImage out = image;
    const size_t comps = static_cast<size_t>(image.components);
    for (int y = 0; y < image.height; ++y) {
        const uint8_t* src = image.pixels.data() + static_cast<size_t>(y) * image.width * comps;
        uint8_t* dst = out.pixels.data() + static_cast<size_t>(y) * image.width * comps;
        // Pixel x lands at width - 1 - x as a whole, so R, G, B keep their order; with width 4,
        // pixel 0 goes to 3.
        for (int x = 0; x < image.width; ++x)
            std::copy(src + x * comps, src + (x + 1) * comps,
                      dst + static_cast<size_t>(image.width - 1 - x) * comps);
    }
    return out;
}

std::vector<uint8_t> WithLineStep(const RawImage& image, size_t bytesPerLine, uint8_t fill)
{
    const size_t row = static_cast<size_t>(image.width) * image.components;
    if (bytesPerLine < row)
        throw std::invalid_argument("line step shorter than the row");
    // Prefilling leaves only each line's tail as fill: width 3, one component and a step of 5 give
    // 3 pixel bytes, then 2 fill bytes, per line.
    std::vector<uint8_t> out(bytesPerLine * static_cast<size_t>(image.height), fill);
    for (int y = 0; y < image.height; ++y)
        std::copy_n(image.pixels.begin() + static_cast<std::ptrdiff_t>(y * row), row,
                    out.begin() + static_cast<std::ptrdiff_t>(y * bytesPerLine));
    return out;
}

}  // namespace qtxtest
