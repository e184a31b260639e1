// ARMain's analysis: the 50-dpi grey copy G, its histogram and threshold,
// the two-level page B (inverted for a dark page), the opening of its
// black, D = the black that the opening removed, and the 8 x 8 grid.
#include "blankpage/resolution/BpAutoResolution.h"

#include "frame/BinaryImage.h"
#include "frame/HistogramPeaks.h"
#include "frame/Public.h"
#include "frame/Scaling.h"
#include "frame/ZTconversions.h"
#include "frame/debug.h"

#include "lumenforge.h"

#include <algorithm>
#include <cstdint>

namespace {

constexpr int32_t kReducedDpi = 50;
constexpr int32_t kGrid = 8;
constexpr int32_t kInkLimit = 128;
constexpr int32_t kUpwardBelow = 60;  // an ink level below this walks upward
constexpr int32_t kInkSpan = 80;      // T further above the ink level is 128
constexpr int32_t kPaperSpan = 81;    // T this far below the paper level is 128
constexpr int32_t kHighestT = 160;
constexpr int32_t kLowT = 50;
constexpr double kWalkFloor = 0.0033;  // J = N x this
constexpr double kDarkShare = 0.85;    // S above this share inverts B
constexpr uint8_t kBlack = 0;
constexpr uint8_t kWhite = 255;
constexpr int32_t kFailed = -2;

// Blocks the analysis takes, released on every exit.
struct BpArImages {
    void* reduced = nullptr;  // the 24-bit reduction of a colour page
    uint8_t* G = nullptr;
    uint8_t* B = nullptr;
    uint8_t* opened = nullptr;
    uint8_t* D = nullptr;
    ~BpArImages()
    {
        FreeMemory(reduced);
        FreeMemory(G);
        FreeMemory(B);
        FreeMemory(opened);
        FreeMemory(D);
    }
};

void bpArLowMemory(int line)
{
    MDBG(LF_LV_INTERFACE, kBpArLogName, nullptr, "\n<=Out %s <ARMain>(Low memory!)\n[%s:%d]  \n",
         kBpArUnit, kBpArUnit, line);
}

// G from the page: a grey page reduced straight, a colour page reduced in
// colour and turned grey with weights 3, 6, 1 (rounded).
int32_t bpArReduce(const uint8_t* pSrc, int32_t width, int32_t height, int32_t bits, int32_t n,
                   int32_t m, BpArImages& images)
{
    if (bits == 8) {
        void* g = nullptr;
        if (LFScaling(pSrc, width, height, width, &g, n, m, n, 8, LF_SCALE_BILINEAR) != 0)
            return kFailed;
        images.G = static_cast<uint8_t*>(g);
        return 0;
    }
    if (LFScaling(pSrc, width, height, 3 * width, &images.reduced, n, m, 3 * n, 24,
                  LF_SCALE_BILINEAR) != 0)
        return kFailed;
    uint8_t* g = nullptr;
    if (ZTColorToGray(static_cast<const uint8_t*>(images.reduced), &g, nullptr, ZT_OUTPUT_ALLOCATE,
                      n, m, 3, 6, 1, ZT_KEY_UNTRACKED) != ZT_OK)
        return kFailed;
    images.G = g;
    return 0;
}

uint8_t* bpArImage(uint64_t size)
{
    return static_cast<uint8_t*>(LFAllocateSize(nullptr, size, LF_ALLOC_ZEROFILL));
}

}  // namespace

BpArThreshold bpArThreshold(const int32_t* H, const BpArLevels& levels)
{
    const int32_t J = static_cast<int32_t>(levels.total * kWalkFloor);
    const bool inkWalk = levels.paperCount < levels.inkCount;
    const int32_t start = inkWalk ? levels.inkLevel : levels.paperLevel;
    const int32_t step = inkWalk && levels.inkLevel < kUpwardBelow ? 1 : -1;
    int32_t reference = H[start];
    int32_t T = 0;
    for (int32_t level = start + step; level >= 0 && level <= kHistogramMaxLevel; level += step) {
        if (H[level] < reference) {
            T = level;
            reference = H[level];
        } else if (H[level] < J) {
            break;
        }
    }
    if (inkWalk ? T > levels.inkLevel + kInkSpan : T <= levels.paperLevel - kPaperSpan)
        T = kInkLimit;
    if (T > kHighestT)
        T = kInkLimit;
    BpArThreshold result;
    for (int32_t level = 0; level <= T; ++level)
        result.S += H[level];
    if (T < kLowT && result.S < 0.5 * levels.total)
        T = kInkLimit;
    result.T = T;
    return result;
}

