// The toolbox's histogram helpers and photo tests.
#include "blankpage/analysis/BpArAnalysis.h"

#include "frame/ZTcontour.h"
#include "frame/ZTconversions.h"
#include "frame/ZTfilters.h"
#include "frame/ZTresources.h"

#include "lumenforge.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>

namespace {

constexpr int32_t kSampleStep = 8;  // the sampled histogram: levels 0, 8, ..., 248
constexpr int32_t kBins = 32;       // block histograms: bins of 8 levels

// A width or height of 0 or less gives 0 pixels, so the loops over n do nothing. The product is
// taken in 64 bits.
uint64_t PixelCount(int32_t width, int32_t height)
{
    return width > 0 && height > 0 ? uint64_t(width) * uint64_t(height) : 0;
}

// Inclusive on both ends and summed in 64 bits; from above to gives 0.
int64_t SumOf(const int32_t* histogram, int32_t from, int32_t to)
{
    int64_t sum = 0;
    for (int32_t i = from; i <= to; ++i)
        sum += histogram[i];
    return sum;
}

// A total of 0 becomes the sum of the bins.
int64_t TotalOf(int32_t* total, const int32_t* histogram, int32_t count)
{
    // The computed sum is written back through total, so the caller sees it as well.
    if (*total == 0)
        *total = int32_t(SumOf(histogram, 0, count - 1));
    return *total;
}

// The 32-bin histogram of a 6 x 6 block; level 255 left out unless asked.
std::array<int32_t, kBins> BlockBins(const uint8_t* image, int32_t width, int32_t bx, int32_t by,
                                     bool count255)
{
    std::array<int32_t, kBins> bins{};
    for (int32_t y = 0; y < 6; ++y) {
        // Block (bx, by) covers columns 6 bx to 6 bx + 5 and rows 6 by to 6 by + 5. The row offset
        // is computed in 64 bits.
        const uint8_t* row = image + (uint64_t(by) * 6 + uint64_t(y)) * uint64_t(width) + bx * 6;
        for (int32_t x = 0; x < 6; ++x)
            if (count255 || row[x] != 255)
                ++bins[row[x] / 8];
    }
    return bins;
}

// The spread test of a block whose bins hold a few well-filled levels: the
// bins of more than 2 pixels are split between the end of the first run of
// non-empty bins (from a full one, counted upwards) and the start of the
// last such run (counted downwards); the block is a photograph when either
// part spreads over more than 4 bins or the parts lie close, and the whole
// spans more than 6 bins. A part without a full bin does not qualify.
bool SpreadLooksLikePhoto(const std::array<int32_t, kBins>& bins)
{
    // Example: bins 2 and 3 hold 3 pixels each, and bins 20 and 21 hold 4 each. Then lowEnd is 3,
    // highStart is 20 and middle is 11, so f 2, e 3, g 20, b 21. Neither part spreads over more
    // than 4 bins, and 20 is not within 4 of 3, so the result is false.
    int32_t lowEnd = -1, highStart = -1;
    for (int32_t i = 0; i < kBins; ++i)
        if (bins[i] > 2) {
            lowEnd = i;
            while (lowEnd + 1 < kBins && bins[lowEnd + 1] > 0)
                ++lowEnd;
            break;
        }
    for (int32_t i = kBins - 1; i >= 0; --i)
        if (bins[i] > 2) {
            highStart = i;
            while (highStart - 1 >= 0 && bins[highStart - 1] > 0)
                --highStart;
            break;
        }
    // No bin holds more than 2 pixels; highStart is then -1 too.
    if (lowEnd < 0)
        return false;
    const int32_t middle = (lowEnd + highStart) / 2;
    int32_t f = -1, e = -1, g = -1, b = -1;
    for (int32_t i = 0; i < kBins; ++i) {
        if (bins[i] <= 2)
            continue;
        if (i <= middle) {
            f = f < 0 ? i : f;
            e = i;
        } else {
            g = g < 0 ? i : g;
            b = i;
        }
    }
    // Both halves need at least one bin of more than 2 pixels, or there is nothing to compare.
    if (f < 0 || g < 0)
        return false;
    return (e > f + 4 || b > g + 4 || g <= e + 4) && b > f + 6;
}

// Returns 1 at the first 6 x 6 block that passes; j counts bins of 3 or 4 pixels and k bins of
// more than 4. For example, six bins of 3 and one of 5 give j 6 and k 1, which passes at once.
int32_t PhotoViaBlocks(const uint8_t* image, int32_t width, int32_t height, bool count255)
{
    // Below 6 in either direction there is no whole block; partial blocks at the right and bottom
    // are dropped by the integer division.
    if (image == nullptr || width < 6 || height < 6)
        return 0;
    for (int32_t by = 0; by < height / 6; ++by)
        for (int32_t bx = 0; bx < width / 6; ++bx) {
            const std::array<int32_t, kBins> bins = BlockBins(image, width, bx, by, count255);
            int32_t j = 0, k = 0;
            for (int32_t n : bins) {
                j += n == 3 || n == 4;
                k += n > 4;
            }
            if (k > 7 || (j > 5 && k >= 1))
                return 1;
            if ((k > 3 || (j > 2 && k > 1)) && SpreadLooksLikePhoto(bins))
                return 1;
        }
    return 0;
}

}  // namespace

