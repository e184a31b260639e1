// DropoutGrayStretch - the dropout's road when nothing is to be dropped:
// the grey page's levels 0 to a stretch point spread over 0 to 255. The
// point is read off the 50-dpi copy's histogram from the light end: a
// lighter bin followed by a sudden small one, moved near the paper's peak
// when it lies far from it.
#include "colour/Colour.h"
#include "colour/dropout/DropoutCall.h"

#include <cstdlib>

namespace dropout {

namespace {

// The grey-stretch road's histogram scan.
constexpr int32_t kStretchScanTop = 253;
constexpr int32_t kStepDropLow = 101;  // a bin this far below the next lighter one
constexpr int32_t kStepDropHigh = 219;
constexpr int32_t kStepBinLimit = 999;
constexpr int32_t kPeakBinLeast = 1001;
constexpr int32_t kPointFromPeak = 101;  // a point this far from the peak moves
constexpr int32_t kPeakMargin = 20;      // to this far below it
constexpr int32_t kNoStretchPoint = 255;
constexpr int32_t kStretchShift = 10;
constexpr uint8_t kWhite = 255;

// The level up to which the grey page is stretched, read off its histogram.
int32_t StretchPointOf(const std::array<int32_t, 256>& hist)
{
    int32_t point = -1;
    int32_t peak = 0;
    for (int32_t t = kStretchScanTop; t >= 0 && point < 0; --t) {
        const int32_t bin = hist[t + 1];
        MDBG(kDropoutLogLevel, "", "", "[%s:%d] GrayLevelHistogram[%d]=%d in: \n", kDropoutUnit,
             __LINE__, t + 1, bin);
        const int32_t below = hist[t + 2] - bin;
        if (below >= kStepDropLow && below <= kStepDropHigh && bin <= kStepBinLimit) {
            point = t + 1;
            MDBG(kDropoutLogLevel, "", "", "[%s:%d] THPoint=%d in: \n", kDropoutUnit, __LINE__,
                 point);
        } else if (peak == 0 && bin > hist[t + 2] && bin > hist[t] && bin >= kPeakBinLeast) {
            peak = t + 1;
        }
    }
    if (point < 0) {
        MDBG(kDropoutLogLevel, "", "", "[%s:%d] THPoint=%d in: \n", kDropoutUnit, __LINE__, 0);
        point = kNoStretchPoint;
    }
    if (std::abs(point - peak) >= kPointFromPeak)
        point = peak - kPeakMargin;
    return point;
}

}  // namespace

int32_t StretchGreyPage(Dropout& d, StretchRoad road)
{
    NIDATA_INIMAGE& in = d.ni->InImage;
    if (road == StretchRoad::GreyOnly)
        MDBG(kDropoutLogLevel, "", "", "[%s:%d] i50dpiH=%d i50dpiW=%d in: \n", kDropoutUnit,
             __LINE__, d.h50, d.w50);
    uint8_t* gray50 = d.Work(uint64_t(d.w50) * uint64_t(d.h50));
    if (gray50 == nullptr)
        return d.Fail(ERR_LOWMEMORY);
    in.Pixel = static_cast<uint32_t>(d.w50);
    in.Line = static_cast<uint32_t>(d.h50);
    d.ni->OutImage.Gray.ColorFilter = 0;
    int32_t result = Color2Gray(gray50, d.copy50, d.ni);
    if (result != 0)
        return d.Fail(result);
    if (road == StretchRoad::GreyOnly)
        LogDropoutStep(__LINE__, "4");
    std::array<int32_t, 256> hist{};
    for (int64_t i = 0; i < int64_t{d.w50} * d.h50; ++i)
        ++hist[gray50[i]];
    const int32_t point = StretchPointOf(hist);
    d.Release(gray50);
    d.Release(d.copy50);
    d.copy50 = nullptr;

    in.Pixel = static_cast<uint32_t>(d.width);
    in.Line = static_cast<uint32_t>(d.height);
    d.ni->OutImage.ImageWidth = static_cast<uint32_t>(d.width);
    d.ni->OutImage.ImageHeight = static_cast<uint32_t>(d.height);
    uint8_t* gray = d.Work(uint64_t(d.Pixels()));
    if (gray == nullptr)
        return d.Fail(ERR_LOWMEMORY);
    result = Color2Gray(gray, d.src, d.ni);
    if (result != 0)
        return d.Fail(result);
    if (road == StretchRoad::GreyOnly)
        MDBG_IMG(gray, d.width, d.height, LF_DUMP_GRAY, d.dpi, "AutoColorDropout_TempImage.tif");

    // A point of 0 or below leaves nothing to stretch: a white page.
    const int64_t k = point > 0 ? static_cast<int64_t>(255.0 / point * 1024) : 0;
    uint8_t* stretched = d.grayOut ? *d.ppDes : gray;
    for (int64_t i = 0; i < d.Pixels(); ++i) {
        const int32_t g = gray[i];
        stretched[i] = point <= 0 || g > point
                           ? kWhite
                           : static_cast<uint8_t>(255 - ((k * (point - g)) >> kStretchShift));
    }
    if (!d.grayOut) {
        if (road == StretchRoad::GreyOnly) {
            LogDropoutStep(__LINE__, "5");
            MDBG(kDropoutLogLevel, "", "", "[%s:%d] THPoint=%d in: \n", kDropoutUnit, __LINE__,
                 point);
            MDBG_IMG(gray, d.width, d.height, LF_DUMP_GRAY, d.dpi,
                     "AutoColorDropout_ucpTempImg2.tif");
        }
        result = BinariseDrop(d, gray);
        if (road == StretchRoad::GreyOnly) {
            MDBG_IMG(*d.ppDes, d.width, d.height, LF_DUMP_BW, d.dpi,
                     "AutoColorDropout_ucppDesImg.tif");
            MDBG(kDropoutLogLevel, "", "", "[%s:%d] %s in: %d\n", kDropoutUnit, __LINE__, "6",
                 result);
        }
        if (result != 0)
            return d.Fail(result);
    }
    if (road == StretchRoad::NoDominantHue) {
        d.Mark(kTickEnd);
        MDBG(LF_LV_TIME, "", "", "\n\t%ld\t%ld\t%ld\t\n",
             long{d.ticks[kTickPaper] - d.ticks[kTickStart]},
             long{d.ticks[kTickList] - d.ticks[kTickPaper]},
             long{d.ticks[kTickEnd] - d.ticks[kTickList]});
        return 0;
    }
    return FinishDropout(d);
}

}  // namespace dropout
