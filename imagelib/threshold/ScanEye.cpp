// ScanEye - the binarisation engine: a gray or colour page to one bit per
// pixel with a threshold that follows the page locally.
//
//   DoScanEye        the engine
//   GetMean          page mean and light-page flag
//   thrMarkCliffs    cliff marks on the reduced image
//
// Stages: the page mean; the band's block reduction (block size by
// horizontal resolution: 2 below 250 dpi, 3 below 500, 4 below 900, else 8)
// into a full-resolution gray image and a reduced image with a level; cliff
// marks where the reduced image steps by at least the edge threshold B, and
// from their strong share the noise mode; the band's result stage blackens
// pixels into a result image, which Gray2BW packs at 127. Only the page
// mean and the reduction read the caller's page, stepping by its
// BytesPerLine; every working image is packed.
//
// Cliff marks: a sample darker than its left (upper) neighbours by at least
// 2B is marked strong, by B weak when both neighbours are below paper
// level; a brighter sample marks its darker neighbours the same way. The
// high nibble carries horizontal marks, the low nibble vertical ones.
#include "threshold/Threshold.h"
#include "threshold/BlockReduction.h"
#include "threshold/Histogram.h"
#include "threshold/Marks.h"

#include "frame/PublicDefaults.h"
#include "frame/debug.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr char kUnit[] = "lThreshold";
constexpr int kReductionPercent = 100;  // level budget: 1 % of the pixels
constexpr int kMaxPageLevel = 128;
constexpr uint8_t kPackThreshold = 127;
constexpr uint8_t kWhite = 255;
constexpr int kDarkLevels = 96;  // 0..95 count against a light page

struct Band {
    uint16_t fromXRes;
    int block;
    LF_REDUCE_FUNC* reduce;  // null: ConvertNdpiGamma with `block`
    LF_RESULT_FUNC* result;  // null: ProcessNdpiResult with `block`
};

// From the highest resolution down; 100 dpi takes the 200-dpi band.
constexpr Band kBands[] = {
    {900, 8, nullptr, nullptr},
    {500, 4, Convert600dpiGamma, Process600dpiResult},
    {250, 3, Convert300dpiGamma, Process300dpiResult},
    {0, 2, Convert200dpiGamma, Process200dpiResult},
};

const Band& BandOf(uint16_t xRes)
{
    for (const Band& band : kBands)
        if (xRes >= band.fromXRes)
            return band;
    return kBands[3];
}

// The working images, taken as one block (one allocation, one release,
// and a block the heap can hand back unchanged for the next page) and
// released on every path: the full-resolution gray image (unless the
// source serves), the result image, the reduced image and the cliff marks.
class WorkImages {
public:
    ~WorkImages()
    {
        if (block_ != nullptr)
            FreeMemory(block_);
    }
    bool Allocate(uint64_t pageBytes, uint64_t reducedBytes, bool withGray)
    {
        const uint64_t grayBytes = withGray ? pageBytes : 0;
        const uint64_t total = grayBytes + pageBytes + 2 * reducedBytes;
        if (total >= UINT32_MAX)
            return false;
        // At least one byte, so an empty page is not taken for a failure.
        block_ = static_cast<uint8_t*>(
            AllocateMemory(nullptr, static_cast<uint32_t>(total == 0 ? 1 : total), 0));
        if (block_ == nullptr)
            return false;
        // The reduction writes every pixel of the gray image; the rest
        // starts white (result) and zero (reduced image with its spare row,
        // marks).
        gray = withGray ? block_ : nullptr;
        result = block_ + grayBytes;
        reduced = result + pageBytes;
        marks = reduced + reducedBytes;
        std::memset(result, kWhite, pageBytes);
        std::memset(reduced, 0, 2 * reducedBytes);
        return true;
    }

    uint8_t* gray = nullptr;
    uint8_t* result = nullptr;
    uint8_t* reduced = nullptr;
    uint8_t* marks = nullptr;

private:
    uint8_t* block_ = nullptr;
};

