// BplStatistics - the run statistics of the legacy detector (contract in
// BplMeasures.h).
//
// Only blocks with real contrast keep dark pixels: each block is judged by
// its range, quartile spread, mean and deviation, and binarised against a
// threshold just below its mean. The result is priced with a simple
// two-dimensional run count; a page whose count stays small for its size
// class is blank.
#include "blankpage/legacy/BplBlankPage.h"
#include "blankpage/legacy/BplMeasures.h"

#include "frame/Public.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace {

constexpr const char* kStatUnit = "BPstatistics";

constexpr int32_t kBlockSide = 10;    // block side of pages up to 1000
constexpr int32_t kLargePage = 1000;  // min(w, h) above it: side m / 150
constexpr int32_t kBlockDivisor = 150;
constexpr int32_t kRangeLimit = 200;      // range + quartile spread
constexpr double kDeviationLimit = 10.0;  // with the range
constexpr int32_t kBrightGround = 159;    // background above it: second limit 20
constexpr double kBrightDeviation = 20.0;
constexpr double kDarkDeviation = 10.0;
constexpr int32_t kMeanLimit = 200;
constexpr int32_t kWideSpread = 49;  // q3 - q1 above it: threshold mean - 9
constexpr int32_t kNearOffset = 9;
constexpr int32_t kFarOffset = 19;
constexpr int32_t kWhite = 255;
constexpr uint32_t kPassBits = 4;
constexpr uint32_t kHorizontalBits = 3;
constexpr int32_t kVerticalReach = 3;
constexpr uint64_t kLargeLimit = 24575;
constexpr uint64_t kMediumLimit = 16383;
constexpr int32_t kLargeSide = 999;   // above it in either direction: large
constexpr int32_t kMediumSide = 500;  // above it in either direction: medium
constexpr uint64_t kSmallShare = 10;  // small: g below w x h / 10

// Per-block figures that feed the content test in bplStatBinarise: the integer (truncated) mean,
// the population deviation about that mean, the max minus min range, and the interquartile spread.
struct BplBlockStats {
    int64_t mean;
    double deviation;
    int32_t range;
    int32_t spread;  // q3 - q1
};

// Gathers everything in one pass. n must be positive, and every value must lie in 0..255 because
// each one indexes hist. The deviation expands sum((v - m)^2) as squares - 2*m*sum + n*m^2, using
// the truncated mean m. Example: for the block {0, 10}, sum is 10, m is 5 and squares is 100, so
// 100 - 100 + 50 = 50, and 50 / 2 = 25 gives a deviation of 5.
BplBlockStats bplBlockStats(const int32_t* block, int64_t n)
{
    int64_t sum = 0;
    int64_t squares = 0;
    int64_t hist[256] = {};
    int32_t lo = kWhite;
    int32_t hi = 0;
    for (int64_t k = 0; k < n; ++k) {
        const int32_t v = block[k];
        sum += v;
        squares += static_cast<int64_t>(v) * v;
        ++hist[v];
        lo = std::min(lo, v);
        hi = std::max(hi, v);
    }
    BplBlockStats s{};
    s.mean = sum / n;
    s.deviation = std::sqrt(static_cast<double>(squares - 2 * s.mean * sum + n * s.mean * s.mean) /
                            static_cast<double>(n));
    s.range = hi - lo;
    int32_t q1 = -1;
    int32_t q3 = -1;
    int64_t cumulative = 0;
    // q1 and q3 are the first levels at which the running count reaches n/4 and 3n/4. The loop
    // stops as soon as q3 is set. Example with n = 100: q1 is the level where the count first
    // reaches 25, and q3 the level where it reaches 75.
    for (int32_t level = 0; level < 256 && q3 < 0; ++level) {
        cumulative += hist[level];
        if (q1 < 0 && cumulative >= n / 4)
            q1 = level;
        if (cumulative >= 3 * n / 4)
            q3 = level;
    }
    // Both quartiles are raised to at least 1 before subtracting, so a q1 of level 0 counts as 1.
    // Example: q1 = 0 and q3 = 60 give a spread of 59. For n < 4, n/4 is 0, so q1 is always level
    // 0.
    s.spread = std::max(q3, 1) - std::max(q1, 1);
    return s;
}

}  // namespace

// Only the low byte is used, and position 0 is the least significant bit. Example: get_bit(0xA0,
// 7) is 1 and get_bit(0xA0, 0) is 0.
int32_t get_bit(int32_t value, int32_t position)
{
    return ((value & 0xFF) >> position) & 1;
}

// Example: 1200 x 3000 gives m = 1200, which is above 1000, so the side is 1200 / 150 = 8. A 1000
// x 3000 page keeps 10. The side only grows past 10 once m reaches 1650.
int32_t bplStatBlockSize(int32_t w, int32_t h)
{
    const int32_t m = std::min(w, h);
    return m > kLargePage ? m / kBlockDivisor : kBlockSide;
}

