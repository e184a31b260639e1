// BgpCommon - what every step of background processing shares.
//
//   result codes, log levels, plane and table margins
//   BgpLog                 an operation's entry, exit and error lines
//   bgpAllocateRetry       a block of the library's allocator, 64-bit size
//   BgpBlock<T>            an array of bgpAllocateRetry, freed with its scope
//   bgpGetPosition         a resampling position table
//   BgpPositionTable       a position table in a block of its own
//   bgpMaskFillValue       relabels one value of a mask
//   bgpRounded             trunc(value + 0.5) within int32_t
//
// Operations return kBgpOk (1) or a negative code; none throws. Their log
// lines begin "[<unit>:<line>] <function>": "In" on entry, "MSGOut: <result>"
// on every way out, failures at kBgpErrorLevel.
#pragma once

#include "lumenforge.h"

#include <cstdint>
#include <limits>

constexpr int32_t kBgpOk = 1;
constexpr int32_t kBgpBadArgument = -2;
constexpr int32_t kBgpNoMemory = -3;
constexpr int32_t kBgpNotSupported = -4;  // also: resolutions a step cannot take
constexpr int32_t kBgpBinarisationFailed = -7;

constexpr uint32_t kBgpErrorLevel = 0x80000001;
constexpr uint32_t kBgpEntryLevel = 0x80000002;      // the entries and their arguments
constexpr uint32_t kBgpPipelineLevel = 0x80000003;   // the pipelines
constexpr uint32_t kBgpStepLevel = 0x80000004;       // masks, planes, page threshold
constexpr uint32_t kBgpHistogramLevel = 0x80000005;  // histograms and their analysis
constexpr uint32_t kBgpHelperLevel = 0x80000006;     // tables, blocks, relabelling

// Every position table has this many repeated entries at each end, and
// every plane of the pipelines this many samples of margin on each side.
constexpr int32_t kBgpTableMargin = 8;
constexpr int32_t kBgpPlaneMargin = 8;
// Fraction bits of the resampling steps.
constexpr int32_t kBgpFractionBits = 12;
// The lowest resolution a mask, plane or page is taken at.
constexpr int32_t kBgpLeastResolution = 50;

// A ratio or share whose divisor is 0 (a hue ratio with C2 = 0, an area
// share of no samples, a valley share of a peak of height 0).
constexpr int32_t kBgpNoRatio = 9999;

// The two values of a page's mask: background processing marks background
// candidates kBgpMaskSet and foreground 0; colour detection the reverse.
constexpr uint8_t kBgpMaskSet = 255;
constexpr uint8_t kBgpMaskClear = 0;

// The log lines of one operation. The entry line is written on
// construction; each way out returns through Return or a failure, which
// writes its error line and the exit line.
class BgpLog {
public:
    BgpLog(const char* pUnit, const char* pFunction, uint32_t ulLevel, int nLine);

    int32_t Return(int nLine, int32_t lResult) const;
    // "Error!! Wrong parameters.", then lResult.
    int32_t WrongParameters(int nLine, int32_t lResult = kBgpBadArgument) const;
    // "Error!! - Memory allocated. AllocatedSize=%u" (sizes past 32 bits
    // shown as 4294967295), then kBgpNoMemory.
    int32_t NoMemory(int nLine, uint64_t size) const;
    // "Error!! Unknown.", then lResult.
    int32_t Unknown(int nLine, int32_t lResult) const;
    // "Error!! Not support mode.", then kBgpNotSupported.
    int32_t NotSupportedMode(int nLine) const;

    const char* const pUnit;
    const char* const pFunction;
    const uint32_t ulLevel;
};

// AllocateMemory(pBlock, size, no flags): NULL on failure, also for a size
// past the allocator's 32 bits; no retry.
void* bgpAllocateRetry(void* pBlock, uint64_t size);

// count elements of T from bgpAllocateRetry, released with the scope. The
// contents come as the allocator leaves them.
template <typename T>
class BgpBlock {
public:
    explicit BgpBlock(uint64_t count)
        : bytes_(count > std::numeric_limits<uint64_t>::max() / sizeof(T)
                     ? std::numeric_limits<uint64_t>::max()
                     : count * sizeof(T)),
          data_(static_cast<T*>(bgpAllocateRetry(nullptr, bytes_)))
    {}
    ~BgpBlock() { FreeMemory(data_); }
    BgpBlock(const BgpBlock&) = delete;
    BgpBlock& operator=(const BgpBlock&) = delete;

    T* get() const { return data_; }
    explicit operator bool() const { return data_ != nullptr; }
    uint64_t bytes() const { return bytes_; }

private:
    uint64_t bytes_;
    T* data_;
};

// Fills pTable (count + 2 x margin entries; entry i at pTable[margin + i])
// with the source index of each of count destination indices:
//   - count = srcLength and dstRes = srcRes: entry i is i;
//   - otherwise, with step = 2^fractionBits x srcRes / dstRes (integer
//     division), entry i = (2^fractionBits / 2 + i x step) >> fractionBits,
//     at most srcLength - 1.
// The margin entries repeat the first and the last entry. 1, or -2 for a
// NULL table, dstRes, srcRes, count or srcLength below 1, a negative margin
// or fraction bits outside 0..30.
int32_t bgpGetPosition(int32_t* pTable, int32_t dstRes, int32_t srcRes, int32_t count,
                       int32_t srcLength, int32_t margin, int32_t fractionBits);

// A position table of bgpGetPosition with kBgpFractionBits and
// kBgpTableMargin, in its own block: t[i] for i in -8 .. count + 7.
class BgpPositionTable {
public:
    BgpPositionTable() = default;
    ~BgpPositionTable() { FreeMemory(block_); }
    BgpPositionTable(const BgpPositionTable&) = delete;
    BgpPositionTable& operator=(const BgpPositionTable&) = delete;

    // 1; -2 as bgpGetPosition; -3 when the block cannot be had (Bytes()
    // then tells its size).
    int32_t Build(int32_t dstRes, int32_t srcRes, int32_t count, int32_t srcLength);
    int32_t operator[](int64_t i) const { return block_[kBgpTableMargin + i]; }
    uint64_t Bytes() const { return bytes_; }

private:
    int32_t* block_ = nullptr;
    uint64_t bytes_ = 0;
};

// table.Build for an operation: kBgpOk, or the failure with the
// operation's error and exit lines written (the memory line for -3).
int32_t bgpBuildPositions(const BgpLog& log, int nLine, BgpPositionTable& table, int32_t dstRes,
                          int32_t srcRes, int32_t count, int32_t srcLength);

// Every sample of dstMask whose sample in srcMask equals fromValue becomes
// toValue; the others are left alone. The masks may be one. 1, or -2 for
// a NULL mask, a size below 1 or a stride below the width.
int32_t bgpMaskFillValue(const uint8_t* pSrcMask, uint8_t* pDstMask, int32_t width, int32_t height,
                         int32_t srcStride, int32_t dstStride, int32_t fromValue, int32_t toValue);

// trunc(value + 0.5), held within int32_t (NaN gives 0): the rounding of
// every share of a count or of resolution^2.
int32_t bgpRounded(double value);
