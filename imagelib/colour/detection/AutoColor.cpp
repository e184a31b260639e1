// AutoColor - automatic colour detection: tells a 24-bit page that carries
// colour from one that does not, and converts the latter as
// OutImage.OutMode asks.
//
//   AutoColor    the call (colour/Colour.h)
//
// Method: about a hundred rows an inch are sampled. A pixel is coloured
// when its channels spread by more than the threshold T; a coloured pixel
// whose four vertical neighbours (one and two rows away) and two
// horizontal ones are coloured too is a hit, strong above 3T and weak
// below. Hits grow runs along the row (a byte a column, carried halfway
// into the next sampled row), every run value adds to the evidence, and the
// page is a colour page as soon as the evidence or the count of strong hits
// passes its limit. An isolated speck never has all six neighbours.
//
// The caller's page is never written. While image dumps are on, the hits
// are painted into a private copy (strong green, weak red) and dumped.
#include "colour/Colour.h"

#include "threshold/Threshold.h"

#include "frame/Public.h"
#include "frame/PublicDefaults.h"
#include "frame/debug.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr char kUnit[] = "AutoColor";
constexpr uint32_t kLogLevel = 1;
constexpr int32_t kMinThreshold = 1;
constexpr int32_t kMaxThreshold = 99;
constexpr int kStrongFactor = 3;
constexpr uint32_t kFirstRow = 2;       // rows 0 and 1 lack the neighbours above
constexpr uint32_t kRowsPerStep = 100;  // one sampled row per 100 dpi
constexpr uint64_t kSumShare = 200;     // the evidence limit: 1/200 of the samples
constexpr uint64_t kHitLimit = 100;
constexpr uint64_t kLargePage = 999999;  // above: the hit limit is 1/10000 of the samples
constexpr uint64_t kLargeHitShare = 10000;
constexpr uint8_t kStrongRun = 100;
constexpr uint8_t kWeakRun = 1;
constexpr uint8_t kFixedMode = 0;  // BW.Mode: Color2BW at BWThreshold
constexpr uint8_t kStrongPaint[3] = {0, 255, 0};
constexpr uint8_t kWeakPaint[3] = {255, 0, 0};

// The widest spread between two channels of a pixel.
int SpreadOf(const uint8_t* px)
{
    return std::max({px[0], px[1], px[2]}) - std::min({px[0], px[1], px[2]});
}

struct Sampling {
    int threshold = 0;
    uint32_t step = 1;  // rows
    uint64_t sumLimit = 0;
    uint64_t hitLimit = kHitLimit;
};

Sampling SamplingOf(const NIDATA_INIMAGE& in, int32_t lThreshold)
{
    Sampling s;
    s.threshold = lThreshold;
    if (lThreshold < kMinThreshold || lThreshold > kMaxThreshold) {
        int32_t fallback = 0;
        GetIPDefaultSetting(nullptr, nullptr, LF_IPDEF_AUTOCOLOR_THRESHOLD, &fallback);
        s.threshold = fallback;
    }
    s.step = std::max<uint32_t>((uint32_t{in.YRes} + kRowsPerStep - 1) / kRowsPerStep, 1);
    const uint64_t samples = uint64_t{in.Line / s.step} * in.Pixel;
    s.sumLimit = samples / kSumShare;
    if (samples > kLargePage)
        s.hitLimit = samples / kLargeHitShare;
    return s;
}

// The sampled rows and columns and the two run rows.
class Detector {
public:
    Detector(const uint8_t* page, const NIDATA_INIMAGE& in, const Sampling& sampling,
             uint8_t* strong, uint8_t* weak, uint8_t* paint)
        : page_(page), in_(in), s_(sampling), strong_(strong), weak_(weak), paint_(paint)
    {}

    // Rows y = 2, 2 + step, ... below Line - 2; true as soon as the
    // evidence suffices.
    bool IsColourPage()
    {
        const uint64_t columns = LastColumn();
        for (uint64_t y = kFirstRow; y + 2 < in_.Line; y += s_.step) {
            for (uint64_t x = 1; x <= columns; ++x)
                Examine(y, x);
            if (sum_ >= s_.sumLimit || strongHits_ > s_.hitLimit)
                return true;
        }
        return false;
    }

    // Columns 1 ... last have both horizontal neighbours inside the page
    // and inside the row's stride; 0 when there are none.
    uint64_t LastColumn() const
    {
        const uint64_t inRow = in_.BytesPerLine / 3;
        const uint64_t pixels = std::min<uint64_t>(in_.Pixel, inRow);
        return pixels >= 3 ? pixels - 2 : 0;
    }

private:
    const uint8_t* At(uint64_t y, uint64_t x) const { return page_ + y * in_.BytesPerLine + 3 * x; }
    bool Coloured(uint64_t y, uint64_t x) const { return SpreadOf(At(y, x)) > s_.threshold; }
    bool NeighboursColoured(uint64_t y, uint64_t x) const
    {
        return Coloured(y + 1, x) && Coloured(y + 2, x) && Coloured(y - 1, x) &&
               Coloured(y - 2, x) && Coloured(y, x + 1) && Coloured(y, x - 1);
    }
    void Paint(uint64_t y, uint64_t x, const uint8_t colour[3]) const
    {
        if (paint_ != nullptr)
            std::memcpy(paint_ + y * in_.BytesPerLine + 3 * x, colour, 3);
    }