int32_t ARGetTextGrayLevel()
{
    return 0;
}

// a is updated before b is inverted, so it uses the original b: a 100 and b 200 give a 155 and b
// 55. The return value is the width, not a status.
int32_t ARSubOneImageFromTheOther(uint8_t* a, uint8_t* b, int32_t width, int32_t height)
{
    const uint64_t n = PixelCount(width, height);
    for (uint64_t i = 0; i < n; ++i) {
        a[i] = uint8_t(std::min(255, a[i] + 255 - b[i]));
        b[i] = uint8_t(255 - b[i]);
    }
    return width;
}

void ARGetLostThreshold(int32_t* total, const int32_t* histogram, int32_t count, int32_t* first,
                        int32_t* last, int32_t percent)
{
    *first = *last = -1;
    if (count < 1)
        return;
    // Example: bins {5, 1, 3}, total 9, percent 50 give a target of 4. At j 0 the sum gains 3 (all
    // bins); at j 1 it gains 3 again, reaching 6, so j is 1 and first and last become 0 and 2.
    const int64_t target = (100 - int64_t(percent)) * TotalOf(total, histogram, count) / 100;
    const int32_t largest = *std::max_element(histogram, histogram + count);
    int32_t j = 0;
    int64_t sum = 0;
    for (;; ++j) {
        sum += std::count_if(histogram, histogram + count, [j](int32_t n) { return n >= j; });
        if (sum >= target || j >= largest)
            break;
    }
    for (int32_t i = 0; i < count; ++i)
        if (histogram[i] >= j) {
            *first = *first < 0 ? i : *first;
            *last = i;
        }
}

int32_t ARExpandThreshold(int32_t* total, const int32_t* histogram, int32_t count, int32_t start,
                          int32_t end, int32_t* first, int32_t* last, int32_t percent)
{
    if (count < 1) {
        *first = *last = -1;
        return kBpArOk;
    }
    const int64_t all = TotalOf(total, histogram, count);
    // start and end may come in either order and are clamped to the bins.
    int32_t low = std::clamp(std::min(start, end), 0, count - 1);
    int32_t high = std::clamp(std::max(start, end), 0, count - 1);
    int64_t e = SumOf(histogram, low, high);
    if (e * 100 > int64_t(percent) * all)
        return kBpArBadType;
    const int64_t target = (100 - int64_t(percent)) * all / 100;
    // Both ends move in one step, so e can pass the target by two bins; once the range spans every
    // bin the loop ends short of the target. Example: ten bins of 10, percent 30, range 4..5: e is
    // 20, the target 70; the range grows to 1..8 with e 80.
    while (e < target && (low > 0 || high < count - 1)) {
        if (low > 0)
            e += histogram[--low];
        if (high < count - 1)
            e += histogram[++high];
    }
    *first = low;
    *last = high;
    return kBpArOk;
}

