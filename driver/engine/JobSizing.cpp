// JobSizing.cpp - sizes of a scan job's memory budget, reads and pipes.
#include "engine/JobSizing.h"

#include "device/ScanParameter.h"
#include "engine/PacketIo.h"
#include "support/DriverLine.h"
#include "pipeline/PipePacket.h"

#include <algorithm>
#include <limits>

namespace {

// A cache size is taken as the disk-mode hard limit only up to this size; a larger one, like a
// zero or negative one, falls back to kDefaultHardLimit.
constexpr int64_t kLargestCacheSize = 0x20000000;      // 512 MiB
constexpr int64_t kDefaultHardLimit = 0x8000000;       // 128 MiB
constexpr int64_t kThresholdMargin = 0x100000;         // 1 MiB below the hard limit
constexpr uint32_t kPageBatchPages = 4;                // BatchScanPageRange maximum
// An I/O minimum above this is not multiplied into a batch, so that four batched minimums stay
// within 0x7FFFFFFF before the interleaved doubling.
constexpr int64_t kLargestBatchedIOMinimum = 0x7FFFFFFF / 4;
// Fixed parts of a pipe's size: the control packets of a page around its
// image packets, and the share of one packet header per transfer.
constexpr int64_t kPageControlBytes = 578;
// One header is counted for each transfer unit a page is cut into.
constexpr int64_t kHeaderBytes = sizeof(PIPE_PACKET_HEADER);
// The read pipe holds between 12 and 20 transfer units, each with its own header.
constexpr uint32_t kReadPipeMinimumUnits = 12;
constexpr uint32_t kReadPipeMaximumUnits = 20;

constexpr uint64_t kMax32 = std::numeric_limits<uint32_t>::max();

// Euclid's algorithm; Gcd64(12, 18) goes (18, 12), (12, 6), (6, 0) and returns 6, and Gcd64(x, 0)
// is x.
uint64_t Gcd64(uint64_t a, uint64_t b)
{
    while (b != 0) {
        uint64_t t = a % b;
        a = b;
        b = t;
    }
    return a;
}

// Least common multiple in 64 bits; 0 when either is 0.
uint64_t Lcm64(uint64_t a, uint64_t b)
{
    if (a == 0 || b == 0)
        return 0;
    // Dividing before multiplying keeps the intermediate value small: Lcm64(4, 6) is 4 / 2 * 6 =
    // 12.
    return a / Gcd64(a, b) * b;
}

// The largest multiple of unit not above limit, or unit itself when limit
// is below it.
uint64_t BlockOf(uint64_t unit, uint64_t limit)
{
    // For example, unit 3000 and limit 65536 give 21 x 3000 = 63000, while limit 2000 gives 3000.
    return limit < unit ? unit : limit / unit * unit;
}

uint64_t PlanesPerLine(const SCANPARAMETER_VER200 &device)
{
    // Integer division: 24 bits per pixel gives 4 and 8 bits gives 2, one more than the whole
    // bytes of a pixel.
    return uint64_t{device.BitsPerPixel} / 8 + 1;
}

}  // namespace

BatchScanSettingsRecord BatchScanSettingsFor(const SCANPARAMETER_VER200 &app, bool rearPage)
{
    BatchScanSettingsRecord s;
    s.PipeMemoryUsageDivider = rearPage ? 4 : 2;
    const int64_t cacheSize = app.CacheSize;
    // Only CacheMode 0 uses the application's cache; a rear page gets half of it, so 64 MiB
    // becomes 32 MiB.
    if (app.CacheMode == 0 && cacheSize > 0 && cacheSize <= kLargestCacheSize)
        s.PipeDiskModeHardLimit = rearPage ? cacheSize / 2 : cacheSize;
    else
        s.PipeDiskModeHardLimit = kDefaultHardLimit;
    s.BatchScanPageRangeMinimum = 2;
    s.BatchScanPageRangeMaximum = kPageBatchPages;
    // With the default 128 MiB limit the threshold is 127 MiB; a limit of 1 MiB or less is used
    // unchanged.
    s.BatchScanDisableThreshold = s.PipeDiskModeHardLimit > kThresholdMargin
                                      ? s.PipeDiskModeHardLimit - kThresholdMargin
                                      : s.PipeDiskModeHardLimit;
    return s;
}