// One edge test of the sample at `at` against the two before it, `step`
// apart (1: left, W: above); `shift` 0 writes horizontal marks, 4 vertical.
inline void TestEdge(const uint8_t* R, uint8_t* M, size_t at, size_t step, int B, int half,
                     int twoB, int shift)
{
    const int c = R[at];
    const int a1 = R[at - step];
    const int a2 = R[at - 2 * step];
    const int d1 = a1 - c;
    if (d1 < half && d1 > -half)
        return;  // every rule needs a step of at least B/2 to the next sample
    const int d2 = a2 - c;
    auto mark = [&](size_t where, uint8_t value) {
        M[where] |= static_cast<uint8_t>(value >> shift);
    };

    if (d1 >= B || (d1 >= half && d2 >= B)) {  // darker centre: mark it
        if (d1 >= twoB)
            mark(at, kMarkStrongStep);
        else if (d2 >= twoB && d1 >= B)
            mark(at, kMarkStrongRamp);
        else if (a1 < kPaperLevel && a2 < kPaperLevel)
            mark(at, d1 >= B ? kMarkWeakStep : kMarkWeakRamp);
        return;
    }
    if (d1 <= -B || (d2 <= -B && d1 <= -half)) {  // brighter centre: mark the dark side
        if (d1 <= -twoB)
            mark(at - step, kMarkStrongStep);
        else if (d2 <= -twoB && d1 <= -B)
            mark(at - 2 * step, kMarkStrongRamp);
        if (c < kPaperLevel) {
            if (d1 <= -B)
                mark(at - step, kMarkWeakStep);
            else
                mark(at - 2 * step, kMarkWeakRamp);
        }
    }
}

// Mean and light-page flag of the first `count` bytes of a page read row
// after row: rowBytes from each row, rows `stride` apart. Totals in 64
// bits (a 600 dpi page overflows 32 bits), summed in chunks small enough
// for 32-bit partial sums.
void MeanOfRows(const uint8_t* s, uint64_t count, uint64_t rowBytes, uint64_t stride,
                uint8_t* pbMean, uint8_t* pbLightPage)
{
    constexpr uint64_t kChunk = 1u << 16;
    uint64_t sum = 0, dark = 0;
    for (uint64_t done = 0, row = 0; done < count; ++row) {
        const uint8_t* bytes = s + row * stride;
        const uint64_t take = std::min(rowBytes, count - done);
        for (uint64_t from = 0; from < take; from += kChunk) {
            const uint64_t to = std::min(take, from + kChunk);
            uint32_t partSum = 0, partDark = 0;
            for (uint64_t i = from; i < to; ++i) {
                partSum += bytes[i];
                partDark += bytes[i] < kDarkLevels ? 1u : 0u;
            }
            sum += partSum;
            dark += partDark;
        }
        done += take;
    }
    *pbMean = static_cast<uint8_t>(count != 0 ? sum / count : 0);
    *pbLightPage = dark <= count / 100 ? 1 : 0;
}

}  // namespace

void thrMarkCliffs(const uint8_t* reduced, uint8_t* marks, size_t W, size_t H, int B)
{
    if (H <= 2)
        return;
    const int half = B >> 1;
    const int twoB = 2 * B;
    // Column 1's second left neighbour is the last sample of the row above.
    for (size_t r = 2; r < H; ++r)
        for (size_t i = 1; i < W; ++i) {
            const size_t at = r * W + i;
            TestEdge(reduced, marks, at, 1, B, half, twoB, 0);
            TestEdge(reduced, marks, at, W, B, half, twoB, 4);
        }
}

int thrPageLevel(uint8_t mean, uint8_t level)
{
    const int q = level < mean ? (mean + level) >> 1 : mean;
    return q > kMaxPageLevel ? kMaxPageLevel : q;
}

void GetMean(const void* pSrc, uint32_t ulWidth, uint32_t ulHeight, uint32_t, uint8_t* pbMean,
             uint8_t* pbLightPage)
{
    const uint64_t count = uint64_t{ulWidth} * ulHeight;
    MeanOfRows(static_cast<const uint8_t*>(pSrc), count, count, count, pbMean, pbLightPage);
}