// work must hold w x h values and block must hold bsize x bsize. The second deviation limit
// depends on the global docground, so find_ground must already have set it.
void bplStatBinarise(const unsigned char* page, int32_t w, int32_t h, int32_t* work, int32_t* block)
{
    const int32_t bsize = bplStatBlockSize(w, h);
    const int64_t n = static_cast<int64_t>(bsize) * bsize;
    const double secondLimit = docground > kBrightGround ? kBrightDeviation : kDarkDeviation;
    for (int32_t r = 0; r < h; r += bsize) {
        // A block row that starts on the very last line is never judged. It happens only when h -
        // 1 is a multiple of bsize, and that line is made white.
        if (r == h - 1) {
            std::fill(work + static_cast<int64_t>(r) * w, work + static_cast<int64_t>(h) * w,
                      kWhite);
            continue;
        }
        for (int32_t c = 0; c < w; c += bsize) {
            // Pixels past the page repeat its last column and last line.
            for (int32_t dy = 0; dy < bsize; ++dy) {
                // Clamping keeps the block buffer full even at the page's right and bottom edges,
                // so an edge block's statistics repeat its last pixels. The writes further down
                // are limited to the real rows and cols.
                const int64_t y = std::min(r + dy, h - 1);
                for (int32_t dx = 0; dx < bsize; ++dx)
                    block[dy * bsize + dx] = page[y * w + std::min(c + dx, w - 1)];
            }
            const BplBlockStats s = bplBlockStats(block, n);
            // A block counts as content when it has a wide range plus spread together with a
            // deviation above 10, or when it is dark on average with a deviation above the second
            // limit. Example: a block with range 180, spread 30 and deviation 12 passes the first
            // clause, because 210 > 200.
            const bool content =
                (s.range + s.spread > kRangeLimit && s.deviation > kDeviationLimit) ||
                (s.deviation > secondLimit && s.mean < kMeanLimit);
            // Ink is a pixel strictly below the block mean minus 9 (spread above 49) or minus 19
            // (otherwise). A block that is not content turns wholly white.
            const int64_t threshold = s.mean - (s.spread > kWideSpread ? kNearOffset : kFarOffset);
            const int32_t rows = std::min(bsize, h - r);
            const int32_t cols = std::min(bsize, w - c);
            for (int32_t dy = 0; dy < rows; ++dy) {
                const int64_t at = static_cast<int64_t>(r + dy) * w + c;
                for (int32_t dx = 0; dx < cols; ++dx)
                    work[at + dx] = content && page[at + dx] < threshold ? 0 : kWhite;
            }
        }
    }
}

// Expects the inverted image, 1 for black and 0 for white. Row 0 is only a reference: each later
// row is priced against the row above it. next is scratch space of w values, rebuilt for each row.
uint64_t bplStatBitCount(const int32_t* work, int32_t w, int32_t h, int32_t* next)
{
    if (h <= 1)
        return 0;
    if (w < 1)
        return static_cast<uint64_t>(h - 1);
    uint64_t g = 0;
    for (int32_t y = 1; y < h; ++y) {
        const int32_t* above = work + static_cast<int64_t>(y - 1) * w;
        const int32_t* row = work + static_cast<int64_t>(y) * w;
        // next[x]: the first column after x where the row above changes, or w.
        next[w - 1] = w;
        // Built right to left. Example: above = 0 0 1 1 0 gives next = [2, 2, 4, 4, 5].
        for (int32_t x = w - 2; x >= 0; --x)
            next[x] = above[x + 1] != above[x] ? x + 1 : next[x + 1];
        // a0 starts just before the row. colour 0 makes the first change the first non-zero pixel.
        // After a horizontal step colour is -1, so the next pixel counts as a change whatever its
        // value.
        int32_t a0 = -1;
        int32_t colour = 0;  // -1: every value differs
        int32_t steps = 0;
        int32_t x = 0;
        while (x < w) {
            if (colour != -1 && row[x] == colour) {
                ++x;
                continue;
            }
            const int32_t a1 = x;
            const int32_t v = a0 + 1;
            // b1 is v itself when the row above already differs from colour at v, otherwise the
            // next change after v. It is w when v is off the row.
            const int32_t b1 = v >= w ? w : (colour == -1 || above[v] != colour) ? v : next[v];
            ++steps;
            // With no reference change left on the row above, 4 bits are added and coding of this
            // row ends.
            if (b1 >= w) {
                g += kPassBits;
                break;
            }
            const int32_t b2 = next[b1];
            // This branch is taken when b2 is on the row and right of a1. Coding resumes after b2,
            // with the colour taken from the row above there.
            if (b2 < w && b2 > a1) {
                g += kPassBits;
                a0 = b2;
                colour = above[b2];
                x = b2 + 1;
            } else if (std::abs(a1 - b1) <= kVerticalReach) {
                g += V[std::abs(a1 - b1)];
                a0 = a1;
                colour = row[a1];
                x = a1 + 1;
            } else {
                int32_t a2 = a1 + 1;
                while (a2 < w && row[a2] == row[a1])
                    ++a2;
                g += kHorizontalBits + bplRunCodeLength(static_cast<int64_t>(a1) - a0, true) +
                     bplRunCodeLength(static_cast<int64_t>(a2) - a1, false);
                a0 = a2;
                colour = -1;
                x = a2 + 1;
            }
        }
        // A row that is all 0 (white) never leaves the skip branch, and is charged 1 bit.
        if (steps == 0)
            g += 1;
    }
    return g;
}

