// BplGround - the background level of the legacy detector's page and the
// nearest-integer helper (contracts in BplMeasures.h).
#include "blankpage/legacy/BplMeasures.h"

#include <cmath>
#include <cstdint>

namespace {

constexpr const char* kHeadUnit = "BPhead";
constexpr int32_t kBrightCorner = 128;  // a brighter last pixel is the background
constexpr uint32_t kSamplesAcross = 100;
constexpr int32_t kLeastPeak = 10;  // a peak of no more samples is no background
constexpr int32_t kDefaultPeakWidth = 58;
constexpr int32_t kPeakSpan = 20;

}  // namespace

int32_t NINT(double x)
{
    const double t = std::trunc(x);
    return static_cast<int32_t>(x - t >= 0.5 ? t + 1 : t);
}

int32_t find_ground(const unsigned char* vec, uint32_t width, uint32_t high, int16_t mode,
                    int32_t* doc_high, int32_t* peak_width)
{
    const uint64_t bytes = mode == 8 ? 1 : 3;
    const uint64_t line = bytes * width;
    const uint32_t xStep = width < 102 ? 1 : width / kSamplesAcross;
    const uint32_t yStep = high <= 101 ? 1 : high / kSamplesAcross;
    *doc_high = static_cast<int32_t>(high);
    if (width == 0 || high == 0) {
        BPL_LOG(kBplExitLevel, kHeadUnit, "<--[%s:%d] %s out(max=%d)\n", __func__, -1);
        return -1;
    }
    // Grey: the last pixel; colour: the blue byte of the last pixel.
    const int32_t corner = vec[line * high - 1];
    if (corner > kBrightCorner) {
        BPL_LOG(kBplExitLevel, kHeadUnit, "<--[%s:%d] %s out(max=%d)\n", __func__, corner);
        return corner;
    }
    if (mode == 8 || mode == 24) {
        // The page ends where the first pixel of a line stops matching the
        // corner, going up from the last line.
        *doc_high = static_cast<int32_t>(high);
        for (uint32_t y = high - 1; y >= 1; --y) {
            const int32_t first = vec[line * y];
            const bool match =
                mode == 8 ? (first >= corner - 1 && first <= corner + 1) : first == corner;
            if (!match) {
                *doc_high = static_cast<int32_t>(y);
                break;
            }
        }
    }
    int64_t hist[256] = {};
    for (uint32_t y = 0; y < static_cast<uint32_t>(*doc_high); y += yStep) {
        const unsigned char* row = vec + line * y;
        for (uint32_t x = 0; x < width; x += xStep) {
            const unsigned char* p = row + bytes * x;
            ++hist[bytes == 1 ? p[0] : (p[0] + p[1] + p[2]) / 3];
        }
    }
    int32_t peak = 0;
    int64_t others = 0;
    for (int32_t level = 0; level < 255; ++level) {
        others += hist[level];
        if (hist[level] > hist[peak])
            peak = level;
    }
    int32_t result = -1;
    if (hist[peak] > kLeastPeak && hist[255] < 2 * others) {
        *peak_width = kDefaultPeakWidth;
        for (int32_t j = 0; j < kPeakSpan; ++j) {
            const int32_t lo = peak - 1 - j;
            const int32_t hi = peak + 1 + j;
            if (lo <= 0 || hi >= 255 || hist[lo] == 0 || hist[hi] == 0) {
                *peak_width = 3 * j;
                break;
            }
        }
        result = peak;
    }
    BPL_LOG(kBplExitLevel, kHeadUnit, "<--[%s:%d] %s out(max=%d)\n", __func__, result);
    return result;
}