LF_MSG DoScanEye(void* pDst, const void* pSrc, NIDATA* pNi, int32_t, LF_STATUS* pStatus)
{
    NIDATA_INIMAGE& in = pNi->InImage;
    NIDATA_BW& bw = pNi->OutImage.BW;
    MDBG(1, "", "",
         "[%s:%d] %s In: ScanMode=%d, BitsPerPixel=%d, BytesPerLine=%d, ImageWidth=%d, "
         "ImageHeight=%d\n",
         kUnit, __LINE__, "DoScanEye", in.ScanMode, in.BitsPerPixel,
         static_cast<int>(in.BytesPerLine), static_cast<int>(in.Pixel), static_cast<int>(in.Line));
    MDBG_IMG(pSrc, static_cast<int32_t>(in.Pixel), static_cast<int32_t>(in.Line), in.ScanMode,
             in.XRes, "dynamic_in.tif");

    if (bw.DyThreshold == 0) {
        int32_t fallback = 0;
        GetIPDefaultSetting(nullptr, nullptr, LF_IPDEF_BW_DYTHRESHOLD, &fallback);
        bw.DyThreshold = static_cast<uint8_t>(fallback);
    }
    if (bw.BytesPerLine == 0)
        bw.BytesPerLine = static_cast<uint16_t>(in.Pixel >> 3);
    const int B = bw.DyThreshold;

    const uint32_t pixels = in.Pixel;
    const uint32_t lines = in.Line;
    const uint64_t pageBytes = uint64_t{pixels} * lines;

    // The source's rows lie `stride` apart; the mean reads the bytes a
    // packed page holds first, as GetMean does on one.
    const uint64_t rowBytes = thrSourceRowBytes(pNi);
    const uint64_t stride = thrSourceStride(pNi);
    uint8_t mean = 0, lightPage = 0;
    if (stride == rowBytes)
        GetMean(pSrc, pixels, lines, in.BytesPerLine, &mean, &lightPage);
    else
        MeanOfRows(static_cast<const uint8_t*>(pSrc), pageBytes, rowBytes, stride, &mean,
                   &lightPage);
    if (lightPage != 0)
        GetIPDefaultSetting(nullptr, nullptr, LF_IPDEF_BW_STATFLAG, &lightPage);
    uint8_t level = mean;
    // A bright packed gray page is its own full-resolution gray image: the
    // reduction would copy it unchanged, and nothing writes the destination
    // before the gray image has been read for the last time.
    const bool keepsSource = thrKeepsGrayPage(pNi, level, lightPage) && stride == rowBytes;

    const Band& band = BandOf(in.XRes);
    const uint32_t W = pixels / band.block;
    const uint32_t H = lines / band.block;
    const uint64_t reducedBytes = uint64_t{W} * (H + 1);
    WorkImages work;
    if (!work.Allocate(pageBytes, reducedBytes, !keepsSource)) {
        *pStatus = SS_LOWMEMORY;
        return ERR_LOWMEMORY;
    }

    const auto* src = static_cast<const uint8_t*>(pSrc);
    const uint8_t* gray = keepsSource ? src : work.gray;
    if (keepsSource)
        thrReduceGrayPage(src, work.reduced, pNi, &level, band.block);
    else if (band.reduce != nullptr)
        band.reduce(work.gray, pSrc, work.reduced, pNi, &level, kReductionPercent, lightPage);
    else
        ConvertNdpiGamma(work.gray, pSrc, work.reduced, pNi, &level, kReductionPercent, band.block,
                         lightPage);

    const int pageLevel = thrPageLevel(mean, level);

    thrMarkCliffs(work.reduced, work.marks, W, H, B);
    const int noise = thrNoiseModeOfMarks(work.marks, W, H);

    const int cliffThreshold = B + (B >> 1);
    const auto w = static_cast<int32_t>(W);
    const auto h = static_cast<int32_t>(H);
    if (band.result != nullptr)
        band.result(work.reduced, work.marks, work.result, gray, w, h, pNi, pageLevel, noise,
                    cliffThreshold);
    else
        ProcessNdpiResult(work.reduced, work.marks, work.result, gray, w, h, pNi, pageLevel, noise,
                          cliffThreshold, band.block);

    pNi->OutImage.ImageHeight = lines;
    if (Gray2BW(pDst, work.result, lines, static_cast<int32_t>(pixels), bw.BytesPerLine,
                kPackThreshold, bw.BackgroundColor) != 0)
        *pStatus = SS_CONVERTFAIL;
    pNi->OutImage.ImageWidth = uint32_t{bw.BytesPerLine} * 8;
    return ERR_SUCCESS;
}
