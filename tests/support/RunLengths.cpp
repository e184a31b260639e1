/*
 * Reads patterns back as runs. Each pixel along one row or column is reduced to a level by
 * PixelLevel, judged dark when that level is below the threshold, and neighbouring pixels with the
 * same verdict merge into one run that records its start and length.
 */
#include "RunLengths.h"

#include <stdexcept>

namespace qtxtest {
int PixelLevel(const RawImage& img, int x, int y)
{
    const uint8_t* p =
        img.pixels.data() + (static_cast<size_t>(y) * img.width + x) * img.components;
    // The weights sum to 256, so the shift gives a weighted mean; white (255, 255, 255) stays 255.
    return img.components == 3 ? (77 * p[0] + 150 * p[1] + 29 * p[2]) >> 8 : p[0];
}

std::vector<PixelRun> MeasureRuns(const RawImage& image, RunAxis axis, int index, int threshold,
                                  int from, int to)
{
    const bool row = axis == RunAxis::Row;
    const int length = row ? image.width : image.height;
    const int across = row ? image.height : image.width;
    if (to < 0)
        to = length;
    if (index < 0 || index >= across || from < 0 || to > length || from > to)
        throw std::out_of_range("run measure outside the picture");
    std::vector<PixelRun> runs;
    for (int i = from; i < to; ++i) {
        const bool dark =
            (row ? PixelLevel(image, i, index) : PixelLevel(image, index, i)) < threshold;
        // A new run opens whenever the verdict changes. An empty range (from == to) returns no
        // runs.
        if (runs.empty() || runs.back().dark != dark)
            runs.push_back(PixelRun{dark, i, 0});
        ++runs.back().length;
    }
    return runs;
}

}  // namespace qtxtest
