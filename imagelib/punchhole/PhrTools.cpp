// PhrTools - see the header.
#include "punchhole/PhrTools.h"

#include "frame/Public.h"
#include "frame/debug.h"
#include "punchhole/PhrHoles.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {

constexpr int32_t kFixedShift = 10;  // the resampling steps are 1/1024 pixel
constexpr int32_t kFixedOne = 1 << kFixedShift;
constexpr int32_t kEdgeEnergy = 2500;  // gx^2 + gy^2 above it is an edge
constexpr int32_t kNoiseLag = 4;       // compare each point with the one four back
constexpr int32_t kNoiseReach = 3;

void LogAllocationFailure(int line)
{
    MDBG(LF_LV_INTERFACE, "", nullptr, "[%s:%d] Error! Allocate memory fail.\n", kPhrToolsUnit,
         line);
}

// *image, or a new block of size bytes stored there; *owned tells which.
bool TakeImage(uint8_t** image, uint64_t size, uint16_t flags, bool* owned, int line)
{
    *owned = false;
    if (*image != nullptr)
        return true;
    *image = static_cast<uint8_t*>(LFAllocateSize(nullptr, size, flags));
    if (*image == nullptr) {
        LogAllocationFailure(line);
        return false;
    }
    *owned = true;
    return true;
}

void DropImage(uint8_t** image, bool owned)
{
    if (owned) {
        FreeMemory(*image);
        *image = nullptr;
    }
}

// Source index (i x step) >> 10 for i = 0..count-1, by a running sum.
int32_t* SourceIndexTable(int32_t count, int32_t step)
{
    auto* table = static_cast<int32_t*>(
        LFAllocateSize(nullptr, static_cast<uint64_t>(count) * sizeof(int32_t), 0));
    if (table == nullptr)
        return nullptr;
    int64_t sum = 0;
    for (int32_t i = 0; i < count; ++i, sum += step)
        table[i] = static_cast<int32_t>(sum >> kFixedShift);
    return table;
}

struct ScaledSize {
    int32_t width, height, step;
    uint64_t bytes;
};

ScaledSize ScaledSizeOf(int32_t width, int32_t height, int32_t sourceDpi, int32_t bytesPerPixel,
                        int32_t targetDpi)
{
    ScaledSize s;
    s.width = static_cast<int32_t>(int64_t{width} * targetDpi / sourceDpi);
    s.height = static_cast<int32_t>(int64_t{height} * targetDpi / sourceDpi);
    s.step = static_cast<int32_t>(int64_t{sourceDpi} * kFixedOne / targetDpi);
    s.bytes = static_cast<uint64_t>(std::max(bytesPerPixel, 0)) *
              static_cast<uint64_t>(std::max(s.width, 0)) *
              static_cast<uint64_t>(std::max(s.height, 0));
    return s;
}

// The common frame of both resamplers: sizes, the output block, the copy
// at equal dpi; resample(out, size) does the rest and returns false when
// it ran out of memory.
template <typename Body>
int Resample(const uint8_t* src, int32_t width, int32_t height, int32_t sourceDpi,
             int32_t bytesPerPixel, int32_t targetDpi, uint8_t** out, int32_t* outWidth,
             int32_t* outHeight, Body&& resample)
{
    const ScaledSize size = ScaledSizeOf(width, height, sourceDpi, bytesPerPixel, targetDpi);
    bool owned = false;
    if (!TakeImage(out, size.bytes, 0, &owned, __LINE__))
        return ERR_LOWMEMORY;
    *outWidth = size.width;
    *outHeight = size.height;
    if (sourceDpi == targetDpi) {
        if (size.bytes > 0)
            std::memmove(*out, src, size.bytes);
        return 0;
    }
    if (!resample(*out, size)) {
        LogAllocationFailure(__LINE__);
        DropImage(out, owned);
        return ERR_LOWMEMORY;
    }
    return 0;
}

}  // namespace

int PHRFixThreshold(const uint8_t* gray, int32_t width, int32_t height, int32_t low, int32_t high,
                    uint8_t** mask)
{
    if (width < 1 || height < 1)
        return 0;
    const uint64_t size = static_cast<uint64_t>(width) * static_cast<uint64_t>(height);
    bool owned = false;
    if (!TakeImage(mask, size, LF_ALLOC_ZEROFILL, &owned, __LINE__))
        return ERR_LOWMEMORY;
    uint8_t* out = *mask;
    for (uint64_t i = 0; i < size; ++i) {
        if (gray[i] < low || gray[i] > high)
            out[i] = 255;
    }
    const int64_t w = width;
    std::fill(out, out + w, 0);
    std::fill(out + (height - 1) * w, out + height * w, 0);
    for (int64_t y = 0; y < height; ++y) {
        out[y * w] = 0;
        out[y * w + w - 1] = 0;
    }
    return 0;
}

int PHRScaleDown(const uint8_t* src, int32_t width, int32_t height, int32_t sourceDpi,
                 int32_t bytesPerPixel, int32_t targetDpi, uint8_t** out, int32_t* outWidth,
                 int32_t* outHeight)
{
    return Resample(src, width, height, sourceDpi, bytesPerPixel, targetDpi, out, outWidth,
                    outHeight, [&](uint8_t* dst, const ScaledSize& size) {
                        int32_t* columns = SourceIndexTable(size.width, size.step);
                        int32_t* rows = SourceIndexTable(size.height, size.step);
                        const bool ok = columns != nullptr && rows != nullptr;
                        if (ok) {
                            const int64_t srcRow = int64_t{width} * bytesPerPixel;
                            for (int32_t j = 0; j < size.height; ++j) {
                                const uint8_t* line = src + rows[j] * srcRow;
                                for (int32_t i = 0; i < size.width; ++i, dst += bytesPerPixel)
                                    std::memcpy(dst, line + int64_t{columns[i]} * bytesPerPixel,
                                                static_cast<size_t>(bytesPerPixel));
                            }
                        }
                        FreeMemory(columns);
                        FreeMemory(rows);
                        return ok;
                    });
}