// Reads most significant bit first, with bits continuing across line ends. bits must hold (pixels
// + 7) / 8 bytes. A set bit becomes 255, so the later inversion treats clear bits as black.
void bplStatUnpackBits(const unsigned char* bits, uint64_t pixels, int32_t* work)
{
    for (uint64_t i = 0; i < pixels; ++i)
        work[i] = get_bit(bits[i / 8], 7 - static_cast<int32_t>(i % 8)) ? kWhite : 0;
}

// Examples: 1200 x 800 is large and blank at g <= 24575. 800 x 600 is medium and blank at g <=
// 16383. 400 x 300 is small and blank only while g < 120000 / 10 = 12000, a strict test.
bool bplStatIsBlank(uint64_t g, int32_t w, int32_t h)
{
    if (h > kLargeSide || w > kLargeSide)
        return g <= kLargeLimit;
    if (h > kMediumSide || w > kMediumSide)
        return g <= kMediumLimit;
    const uint64_t area =
        static_cast<uint64_t>(std::max(w, 0)) * static_cast<uint64_t>(std::max(h, 0));
    return g < area / kSmallShare;
}

// Mode 1 means packed 1-bit pixels; any other mode is one grey byte per pixel. Negative sizes are
// taken as 0. Returns 1 for blank, 0 for not blank, 2 when an allocation fails.
int32_t statistics(const unsigned char* output, const int32_t* w, const int32_t* h,
                   int32_t resolution, int16_t mode)
{
    int32_t start = 0;
    MGetTickCount(&start);
    BPL_LOG(kBplExitLevel, kStatUnit, "->[%s:%d] %s in\n", __func__);
    const int32_t width = std::max(*w, 0);
    const int32_t height = std::max(*h, 0);
    const uint64_t pixels = static_cast<uint64_t>(width) * static_cast<uint64_t>(height);
    const uint64_t inputBytes = mode == 1 ? (pixels + 7) / 8 : pixels;
    // Read only to be logged, and only when the buffer is long enough to hold index 128.
    const int32_t sample = (output != nullptr && inputBytes > 128) ? output[128] : 0;
    BPL_LOG(kBplParameterLevel, kStatUnit,
            "[%s:%d] output[128]=%d\n%26sw=%ld\n%26sh=%ld\n%22s    resolution=%d\n%26smode=%d\n",
            sample, "", static_cast<long>(*w), "", static_cast<long>(*h), "", resolution, "", mode);
    const int64_t bsize = bplStatBlockSize(width, height);
    // At least one element is requested, even for an empty page.
    auto* work = static_cast<int32_t*>(
        LFAllocateSize(nullptr, std::max<uint64_t>(pixels, 1) * sizeof(int32_t), 0));
    auto* block = static_cast<int32_t*>(
        LFAllocateSize(nullptr, static_cast<uint64_t>(bsize * bsize) * sizeof(int32_t), 0));
    auto* next = static_cast<int32_t*>(
        LFAllocateSize(nullptr, static_cast<uint64_t>(std::max(width, 1)) * sizeof(int32_t), 0));
    // If any of the three allocations failed, all three are released before returning 2.
    if (work == nullptr || block == nullptr || next == nullptr) {
        FreeMemory(work);
        FreeMemory(block);
        FreeMemory(next);
        BPL_LOG(kBplExitLevel, kStatUnit, "<-[%s:%d] %s out(OutofMemory)\n", __func__);
        return 2;
    }
    if (mode == 1) {
        bplStatUnpackBits(output, pixels, work);
    } else {
        bplStatBinarise(output, width, height, work, block);
    }
    // Ink (0) becomes 1 and every other value becomes 0, which is the black/white convention
    // bplStatBitCount expects.
    for (uint64_t i = 0; i < pixels; ++i)
        work[i] = work[i] == 0 ? 1 : 0;
    const uint64_t g = bplStatBitCount(work, width, height, next);
    BPL_LOG(kBplCountLevel, kStatUnit, "[%s:%d] a1=%d,a2=%d,b1=%d,b2=%d,g4Code=%d\n", -1, -1, -1,
            -1, static_cast<int32_t>(std::min<uint64_t>(g, INT32_MAX)));
    // The buffers are released before the decision because it needs only g and the size.
    FreeMemory(work);
    FreeMemory(block);
    FreeMemory(next);
    const bool blank = bplStatIsBlank(g, width, height);
    BPL_LOG(kBplExitLevel, kStatUnit, "<-[%s:%d] %s out\n", __func__);
    int32_t stop = 0;
    MGetTickCount(&stop);
    BPL_LOG(LF_LV_TIME, kStatUnit, "[%s:%d] Time= %ld ms \n", static_cast<long>(stop - start));
    return blank ? 1 : 0;
}