BpArVerdict bpArJudgeGrid(const uint8_t* G, uint8_t* D, int32_t n, int32_t m)
{
    const int32_t cw = (n >> 3) + 1;
    const int32_t rh = (m >> 3) + 1;
    BpArVerdict verdict;
    for (int32_t k = 0; k < kGrid; ++k) {
        for (int32_t j = 0; j < kGrid; ++j) {
            // The block, its last row and column reaching the page's edge,
            // clipped to the page.
            const int32_t x0 = j * cw;
            const int32_t y0 = k * rh;
            const int32_t x1 = j == kGrid - 1 ? n : std::min(n, x0 + cw);
            const int32_t y1 = k == kGrid - 1 ? m : std::min(m, y0 + rh);
            if (x0 >= x1 || y0 >= y1) {
                ++verdict.emptyBlocks;
                continue;
            }
            int32_t dense = 0;
            int32_t hadBlack = 0;
            ARStatisticalBinaryImage(D, n, m, x0, y0, x1, y1, &dense, &hadBlack);
            if (dense == 0) {
                verdict.emptyBlocks += hadBlack == 0;
                continue;
            }
            ++verdict.textBlocks;
            // The histogram reaches one row and column further (both ends
            // included), within the page.
            int32_t H[kHistogramLevels] = {};
            int32_t total = 0, dark = 0, darkCount = 0, bright = 0, brightCount = 0;
            LFGetGrayLevelHistorgram(G, n, m, x0, y0, std::min(x0 + cw, n - 1),
                                     std::min(y0 + rh, m - 1), H, &total, &dark, &darkCount,
                                     &bright, &brightCount);
            HistogramGaussianSmooth(H);
            HistogramGaussianSmooth(H);
            int32_t documentOnly = 0;
            CheckHistorgramIsDocOnly(H, total, &documentOnly);
            verdict.documentBlocks += documentOnly == 1;
        }
    }
    verdict.lower = verdict.emptyBlocks < kGrid * kGrid && verdict.documentBlocks == 0;
    return verdict;
}

int32_t bpArAnalyse(const uint8_t* pSrc, int32_t width, int32_t height, int32_t res, int32_t bits)
{
    const int32_t n = static_cast<int32_t>(int64_t{width} * kReducedDpi / res);
    const int32_t m = static_cast<int32_t>(int64_t{height} * kReducedDpi / res);
    if (n <= 0 || m <= 0)
        return -1;
    BpArImages images;
    if (bpArReduce(pSrc, width, height, bits, n, m, images) != 0)
        return kFailed;
    const uint64_t size = uint64_t(n) * uint64_t(m);

    BpArLevels levels;
    int32_t H[kHistogramLevels] = {};
    LFGetGrayLevelHistorgram(images.G, n, m, 0, 0, n - 1, m - 1, H, &levels.total, &levels.inkLevel,
                             &levels.inkCount, &levels.paperLevel, &levels.paperCount);
    const BpArThreshold threshold = bpArThreshold(H, levels);

    images.B = bpArImage(size);
    if (images.B == nullptr) {
        bpArLowMemory(__LINE__);
        return ERR_LOWMEMORY;
    }
    double ratio = 0;
    const bool dark = static_cast<double>(threshold.S) > kDarkShare * levels.total;
    LFBinaryImage(images.G, n, m, images.B, 0, 0, threshold.T, dark ? 1 : 0, &ratio);

    // Opening of the black: erosion into D's block, dilation into the
    // opened image; then D marks the black the opening took away.
    images.D = bpArImage(size);
    images.opened = images.D == nullptr ? nullptr : bpArImage(size);
    if (images.opened == nullptr) {
        bpArLowMemory(__LINE__);
        return ERR_LOWMEMORY;
    }
    LFErosionBinaryImage(images.B, n, m, images.D, n, m, kWhite);
    LFDilationBinaryImage(images.D, n, m, images.opened, n, m, kWhite);
    for (uint64_t i = 0; i < size; ++i)
        images.D[i] = images.B[i] == kBlack && images.opened[i] == kWhite ? kBlack : kWhite;
    MDBG_IMG(images.D, n, m, LF_DUMP_GRAY, kReducedDpi, "AR_SubtractImage.tif");

    return bpArJudgeGrid(images.G, images.D, n, m).lower ? 1 : 0;
}
