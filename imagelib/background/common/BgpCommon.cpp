// BgpCommon - log lines, allocation, position tables and mask relabelling
// of background processing.
#include "background/common/BgpCommon.h"

#include "frame/Public.h"
#include "frame/debug.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// The unit name that the helpers' own log lines begin with.
constexpr const char* kUnit = "BGPCommon";

}  // namespace

// Keeps the unit and function pointers rather than copies, so both strings must outlive the log
// object.
BgpLog::BgpLog(const char* pUnit_, const char* pFunction_, uint32_t ulLevel_, int nLine)
    : pUnit(pUnit_), pFunction(pFunction_), ulLevel(ulLevel_)
{
    MDBG(ulLevel, "", "", "[%s:%d] %s In\n", pUnit, nLine, pFunction);
}

// Passes lResult through unchanged, so each way out can be written as return log.Return(line,
// result).
int32_t BgpLog::Return(int nLine, int32_t lResult) const
{
    MDBG(ulLevel, "", "", "[%s:%d] %s MSGOut: %d\n", pUnit, nLine, pFunction, lResult);
    return lResult;
}

int32_t BgpLog::WrongParameters(int nLine, int32_t lResult) const
{
    MDBG(kBgpErrorLevel, "", "", "[%s:%d] %s Error!! Wrong parameters.\n", pUnit, nLine, pFunction);
    return Return(nLine, lResult);
}

int32_t BgpLog::NoMemory(int nLine, uint64_t size) const
{
    // The %u conversion takes a 32-bit unsigned value, so larger sizes are clamped before
    // printing.
    const auto shown = static_cast<unsigned>(std::min<uint64_t>(size, UINT32_MAX));
    MDBG(kBgpErrorLevel, "", "", "[%s:%d] %s Error!! - Memory allocated. AllocatedSize=%u\n", pUnit,
         nLine, pFunction, shown);
    return Return(nLine, kBgpNoMemory);
}

int32_t BgpLog::Unknown(int nLine, int32_t lResult) const
{
    MDBG(kBgpErrorLevel, "", "", "[%s:%d] %s Error!! Unknown.\n", pUnit, nLine, pFunction);
    return Return(nLine, lResult);
}

int32_t BgpLog::NotSupportedMode(int nLine) const
{
    MDBG(kBgpErrorLevel, "", "", "[%s:%d] %s Error!! Not support mode.\n", pUnit, nLine, pFunction);
    return Return(nLine, kBgpNotSupported);
}

void* bgpAllocateRetry(void* pBlock, uint64_t size)
{
    MDBG(kBgpHelperLevel, "", "", "[%s:%d] %s In\n", kUnit, __LINE__, __func__);
    void* block = LFAllocateSize(pBlock, size, 0);
    MDBG(kBgpHelperLevel, "", "", "[%s:%d] %s Out: %p\n", kUnit, __LINE__, __func__, block);
    return block;
}

int32_t bgpGetPosition(int32_t* pTable, int32_t dstRes, int32_t srcRes, int32_t count,
                       int32_t srcLength, int32_t margin, int32_t fractionBits)
{
    const BgpLog log(kUnit, __func__, kBgpHelperLevel, __LINE__);
    if (pTable == nullptr || dstRes < 1 || srcRes < 1 || count < 1 || srcLength < 1 || margin < 0 ||
        fractionBits < 0 || fractionBits > 30)
        return log.WrongParameters(__LINE__);

    int32_t* entries = pTable + margin;
    // The identity case copies indices and skips the fixed-point stepping and its rounding.
    if (count == srcLength && dstRes == srcRes) {
        for (int32_t i = 0; i < count; ++i)
            entries[i] = i;
    } else {
        // With 12 fraction bits, srcRes 300 and dstRes 200: one = 4096 and step = 6144, and
        // running starts at 2048. That gives entries 2048>>12 = 0, 8192>>12 = 2, 14336>>12 = 3,
        // 20480>>12 = 5 and so on.
        const int64_t one = int64_t{1} << fractionBits;
        const int64_t step = one * srcRes / dstRes;
        int64_t running = one / 2;
        int32_t i = 0;
        // Once past the source every entry is its last index; stopping
        // there keeps the running value far from overflow.
        for (; i < count && (running >> fractionBits) < srcLength; ++i, running += step)
            entries[i] = static_cast<int32_t>(running >> fractionBits);
        std::fill(entries + i, entries + count, srcLength - 1);
    }
    // The margins are filled last, from the finished first and last entries. pTable must hold
    // count + 2 × margin entries.
    std::fill(pTable, entries, entries[0]);
    std::fill(entries + count, entries + count + margin, entries[count - 1]);
    return log.Return(__LINE__, kBgpOk);
}

