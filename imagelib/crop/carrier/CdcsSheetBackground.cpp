/*
 * Checks whether the grey just beside each side border of a carrier-sheet document matches the
 * sheet's background. For each side whose flag is still set, cdcsCheckCSBackground averages one
 * band of columns toward the document and one away from it, using BandMean, and Compare clears the
 * matching flag when that mean lies too far from the level.
 */
#include "crop/carrier/CdcsSheetBackground.h"

#include "crop/records/CdcLog.h"

#include <cstdlib>

namespace {

constexpr uint32_t kLogLevel = kCdcLogSettings;
constexpr int32_t kBandLines = 5;

// The integer mean of a band of columns x + direction x g (g = 0 ..
// count - 1) over five lines from y; false when it holds no pixel.
bool BandMean(const CDCInfo& info, int64_t x, int64_t y, int direction, int count, int32_t* mean)
{
    int64_t sum = 0, pixels = 0;
    // The band spans the five lines from y. Lines and columns outside the sample image are
    // skipped, so a band at the image edge averages only the pixels inside it.
    for (int64_t line = y; line < y + kBandLines; ++line) {
        if (line < 0 || line >= info.SampleHeight)
            continue;
        for (int g = 0; g < count; ++g) {
            const int64_t column = x + int64_t{direction} * g;
            if (column < 0 || column >= info.SampleWidth)
                continue;
            sum += info.pSmpImage[line * info.nSmpWidthStep + column];
            ++pixels;
        }
    }
    if (pixels == 0)
        return false;
    *mean = static_cast<int32_t>(sum / pixels);
    return true;
}

// Clears *flag when the band's mean stands out from the level.
void Compare(const CDCInfo& info, int64_t x, int64_t y, int direction, int count, int level,
             int threshold, int* flag)
{
    int32_t mean = 0;
    // With level 200 and threshold 30, a mean of 175 keeps the flag and a mean of 165 clears it. A
    // null flag or an empty band changes nothing.
    if (flag != nullptr && BandMean(info, x, y, direction, count, &mean) &&
        std::abs(mean - level) >= threshold)
        *flag = 0;
}

}  // namespace

void cdcsCheckCSBackground(const CDCInfo* info, int enable, int level, int threshold, int* left,
                           int* right, int* outLeft, int* outRight, int offset, int count)
{
    if (enable == 0 || info == nullptr || info->pSmpImage == nullptr)
        return;
    CDC_LOG(kLogLevel, kCdcUnitCSCropDeskew, "In\n");
    const CDCInfo& I = *info;
    // *left is tested once, before both bands, so the outside band is still compared when the
    // inside band has just cleared *left.
    if (left != nullptr && *left != 0) {
        const int64_t x = I.nBorderPos_L_X;
        Compare(I, x + offset, I.nBorderPos_L_Y, +1, count, level, threshold, left);
        Compare(I, x - offset, I.nBorderPos_L_Y, -1, count, level, threshold, outLeft);
    }
    if (right != nullptr && *right != 0) {
        const int64_t x = I.nBorderPos_R_X;
        Compare(I, x - offset, I.nBorderPos_R_Y, -1, count, level, threshold, right);
        Compare(I, x + offset, I.nBorderPos_R_Y, +1, count, level, threshold, outRight);
    }
    CDC_LOG(kLogLevel, kCdcUnitCSCropDeskew, "Out\n");
}