namespace {

// Lower source index and the weight of the upper one for each output index.
struct BilinearTap {
    int32_t lower, upper, upperWeight;
};

BilinearTap* BilinearTable(int32_t count, int32_t step, int32_t sourceCount)
{
    auto* table = static_cast<BilinearTap*>(
        LFAllocateSize(nullptr, static_cast<uint64_t>(count) * sizeof(BilinearTap), 0));
    if (table == nullptr)
        return nullptr;
    int64_t sum = 0;
    for (int32_t i = 0; i < count; ++i, sum += step) {
        BilinearTap& t = table[i];
        t.lower = static_cast<int32_t>(sum >> kFixedShift);
        t.upper = t.lower + 1;
        t.upperWeight = static_cast<int32_t>(sum & (kFixedOne - 1));
        if (t.upper >= sourceCount)
            t.upper = 0, t.upperWeight = 0;
    }
    return table;
}

}  // namespace

int PHRScaleDownInterpolation(const uint8_t* src, int32_t width, int32_t height, int32_t sourceDpi,
                              int32_t bytesPerPixel, int32_t targetDpi, uint8_t** out,
                              int32_t* outWidth, int32_t* outHeight)
{
    return Resample(
        src, width, height, sourceDpi, bytesPerPixel, targetDpi, out, outWidth, outHeight,
        [&](uint8_t* dst, const ScaledSize& size) {
            BilinearTap* columns = BilinearTable(size.width, size.step, width);
            BilinearTap* rows = BilinearTable(size.height, size.step, height);
            const bool ok = columns != nullptr && rows != nullptr;
            const int64_t srcRow = int64_t{width} * bytesPerPixel;
            for (int32_t j = 0; ok && j < size.height; ++j) {
                const BilinearTap& r = rows[j];
                const uint8_t* top = src + r.lower * srcRow;
                const uint8_t* bottom = src + r.upper * srcRow;
                const int64_t wTop = kFixedOne - r.upperWeight, wBottom = r.upperWeight;
                for (int32_t i = 0; i < size.width; ++i) {
                    const BilinearTap& c = columns[i];
                    const int64_t wLeft = kFixedOne - c.upperWeight, wRight = c.upperWeight;
                    const int64_t left = int64_t{c.lower} * bytesPerPixel;
                    const int64_t right = int64_t{c.upper} * bytesPerPixel;
                    for (int32_t b = 0; b < bytesPerPixel; ++b, ++dst) {
                        const int64_t sum =
                            (top[left + b] * wLeft + top[right + b] * wRight) * wTop +
                            (bottom[left + b] * wLeft + bottom[right + b] * wRight) * wBottom;
                        *dst = sum > 0x0FFFFFFF ? 255 : static_cast<uint8_t>(sum >> 20);
                    }
                }
            }
            FreeMemory(columns);
            FreeMemory(rows);
            return ok;
        });
}

int PHRColorToGray(const uint8_t* colour, int32_t width, int32_t height, uint8_t** gray)
{
    const uint64_t count =
        static_cast<uint64_t>(std::max(width, 0)) * static_cast<uint64_t>(std::max(height, 0));
    bool owned = false;
    if (!TakeImage(gray, count, 0, &owned, __LINE__))
        return ERR_LOWMEMORY;
    uint8_t* out = *gray;
    for (uint64_t i = 0; i < count; ++i, colour += 3)
        out[i] = static_cast<uint8_t>((10 * colour[0] + 19 * colour[1] + 3 * colour[2]) >> 5);
    return 0;
}

int PHRGradient(const uint8_t* gray, int32_t width, int32_t height, uint8_t** edges)
{
    const uint64_t count =
        static_cast<uint64_t>(std::max(width, 0)) * static_cast<uint64_t>(std::max(height, 0));
    bool owned = false;
    if (!TakeImage(edges, count, LF_ALLOC_ZEROFILL, &owned, __LINE__))
        return ERR_LOWMEMORY;
    const int64_t w = width;
    for (int64_t y = 1; y + 1 < height; ++y) {
        const uint8_t* above = gray + (y - 1) * w;
        const uint8_t* row = gray + y * w;
        const uint8_t* below = gray + (y + 1) * w;
        uint8_t* out = *edges + y * w;
        for (int64_t x = 1; x + 1 < w; ++x) {
            const int32_t gx = (above[x + 1] + 2 * row[x + 1] + below[x + 1]) -
                               (above[x - 1] + 2 * row[x - 1] + below[x - 1]);
            const int32_t gy = (below[x - 1] + 2 * below[x] + below[x + 1]) -
                               (above[x - 1] + 2 * above[x] + above[x + 1]);
            if (gx * gx + gy * gy > kEdgeEnergy)
                out[x] = 255;
        }
    }
    return 0;
}

int PHRIsNoiseContour(const CONTOURINFO& contour)
{
    const int32_t n = contour.PointCount;
    if (n <= kNoiseLag)
        return 0;
    int32_t winding = 0;
    for (int32_t i = kNoiseLag; i < n; ++i) {
        const CONTOURPOINT& p = contour.Points[i];
        const CONTOURPOINT& q = contour.Points[i - kNoiseLag];
        if (std::abs(p.X - q.X) <= kNoiseReach && std::abs(p.Y - q.Y) <= kNoiseReach)
            ++winding;
    }
    return n < (23 * winding - 1) / 10 ? 1 : 0;
}
