// MCDReduceTestArea - the caller's margins cut off the 100-dpi image,
// leaving the test area in which the backing is measured.
//
// The margins arrive in millimetres divided by the scale ratio, so that
// mm / 25.4 x page dpi comes out in 100-dpi pixels (extended precision).
// Whether they fit is decided on the margins truncated toward zero; the
// cut uses them rounded, halves upward, so two margins just inside the
// limit can still leave an empty area (returned as such) or less than
// none (refused like margins that do not fit).
#include "multicrop/prepare/McdPreparation.h"

#include "multicrop/prepare/McdWorkImage.h"
#include "multicrop/records/McdLog.h"

#include <cmath>
#include <cstring>

namespace {

// Margins of 2^32 pixels or more fit no image.
constexpr long double kMcdLargestMargin = 4294967295.0L;

// A margin in 100-dpi pixels; false when it is below 0, not a number or
// too large to fit any image.
bool mcdMarginPixels(double mm, int32_t dpi, long double& pixels)
{
    pixels = static_cast<long double>(mm) / static_cast<long double>(25.4) * dpi;
    return pixels >= 0.0L && pixels <= kMcdLargestMargin;
}

int64_t mcdRoundHalfUp(long double x)
{
    const long double whole = std::trunc(x);
    return static_cast<int64_t>(whole) + (std::fabs(x - whole) >= 0.5L ? 1 : 0);
}

// trunc(a) + trunc(b) compared with the side less one, as unsigned 32-bit.
bool mcdMarginsFit(long double a, long double b, int32_t side)
{
    const uint64_t sum = static_cast<uint64_t>(a) + static_cast<uint64_t>(b);
    return sum <= static_cast<uint32_t>(side) - 1u;
}

}  // namespace

extern "C" int32_t MCDReduceTestArea(const uint8_t* scaleImage, int32_t W, int32_t H,
                                     uint8_t** testArea, int32_t* testWidth, int32_t* testHeight,
                                     double topMargin, double bottomMargin, double leftMargin,
                                     double rightMargin, int32_t resolutionX, int32_t resolutionY,
                                     double /*ratioX*/, double /*ratioY*/, double* offLeft,
                                     double* offTop, double* offRight, double* offBottom,
                                     uint32_t* memorySize)
{
    McdStepLog log("MCDReduceTestArea", "MCDReduce", kMcdUnitReduce, __LINE__);
    long double top, bottom, left, right;
    if (!mcdMarginPixels(topMargin, resolutionY, top) ||
        !mcdMarginPixels(bottomMargin, resolutionY, bottom) ||
        !mcdMarginPixels(leftMargin, resolutionX, left) ||
        !mcdMarginPixels(rightMargin, resolutionX, right))
        return -1;
    if (!mcdMarginsFit(top, bottom, H) || !mcdMarginsFit(left, right, W))
        return -1;

    const int64_t cutLeft = mcdRoundHalfUp(left);
    const int64_t cutTop = mcdRoundHalfUp(top);
    const int64_t cutRight = mcdRoundHalfUp(right);
    const int64_t cutBottom = mcdRoundHalfUp(bottom);
    const int64_t width = static_cast<int64_t>(W) - cutLeft - cutRight;
    const int64_t height = static_cast<int64_t>(H) - cutTop - cutBottom;
    if (width < 0 || height < 0)
        return -1;

    const uint64_t bytes = static_cast<uint64_t>(width) * static_cast<uint64_t>(height);
    uint8_t* area = *testArea;
    if (!mcdProvideImage(&area, bytes, memorySize)) {
        mcdLogStepMessage(kMcdUnitReduce, __LINE__, "Memory allocate fail (reduce_image) !");
        return -2;
    }
    *offLeft = static_cast<double>(cutLeft);
    *offTop = static_cast<double>(cutTop);
    *offRight = static_cast<double>(cutRight);
    *offBottom = static_cast<double>(cutBottom);
    *testWidth = static_cast<int32_t>(width);
    *testHeight = static_cast<int32_t>(height);
    *testArea = area;

    for (int64_t j = 0; j < height && width > 0; ++j)
        std::memcpy(area + j * width, scaleImage + (cutTop + j) * W + cutLeft,
                    static_cast<size_t>(width));
    log.Finish(__LINE__);
    return 0;
}
