// ARMain - the resolution choice and the page produced at it.
//
// The choice is by length, or by the analysis on the 50-dpi copy; the
// output is black and white (grey resampled, packed at 128), grey (a
// colour page through Color2Gray first) or colour. A grey page asked for
// colour is copied as it is and answered ERR_NOTSUPPORT at 300 dpi.
#include "blankpage/BlankPage.h"
#include "blankpage/resolution/BpAutoResolution.h"

#include "frame/Public.h"
#include "frame/Scaling.h"
#include "frame/debug.h"

#include <cstdint>
#include <cstring>

namespace {

constexpr uint16_t kAnalysisOn = 0x8000;  // OutImage.Option
constexpr uint16_t kBlackAndWhite = 1;
constexpr uint16_t kGrey = 2;
constexpr uint16_t kColour = 4;
constexpr int32_t kLowDpi = 200;
constexpr int32_t kHighDpi = 300;
constexpr int32_t kLowDpiBW = 400;
constexpr int32_t kHighDpiBW = 600;
constexpr double kLongPageMm = 157.0;
constexpr double kMmPerInch = 25.4;
constexpr uint8_t kPackLevel = 128;
constexpr uint8_t kPackBackground = 255;

int32_t bpArByLength(int32_t height, int32_t res)
{
    return height * kMmPerInch >= kLongPageMm * res ? kLowDpi : kHighDpi;
}

// An image of the caller's or a new one; the caller's pointer is set only
// once the whole output is written.
struct BpArOutput {
    void* block = nullptr;
    bool owned = false;
    ~BpArOutput()
    {
        if (owned)
            FreeMemory(block);
    }
    // The caller's block, or a new one of `size` bytes.
    bool Take(void* caller, uint64_t size)
    {
        if (caller != nullptr) {
            block = caller;
            return true;
        }
        block = LFAllocateSize(nullptr, size, LF_ALLOC_ZEROFILL);
        owned = block != nullptr;
        return owned;
    }
    // Scales into the caller's block, or into a new one LFScaling takes.
    int32_t Scale(void* caller, const void* pSrc, int32_t width, int32_t height, int32_t stride,
                  int32_t outWidth, int32_t outHeight, int32_t outStride, int32_t bits)
    {
        void* target = caller;
        const int32_t result = LFScaling(pSrc, width, height, stride, &target, outWidth, outHeight,
                                         outStride, bits, LF_SCALE_BILINEAR);
        // On failure LFScaling has released a block it took.
        if (result == 0) {
            block = target;
            owned = caller == nullptr;
        }
        return result;
    }
    void HandOver(void** ppDes)
    {
        *ppDes = block;
        owned = false;
    }
};

struct BpArBlock {
    void* p = nullptr;
    ~BpArBlock() { FreeMemory(p); }
};

// The grey page of a colour source, width x height, by Color2Gray.
int32_t bpArGreyOfColour(const void* pSrc, int32_t width, int32_t height, NIDATA* pNi,
                         BpArBlock& grey)
{
    grey.p = LFAllocateSize(nullptr, uint64_t(width) * uint64_t(height), LF_ALLOC_ZEROFILL);
    if (grey.p == nullptr)
        return ERR_LOWMEMORY;
    return Color2Gray(grey.p, pSrc, pNi);
}

int32_t bpArProduce(const void* pSrc, int32_t width, int32_t height, int32_t bits, int32_t outWidth,
                    int32_t outHeight, uint16_t outMode, void** ppDes, NIDATA* pNi)
{
    BpArOutput output;
    BpArBlock grey;
    const void* greySource = pSrc;
    if (bits == 24 && outMode != kColour) {
        const int32_t result = bpArGreyOfColour(pSrc, width, height, pNi, grey);
        if (result != 0)
            return result;
        greySource = grey.p;
    }
    if (outMode == kBlackAndWhite) {
        BpArBlock scaled;
        const int32_t result = LFScaling(greySource, width, height, width, &scaled.p, outWidth,
                                         outHeight, outWidth, 8, LF_SCALE_BILINEAR);
        if (result != 0)
            return result;
        const uint32_t rowBytes = (uint32_t(outWidth) + 7) / 8;
        if (!output.Take(*ppDes, uint64_t{rowBytes} * uint64_t(outHeight)))
            return ERR_LOWMEMORY;
        const int32_t packed = Gray2BW(output.block, scaled.p, uint32_t(outHeight), outWidth,
                                       rowBytes, kPackLevel, kPackBackground);
        if (packed != 0)
            return packed;
        pNi->OutImage.BW.BytesPerLine = static_cast<uint16_t>(rowBytes);
    } else if (outMode == kColour) {
        const int32_t result = output.Scale(*ppDes, pSrc, width, height, 3 * width, outWidth,
                                            outHeight, 3 * outWidth, 24);
        if (result != 0)
            return result;
    } else {
        const int32_t result = output.Scale(*ppDes, greySource, width, height, width, outWidth,
                                            outHeight, outWidth, 8);
        if (result != 0)
            return result;
    }
    output.HandOver(ppDes);
    return 0;
}

}  // namespace

