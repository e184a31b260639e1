// MCDScaleImage - the grey page brought down to 100 dpi, where the
// documents are searched.
//
// The ratio in each direction is page pixels per 100-dpi pixel: the
// resolution / 100 above 100 dpi, else 1.0. Output pixel (u, v) reads the
// page at ((u x stepX) >> 16, (v x stepY) >> 16) with the steps the ratios
// in 16.16 fixed point, truncated; the positions are accumulated in 64 bits
// so that no page side overflows them. Each output pixel is the mean of a
// 2 x 2 block, halved pairwise: its own and the next column and row, or
// the column or row before at the page's last column or row, the page's
// own pixel at its last corner. A page one pixel wide (or high) lets that
// one column (row) stand for both of the block.
#include "multicrop/prepare/McdPreparation.h"

#include "multicrop/prepare/McdWorkImage.h"
#include "multicrop/records/McdLog.h"

#include <cmath>
#include <cstring>
#include <vector>

namespace {

constexpr uint16_t kMcdSearchDpi = 100;
constexpr int kMcdFixedShift = 16;

double mcdScaleRatio(uint16_t resolution)
{
    return resolution <= kMcdSearchDpi ? 1.0 : resolution / static_cast<double>(kMcdSearchDpi);
}

// The two source lines (columns or rows) averaged for an output position.
struct McdLinePair {
    uint32_t first, second;
    bool last;  // the page's last line
};

std::vector<McdLinePair> mcdLinePairs(uint32_t outCount, uint32_t sourceCount, double ratio)
{
    const uint64_t step = static_cast<uint64_t>(ratio * 65536.0);
    std::vector<McdLinePair> pairs(outCount);
    uint64_t position = 0;
    for (uint32_t i = 0; i < outCount; ++i, position += step) {
        const uint32_t s = static_cast<uint32_t>(position >> kMcdFixedShift);
        if (s + 1 < sourceCount)
            pairs[i] = {s, s + 1, false};
        else
            pairs[i] = {s == 0 ? s : s - 1, s, true};
    }
    return pairs;
}

void mcdSampleBlocks(const uint8_t* gray, uint32_t xsize, uint32_t ysize, double ratioX,
                     double ratioY, uint8_t* out, uint32_t width, uint32_t height)
{
    const std::vector<McdLinePair> columns = mcdLinePairs(width, xsize, ratioX);
    const std::vector<McdLinePair> rows = mcdLinePairs(height, ysize, ratioY);
    for (const McdLinePair& row : rows) {
        const uint8_t* r0 = gray + static_cast<size_t>(row.first) * xsize;
        const uint8_t* r1 = gray + static_cast<size_t>(row.second) * xsize;
        for (const McdLinePair& c : columns) {
            if (row.last && c.last) {
                *out++ = r1[c.second];
                continue;
            }
            const int top = (r0[c.first] + r0[c.second]) >> 1;
            const int bottom = (r1[c.first] + r1[c.second]) >> 1;
            *out++ = static_cast<uint8_t>((top + bottom) >> 1);
        }
    }
}

}  // namespace

extern "C" int32_t MCDScaleImage(const uint8_t* gray, int32_t xsize, int32_t ysize,
                                 uint16_t resolutionX, uint16_t resolutionY, uint8_t** scaleImage,
                                 int32_t* scaleWidth, int32_t* scaleHeight, double* ratioX,
                                 double* ratioY, uint32_t* memorySize)
{
    McdStepLog log("MCDScaleImage", "MCDScale", kMcdUnitScale, __LINE__);
    const double rx = mcdScaleRatio(resolutionX);
    const double ry = mcdScaleRatio(resolutionY);
    const uint32_t xs = static_cast<uint32_t>(xsize);
    const uint32_t ys = static_cast<uint32_t>(ysize);
    const uint32_t width = static_cast<uint32_t>(std::ceil(static_cast<double>(xs) / rx));
    const uint32_t height = static_cast<uint32_t>(std::ceil(static_cast<double>(ys) / ry));
    const uint64_t bytes = static_cast<uint64_t>(width) * height;

    uint8_t* out = *scaleImage;
    if (!mcdProvideImage(&out, bytes, memorySize)) {
        mcdLogStepMessage(kMcdUnitScale, __LINE__, "Memory allocate fail (scale_image) !");
        return -2;
    }
    *scaleImage = out;
    *scaleWidth = static_cast<int32_t>(width);
    *scaleHeight = static_cast<int32_t>(height);
    *ratioX = rx;
    *ratioY = ry;

    if (bytes > 0) {
        if (rx == 1.0 && ry == 1.0)
            std::memcpy(out, gray, static_cast<size_t>(bytes));
        else
            mcdSampleBlocks(gray, xs, ys, rx, ry, out, width, height);
    }
    log.Finish(__LINE__);
    return 0;
}