int32_t BgpPositionTable::Build(int32_t dstRes, int32_t srcRes, int32_t count, int32_t srcLength)
{
    // Any earlier table is released first, so a failed rebuild leaves no table. bytes_ still holds
    // the size that was asked for, for the memory log line.
    FreeMemory(block_);
    // The margins at least, so a refused count is answered by bgpGetPosition.
    const uint64_t entries = uint64_t(std::max(count, 0)) + 2 * kBgpTableMargin;
    bytes_ = entries * sizeof(int32_t);
    block_ = static_cast<int32_t*>(bgpAllocateRetry(nullptr, bytes_));
    if (block_ == nullptr)
        return kBgpNoMemory;
    return bgpGetPosition(block_, dstRes, srcRes, count, srcLength, kBgpTableMargin,
                          kBgpFractionBits);
}

// On success this writes no line, so the caller's operation goes on and writes its own exit line
// later.
int32_t bgpBuildPositions(const BgpLog& log, int nLine, BgpPositionTable& table, int32_t dstRes,
                          int32_t srcRes, int32_t count, int32_t srcLength)
{
    const int32_t result = table.Build(dstRes, srcRes, count, srcLength);
    if (result == kBgpNoMemory)
        return log.NoMemory(nLine, table.Bytes());
    if (result != kBgpOk)
        return log.Return(nLine, result);
    return kBgpOk;
}

int32_t bgpMaskFillValue(const uint8_t* pSrcMask, uint8_t* pDstMask, int32_t width, int32_t height,
                         int32_t srcStride, int32_t dstStride, int32_t fromValue, int32_t toValue)
{
    const BgpLog log(kUnit, __func__, kBgpHelperLevel, __LINE__);
    // A stride below the width would let one row's samples overlap the next row.
    if (pSrcMask == nullptr || pDstMask == nullptr || width < 1 || height < 1 ||
        srcStride < width || dstStride < width)
        return log.WrongParameters(__LINE__);
    const auto to = static_cast<uint8_t>(toValue);
    for (int32_t y = 0; y < height; ++y) {
        // The offset is taken in 64 bits, so y × stride cannot overflow for large planes.
        const uint8_t* src = pSrcMask + int64_t{y} * srcStride;
        uint8_t* dst = pDstMask + int64_t{y} * dstStride;
        // Each destination sample depends only on the source sample at the same place, which is
        // why both masks may be one block.
        for (int32_t x = 0; x < width; ++x)
            if (src[x] == fromValue)
                dst[x] = to;
    }
    return log.Return(__LINE__, kBgpOk);
}

int32_t bgpRounded(double value)
{
    if (std::isnan(value))
        return 0;
    // Halves round away from zero for positive values only: 2.5 gives 3, but -2.5 gives
    // trunc(-2.0) = -2, and -2.7 gives -2.
    const double rounded = std::trunc(value + 0.5);
    // The clamp is done in double before the cast, because converting an out-of-range double to
    // int32_t is undefined.
    return static_cast<int32_t>(std::clamp<double>(rounded, std::numeric_limits<int32_t>::min(),
                                                   std::numeric_limits<int32_t>::max()));
}