// The histogram is added to, not cleared, and must hold 256 counts. With limit 10, a pixel of 100
// against 115 is counted and kept; against 105 it becomes 255.
int32_t ARGrayDiffAfterScaleDownUp(uint8_t* image, int32_t width, int32_t height,
                                   const uint8_t* other, int32_t limit, int32_t* histogram)
{
    const uint64_t n = PixelCount(width, height);
    for (uint64_t i = 0; i < n; ++i) {
        if (std::abs(image[i] - other[i]) > limit)
            ++histogram[image[i]];
        else
            image[i] = 255;
    }
    return 0;
}

void ARGetTheGrayLevelNearBgToBeRemoved(const int32_t* histogram, int32_t total, int32_t,
                                        int32_t* level1, int32_t* level2, int32_t, int32_t,
                                        int32_t* found)
{
    // Only the eight levels 0, 32, ..., 224 are tested. The pair is L and L + 32 whichever other
    // level passed the bar; level1 and level2 are left as they were when found is 0.
    const int32_t bar = total / 4 + 1;
    int32_t above = 0, L = -1;
    for (int32_t level = 0; level <= 224; level += 32)
        if (histogram[level] > bar) {
            ++above;
            L = L < 0 ? level : L;
        }
    if (above != 2) {
        *found = 0;
        return;
    }
    *found = 1;
    const bool lowerFirst = histogram[L] <= histogram[L + 32];
    *level1 = lowerFirst ? L : L + 32;
    *level2 = lowerFirst ? L + 32 : L;
}

int32_t ARTuneGrayLevel(uint8_t* image, int32_t length, int32_t mode, uint8_t from, uint8_t to)
{
    if (mode != 1)
        return kBpArBadArgument;
    // A negative length replaces nothing.
    std::replace(image, image + std::max(length, 0), from, to);
    return 0;
}

void ARAnalysisGrayLevelHistogramOfMostValuedLevel(const int32_t* histogram, int32_t total,
                                                   int32_t* count, int32_t* n)
{
    int32_t M = 0;
    for (int32_t level = 0; level < 256; level += kSampleStep)
        M = std::max(M, histogram[level]);
    const int32_t bar = std::max({M / 100, 10, total / 1000});
    for (int32_t level = 0; level < 256; level += kSampleStep) {
        *count += histogram[level] > bar;
        *n += histogram[level] > 0;
    }
}

void ARHistogram_GetTwoPeak(const int32_t* histogram, int32_t* flag, int32_t* peak1, int32_t* peak2)
{
    // The strict comparison keeps the lower level on a tie, starting from level 0.
    int32_t first = 0;
    for (int32_t level = 0; level < 256; level += kSampleStep)
        if (histogram[level] > histogram[first])
            first = level;
    int32_t second = -1;
    // Example: with first 128, levels 112 to 144 are excluded and 104 and 152 can be the
    // candidate.
    for (int32_t level = 0; level < 256; level += kSampleStep)
        if ((level < first - 16 || level >= first + 24) &&
            (second < 0 || histogram[level] > histogram[second]))
            second = level;
    *flag = 0;
    if (histogram[first] == 0)
        return;
    *flag = 1;
    *peak1 = first;
    // Example: a peak count of 1000 against 60 gives flag 2 (1000 < 1200); against 40 it gives
    // flag 1. peak1 and peak2 are written only when the flag reaches them.
    if (second >= 0 && int64_t(histogram[first]) < 20 * int64_t(histogram[second])) {
        *flag = 2;
        *peak2 = second;
    }
}

int32_t ARHistogram_AreLessThanThreeGroup(const int32_t* histogram)
{
    int32_t groups = 0, start = 0, lastOccupied = 0, gap = 0;
    bool open = false, narrow = true;
    // A single level of 2 or fewer inside a group does not end it; gap restarts at each occupied
    // level. A fourth group returns 0 at once.
    for (int32_t level = 0; level < 256; level += kSampleStep) {
        if (histogram[level] > 2) {
            if (!open) {
                if (++groups == 4)
                    return 0;
                open = true;
                start = level;
            }
            lastOccupied = level;
            gap = 0;
        } else if (open && ++gap == 2) {
            open = false;
            narrow = narrow && lastOccupied - start <= 40;
        }
    }
    // A group still open at level 248 is checked here.
    if (open)
        narrow = narrow && lastOccupied - start <= 40;
    return narrow ? 1 : 0;
}