uint64_t DeviceBytesPerLine(const SCANPARAMETER_VER200 &device)
{
    // The product is formed in 64 bits before the division; 24 bits x 5100 pixels gives 15300
    // bytes, and 1 bit x 2550 pixels truncates to 318.
    return uint64_t{device.BitsPerPixel} * device.PixelNum / 8;
}

bool IsIRUVClass(uint32_t scanMode)
{
    return HasInfraredPlane(ScanModeFamily(scanMode));
}

int64_t PageImageSize(const SCANPARAMETER_VER200 &device, bool unknownLength, bool continuous)
{
    if (unknownLength)
        return kUnknownLengthPageBytes;
    const bool iruv = IsIRUVClass(device.ScanMode);
    if (continuous) {
        if (iruv) {
            // The pixels of the page's width times its resolution, in 32
            // bits as the device counts them.
            const uint32_t pixelsByRes = device.PixelNum * uint32_t{device.YRes};
            // For example, 2550 pixels at 300 dpi with 24 bits per pixel give 2550 x 300 x 14 x 4
            // = 42,840,000 bytes.
            return static_cast<int64_t>(uint64_t{pixelsByRes} * kContinuousPageInches * PlanesPerLine(device));
        }
        // That is YRes x 14 lines of device bytes, so 300 dpi with 15300-byte lines gives 4200 x
        // 15300 = 64,260,000 bytes.
        return static_cast<int64_t>(uint64_t{device.YRes} * kContinuousPageInches * DeviceBytesPerLine(device));
    }
    if (iruv)
        return static_cast<int64_t>(uint64_t{device.LineNum} * device.PixelNum * PlanesPerLine(device));
    return static_cast<int64_t>(DeviceBytesPerLine(device) * device.LineNum);
}

int64_t ApplicationPageSize(const SCANPARAMETER_VER200 &app, int64_t pageImageSize, bool unknownLength,
                            bool continuous)
{
    // These two cases have no fixed application line count, so they reuse P.
    if (unknownLength || continuous)
        return pageImageSize;
    const uint64_t packed = uint64_t{app.BitsPerPixel} * app.PixelNum / 8;
    // For example, a packed line of 7650 bytes with BytesPerLine 7652 gives 7652-byte lines.
    const uint64_t line = std::max<uint64_t>(packed, app.BytesPerLine);
    return static_cast<int64_t>(line * app.LineNum);
}

uint64_t LineUnit(const SCANPARAMETER_VER200 &device, bool jpegMode, const LineGeometry &geometry)
{
    // YCC lines are grouped in an even count: boundary 1 gives 2 lines and boundary 3 gives 6.
    if (IsYccFamily(ScanModeFamily(device.ScanMode)))
        return Lcm64(geometry.lineBoundary, 2) * DeviceBytesPerLine(device);
    // A JPEG read is aligned to the model's byte boundary, independent of the line size.
    if (jpegMode)
        return geometry.jpegSizeBoundary;
    if (IsIRUVClass(device.ScanMode))
        return PlanesPerLine(device) * device.PixelNum * geometry.lineBoundary;
    return uint64_t{geometry.lineBoundary} * DeviceBytesPerLine(device);
}