int32_t ARMain(const void* pSrc, int32_t width, int32_t height, int32_t res, int32_t bits,
               int32_t /*pageNumber*/, void** ppDes, int32_t* pOutWidth, int32_t* pOutHeight,
               uint16_t outMode, NIDATA* pNi, int32_t* pDpi)
{
    int32_t start = 0;
    MGetTickCount(&start);
    const bool analysis = (pNi->OutImage.Option & kAnalysisOn) != 0;
    if (analysis && bits != 8 && bits != 24) {
        MDBG(LF_LV_INTERFACE, kBpArLogName, nullptr,
             "\n<=Out %s <ARMain>(Input mode is not support!)\n[%s:%d]  \n", kBpArUnit, kBpArUnit,
             __LINE__);
        return ERR_NOTSUPPORT;
    }
    if ((bits != 8 && bits != 24) ||
        (outMode != kBlackAndWhite && outMode != kGrey && outMode != kColour))
        return ERR_NOTSUPPORT;
    if (width <= 0 || height <= 0 || res <= 0)
        return SS_ILLEGALDATA;

    int32_t dpi = bpArByLength(height, res);
    int32_t lower = -1;
    if (analysis) {
        lower = bpArAnalyse(static_cast<const uint8_t*>(pSrc), width, height, res, bits);
        if (lower < -1)
            return lower;
        if (lower >= 0) {
            const bool bw = outMode == kBlackAndWhite;
            dpi = lower == 1 ? (bw ? kLowDpiBW : kLowDpi) : (bw ? kHighDpiBW : kHighDpi);
        }
    }
    int32_t analysed = 0;
    MGetTickCount(&analysed);

    const int64_t outWidth = int64_t{dpi} * width / res;
    const int64_t outHeight = int64_t{height} * dpi / res;
    int32_t result = 0;
    if (bits == 8 && outMode == kColour) {
        // No resampling: the page as it is, at the scan's resolution.
        *pOutWidth = width;
        *pOutHeight = height;
        *pDpi = kHighDpi;
        const uint64_t size = uint64_t(width) * uint64_t(height);
        void* block = *ppDes != nullptr ? *ppDes : LFAllocateSize(nullptr, size, LF_ALLOC_ZEROFILL);
        if (block == nullptr)
            return ERR_LOWMEMORY;
        std::memcpy(block, pSrc, size);
        *ppDes = block;
        result = ERR_NOTSUPPORT;
    } else {
        if (outWidth > INT32_MAX || outHeight > INT32_MAX)
            return ERR_LOWMEMORY;
        *pOutWidth = static_cast<int32_t>(outWidth);
        *pOutHeight = static_cast<int32_t>(outHeight);
        *pDpi = dpi;
        result =
            bpArProduce(pSrc, width, height, bits, *pOutWidth, *pOutHeight, outMode, ppDes, pNi);
        if (result != 0)
            return result;
    }

    if (analysis) {
        int32_t produced = 0;
        MGetTickCount(&produced);
        MDBG_IMG(*ppDes, *pOutWidth, *pOutHeight, outMode, *pDpi, "AR_OutImage.tif");
        MDBG(LF_LV_TIME, kBpArLogName, nullptr,
             outMode == kBlackAndWhite ? "\n %d\t%ld\t%ld\t" : "\n %d\t%ld\t%ld",
             lower == 1 ? 1 : 0, static_cast<long>(analysed - start),
             static_cast<long>(produced - analysed));
    }
    return result;
}