int32_t ARIsThereAPhotoViaHistogramExclude255(const uint8_t* image, int32_t width, int32_t height)
{
    return PhotoViaBlocks(image, width, height, false);
}

int32_t ARIsThereAPhotoViaHistogram(const uint8_t* image, int32_t width, int32_t height)
{
    return PhotoViaBlocks(image, width, height, true);
}

int32_t ARRemoveUniformAreaAndRecordRemovedHistogram(uint8_t* image, int32_t width, int32_t height,
                                                     int32_t* histogram, int32_t count)
{
    if (count < 256)
        return kBpArBadArgument;
    // The histogram is indexed by level, hence the 256 floor. Example: a block ranging 200..230 is
    // painted, 200..233 is kept. Pixels already at 255 in a painted block are counted too.
    std::fill(histogram, histogram + count, 0);
    for (int32_t by = 0; by + 8 <= height; by += 8)
        for (int32_t bx = 0; bx + 8 <= width; bx += 8) {
            uint8_t* corner = image + uint64_t(by) * uint64_t(width) + uint64_t(bx);
            uint8_t lo = 255, hi = 0;
            for (int32_t y = 0; y < 8; ++y)
                for (int32_t x = 0; x < 8; ++x) {
                    lo = std::min(lo, corner[uint64_t(y) * uint64_t(width) + x]);
                    hi = std::max(hi, corner[uint64_t(y) * uint64_t(width) + x]);
                }
            if (hi - lo > 32)
                continue;
            for (int32_t y = 0; y < 8; ++y)
                for (int32_t x = 0; x < 8; ++x) {
                    uint8_t& p = corner[uint64_t(y) * uint64_t(width) + x];
                    ++histogram[p];
                    p = 255;
                }
        }
    return 0;
}

int32_t ARAnalysisDilationImg(const uint8_t* image, int32_t width, int32_t height, int32_t* verdict)
{
    // Resources allocated under this key are handed to ZTReleaseResourcesWhenExitFunction on each
    // exit. A ZT_NO_MEMORY failure maps to kBpArNoMemory and any other failure to
    // kBpArBadArgument, with the verdict left at 0.
    const void* key = reinterpret_cast<const void*>(&ARAnalysisDilationImg);
    *verdict = 0;
    uint8_t* bits = nullptr;
    int bytesPerLine = 0;
    const int converted = ZTGrayToBW(&bits, &bytesPerLine, image, width, height, 0, 254, key);
    if (converted != ZT_OK)
        return ZTReleaseResourcesWhenExitFunction(
            converted == ZT_NO_MEMORY ? kBpArNoMemory : kBpArBadArgument, key);
    ZTObject* objects = nullptr;
    int32_t objectCount = 0, largest = 0;
    const int found = ZTCreateObject(bits, bytesPerLine, height, &objects, &objectCount, &largest,
                                     nullptr, nullptr, nullptr);
    if (found != ZT_OK)
        return ZTReleaseResourcesWhenExitFunction(
            found == ZT_NO_MEMORY ? kBpArNoMemory : kBpArBadArgument, key);
    // Stops at the first object that gives verdict 1. With two or more objects, boxes 4 pixels
    // wide or high or less are skipped; a lone object is always tested and ends the loop. The box
    // may also hold pixels of other objects.
    for (int32_t i = 0; i < objectCount && *verdict == 0; ++i) {
        const ZTObject& o = objects[i];
        if (objectCount >= 2 && (o.lMaxX - o.lMinX + 1 <= 4 || o.lMaxY - o.lMinY + 1 <= 4))
            continue;
        int32_t histogram[256] = {};
        for (int32_t y = o.lMinY; y <= o.lMaxY; ++y)
            for (int32_t x = o.lMinX; x <= o.lMaxX; ++x) {
                const uint8_t v = image[uint64_t(y) * uint64_t(width) + uint64_t(x)];
                if (v != 255)
                    ++histogram[v];
            }
        if (ARHistogram_AreLessThanThreeGroup(histogram) == 0)
            *verdict = 1;
        if (objectCount < 2)
            break;
    }
    ZTFreeObject(objects, objectCount);
    return ZTReleaseResourcesWhenExitFunction(kBpArOk, key);
}