ReadBlock ComputeReadBlock(const ReadBlockInput &in)
{
    ReadBlock out = {false, 0, 0, 0};
    if (in.transferSize == 0 || (in.deMuxDuplex && in.deMuxBlockSize == 0))
        return out;
    // One block for each side of an interleaved pair.
    const uint64_t pair = 2 * uint64_t{in.deMuxBlockSize};
    uint64_t lineUnit = in.lineUnit;
    uint64_t block = 0;
    if (in.blockPerSidePair) {
        if (in.fixedSidePairBlock) {
            block = pair;
        } else {
            const uint64_t x = Lcm64(pair, in.bytesPerLine);
            if (x == 0)
                return out;
            block = BlockOf(x, in.transferSize);
        }
    } else {
        // For example, block 15300, unit 15300 and 15300-byte lines give lcm(2 x 15300, 15300) =
        // 30600.
        if (in.deMuxDuplex)
            lineUnit = Lcm64(2 * Lcm64(in.deMuxBlockSize, lineUnit), in.bytesPerLine);
        if (lineUnit == 0)
            return out;
        // For example, 30600 with a 262144-byte transfer gives 8 x 30600 = 244800; a unit above
        // the transfer size is taken whole.
        block = BlockOf(lineUnit, in.transferSize);
    }
    uint64_t transfer = in.transferSize;
    if (in.deMuxDuplex)
        transfer = std::max(transfer, pair);
    // The transfer unit is raised so that it always holds one block and, when interleaved, one
    // side pair.
    transfer = std::max(transfer, block);
    // The job buffer holds 16 transfer units; it and every size taken from
    // it must fit 32 bits.
    if (lineUnit > kMax32 || block > kMax32 ||
        transfer * JobBufferLayout::kTotalUnits > kMax32)
        return out;
    out.ok = true;
    out.lineUnit = static_cast<uint32_t>(lineUnit);
    out.readBlockSize = static_cast<uint32_t>(block);
    out.transferSize = static_cast<uint32_t>(transfer);
    return out;
}

PipeSizes ComputePipeSizes(const PipeSizeInput &in)
{
    PipeSizes s = {};
    const int64_t p = in.pageImageSize;
    // Falling back to 1 avoids dividing by zero when the transfer size is 0.
    const int64_t unit = in.transferSize != 0 ? in.transferSize : 1;
    if (p <= kLargestPageBytes) {
        // For example, a 42,840,000-byte page cut into 262144-byte units gets 163 headers on top
        // of the control bytes.
        s.ioMinimum = p + kPageControlBytes + (p / unit) * kHeaderBytes;
        s.oneAndAHalfPages = in.applicationPageSize + in.applicationPageSize / 2;
    } else {
        s.ioMinimum = kLargestPageBytes;
        s.oneAndAHalfPages = kLargestPageBytes;
    }
    s.readMinimum = int64_t{in.transferSize} * kReadPipeMinimumUnits + kReadPipeMinimumUnits * kHeaderBytes;
    s.readMaximum = int64_t{in.transferSize} * kReadPipeMaximumUnits + kReadPipeMaximumUnits * kHeaderBytes;

    // CtrlMode bit 0 (page mode) picks the rule, the opposite way round in
    // the two lines.
    const bool oneAndAHalf = in.pageMode != kBatchesPagesInPageMode;
    // In the one-and-a-half-page rule batchCachePages stays 0, which marks the job as not batched.
    if (oneAndAHalf || in.unknownLength) {
        s.ioMaximum = std::max(s.ioMinimum, s.oneAndAHalfPages);
        return s;
    }
    s.batchCachePages = in.settings.BatchScanPageRangeMaximum;
    // This return comes before the interleaved doubling, so ioMinimum stays single here.
    if (s.ioMinimum > kLargestBatchedIOMinimum) {
        s.ioMaximum = s.ioMinimum;
        return s;
    }
    int64_t z = int64_t{s.batchCachePages} * s.ioMinimum;
    if (in.deMuxDuplex) {
        s.ioMinimum *= 2;
        z *= 2;
    }
    // For example, a 45 MB minimum makes z 180 MB, which is above a 127 MiB threshold, so the
    // maximum becomes 127 MiB.
    s.ioMaximum = z > in.settings.BatchScanDisableThreshold
                      ? std::max(in.settings.BatchScanDisableThreshold, s.ioMinimum)
                      : z;
    return s;
}