    void Examine(uint64_t y, uint64_t x)
    {
        const int spread = SpreadOf(At(y, x));
        if (spread <= s_.threshold) {
            strong_[x] = weak_[x] = 0;
            return;
        }
        const bool hit = NeighboursColoured(y, x);
        if (spread > kStrongFactor * s_.threshold) {
            strong_[x] =
                hit ? static_cast<uint8_t>(strong_[x - 1] + kStrongRun + strong_[x] / 2) : 0;
            if (hit) {
                sum_ += strong_[x];
                ++strongHits_;
                Paint(y, x, kStrongPaint);
            }
            return;
        }
        strong_[x] = 0;
        weak_[x] = hit ? static_cast<uint8_t>(weak_[x - 1] + kWeakRun + weak_[x] / 2) : 0;
        if (hit) {
            sum_ += weak_[x];
            Paint(y, x, kWeakPaint);
        }
    }

    const uint8_t* page_;
    const NIDATA_INIMAGE& in_;
    const Sampling& s_;
    uint8_t* strong_;
    uint8_t* weak_;
    uint8_t* paint_;
    uint64_t sum_ = 0;
    uint64_t strongHits_ = 0;
};

// A copy of the page to paint the hits into, while dumps are on; none
// otherwise or when it cannot be had (painting is only a picture).
uint8_t* PaintCopyOf(const void* pSrc, const NIDATA_INIMAGE& in)
{
    if ((nDebugLevel & LF_DEBUG_DUMPS) == 0)
        return nullptr;
    const uint64_t bytes = uint64_t{in.BytesPerLine} * in.Line;
    auto* copy = static_cast<uint8_t*>(LFAllocateSize(nullptr, bytes, 0));
    if (copy != nullptr)
        std::memcpy(copy, pSrc, bytes);
    return copy;
}

// The detection; false with nothing decided when the run rows cannot be
// allocated.
bool Detect(const void* pSrc, const NIDATA_INIMAGE& in, const Sampling& sampling, bool* colour)
{
    *colour = false;
    const auto* page = static_cast<const uint8_t*>(pSrc);
    Detector probe(page, in, sampling, nullptr, nullptr, nullptr);
    if (in.Line < 5 || probe.LastColumn() == 0)
        return true;  // nothing to examine

    auto* runs =
        static_cast<uint8_t*>(LFAllocateSize(nullptr, 2 * uint64_t{in.Pixel}, LF_ALLOC_ZEROFILL));
    if (runs == nullptr)
        return false;
    uint8_t* paint = PaintCopyOf(pSrc, in);
    Detector detector(page, in, sampling, runs, runs + in.Pixel, paint);
    *colour = detector.IsColourPage();
    if (paint != nullptr) {
        MDBG_IMG(paint, static_cast<int32_t>(in.BytesPerLine / 3), static_cast<int32_t>(in.Line),
                 LF_DUMP_COLOR, in.XRes, "AutoColor_hits.tif");
        FreeMemory(paint);
    }
    FreeMemory(runs);
    return true;
}

// A page without colour into pDes as OutImage.OutMode asks.
LF_MSG Convert(void* pSrc, void* pDes, NIDATA* pNi, LF_STATUS* pStatus)
{
    const NIDATA_INIMAGE& in = pNi->InImage;
    NIDATA_OUTIMAGE& out = pNi->OutImage;
    LF_MSG result;
    if ((out.OutMode & kOutModeGray) != 0) {
        LF_STATUS status = SS_SUCCESS;
        result = GrayQualityConvert(pSrc, pDes, pNi, &status);
        out.ImageWidth = in.Pixel;
        if (result != ERR_SUCCESS)
            *pStatus = status;
    } else {
        const NIDATA_BW& bw = out.BW;
        if (bw.Mode == kFixedMode) {
            result = Color2BW(pDes, pSrc, in.Line, static_cast<int32_t>(in.BytesPerLine),
                              bw.BytesPerLine, bw.BWThreshold, bw.BackgroundColor, bw.ColorFilter);
        } else {
            LF_STATUS engine = SS_SUCCESS;
            result = DoScanEye(pDes, pSrc, pNi, static_cast<int32_t>(in.Line), &engine);
        }
        if (result != ERR_SUCCESS)
            *pStatus = SS_CONVERTFAIL;
        out.ImageWidth = uint32_t{bw.BytesPerLine} * 8;
    }
    out.ImageHeight = in.Line;
    return result;
}

}  // namespace

LF_MSG AutoColor(void* pSrc, void* pDes, NIDATA* pNi, int32_t lThreshold, LF_STATUS* pStatus)
{
    const NIDATA_INIMAGE& in = pNi->InImage;
    const Sampling sampling = SamplingOf(in, lThreshold);
    MDBG(kLogLevel, "", "", "[%s:%d] %s In: threshold=%d, step=%d\n", kUnit, __LINE__, __func__,
         sampling.threshold, static_cast<int>(sampling.step));

    bool colour = false;
    LF_MSG result = ERR_SUCCESS;
    if (!Detect(pSrc, in, sampling, &colour)) {
        *pStatus = SS_LOWMEMORY;
        result = ERR_LOWMEMORY;
    } else if (colour) {
        *pStatus = SS_COLORPAGE;
        pNi->OutImage.ImageWidth = in.Pixel;
        pNi->OutImage.ImageHeight = in.Line;
    } else {
        *pStatus = SS_NOTCOLORPAGE;
        const uint16_t wanted = kOutModeGray | kOutModeBlackAndWhite;
        if (pDes != nullptr && (pNi->OutImage.OutMode & wanted) != 0)
            result = Convert(pSrc, pDes, pNi, pStatus);
    }
    MDBG(kLogLevel, "", "", "[%s:%d] %s Out, return=%d, pStatus=%d\n", kUnit, __LINE__, __func__,
         result, *pStatus);
    return result;
}