int32_t ARIsThereAPhotoViaSpreadBgAndHistogram(const uint8_t* image, int32_t width, int32_t height,
                                               const int32_t* histogram)
{
    const void* key = reinterpret_cast<const void*>(&ARIsThereAPhotoViaSpreadBgAndHistogram);
    // The copy is what is dilated and tested; the image itself is only read.
    const uint64_t pixels = PixelCount(width, height);
    uint8_t* copy = ZTAllocateOutput(pixels, key);
    if (copy == nullptr)
        return kBpArNoMemory;
    if (pixels != 0)
        std::memcpy(copy, image, pixels);
    // The two largest sampled counts; on a tie the lower level leads, but
    // level 8 leads over level 0.
    static constexpr int32_t kOrder[] = {8,   0,   16,  24,  32,  40,  48,  56,  64,  72,  80,
                                         88,  96,  104, 112, 120, 128, 136, 144, 152, 160, 168,
                                         176, 184, 192, 200, 208, 216, 224, 232, 240, 248};
    int32_t L1 = -1, L2 = -1;
    // Example: counts of 500 at both 0 and 8 make L1 8, because 8 comes first in kOrder and 0 does
    // not exceed it.
    for (int32_t level : kOrder)
        if (L1 < 0 || histogram[level] > histogram[L1])
            L1 = level;
    for (int32_t level : kOrder)
        if (level != L1 && (L2 < 0 || histogram[level] > histogram[L2]))
            L2 = level;
    const int64_t c1 = histogram[L1], c2 = histogram[L2];
    // There is no dilation when either main level is 248, the top sampled level.
    if (L1 != 248 && L2 != 248) {
        static constexpr int kOnes[9] = {1, 1, 1, 1, 1, 1, 1, 1, 1};
        int dilated = ZT_OK;
        // L2 is dilated when it covers more than 30 percent of the pixels; for example, 10000
        // pixels need a count of at least 3001. L1 is dilated when it covers more than half, and
        // only if the first dilation did not fail.
        if (10 * c2 > 3 * int64_t(pixels))
            dilated = ZTDilationGray(image, &copy, width, height, uint8_t(L2), uint8_t(L2),
                                     uint8_t(L2), kOnes, 3, key);
        if (dilated == ZT_OK && int64_t(pixels) < 2 * c1)
            dilated = ZTDilationGray(image, &copy, width, height, uint8_t(L1), uint8_t(L1), 255,
                                     kOnes, 3, key);
        if (dilated != ZT_OK)
            return ZTReleaseResourcesWhenExitFunction(kBpArNoMemory, key);
    }
    // The histogram is taken of the dilated copy, not of the caller's image.
    int32_t copyHistogram[256] = {};
    for (uint64_t i = 0; i < pixels; ++i)
        ++copyHistogram[copy[i]];
    int32_t verdict = 0;
    // Any failure of the object test is reported as kBpArNoMemory.
    if (ARAnalysisDilationImg(copy, width, height, &verdict) != kBpArOk)
        return ZTReleaseResourcesWhenExitFunction(kBpArNoMemory, key);
    // The block scan runs only when the copy's levels do not form three narrow groups.
    const bool photo =
        verdict == 1 || (ARHistogram_AreLessThanThreeGroup(copyHistogram) != 1 &&
                         ARIsThereAPhotoViaHistogramExclude255(copy, width, height) == 1);
    return ZTReleaseResourcesWhenExitFunction(photo ? 1 : 0, key);
}
