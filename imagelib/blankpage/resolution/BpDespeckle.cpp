// noiseRemoval - despeckle by counting black pixels in a square window.
//
// The page is unpacked into U (0 black, 128 white) and R (a copy of U).
// Each column keeps the count T of black pixels of its clipped window,
// carried down the column: moving one row down adds the window's new
// bottom row segment and drops its old top one. The columns are walked
// side by side, a row at a time, so both images are read along their rows;
// a row segment's count comes from a sliding sum along that row.
#include "blankpage/BlankPage.h"

#include "frame/Public.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace {

constexpr uint8_t kBlack = 0;
constexpr uint8_t kWhite = 128;
constexpr int32_t kDone = 0;
constexpr int32_t kNoMemory = -2;
constexpr int32_t kBadMode = -4;

// One row of the page into bytes of 0 (black) and 128 (white).
void bpUnpackRow(const uint8_t* src, uint8_t* row, uint32_t width, bool zeroIsBlack)
{
    for (uint32_t x = 0; x < width; ++x) {
        const bool set = ((src[x >> 3] >> (7 - (x & 7))) & 1) != 0;
        row[x] = (set == zeroIsBlack) ? kWhite : kBlack;
    }
}

// segment[x] += sign x the black pixels of `row` in columns x - r .. x + r
// (clipped), by a sliding sum.
void bpAddRowSegments(const uint8_t* row, uint32_t width, uint32_t r, int32_t sign, int32_t* count)
{
    int32_t inWindow = 0;
    // Window of column 0: columns 0 .. min(r, width - 1).
    const uint32_t firstEnd = std::min<uint64_t>(r, width - 1);
    for (uint32_t x = 0; x <= firstEnd; ++x)
        inWindow += row[x] == kBlack;
    for (uint32_t x = 0; x < width; ++x) {
        count[x] += sign * inWindow;
        // Slide to x + 1: column x + r + 1 enters, column x - r leaves.
        const uint64_t entering = uint64_t{x} + r + 1;
        if (entering < width)
            inWindow += row[entering] == kBlack;
        if (x >= r)
            inWindow -= row[x - r] == kBlack;
    }
}

// R packed: bit 1 for 128, every pixel of a row including the last byte's,
// pad bits 0.
void bpPackRow(const uint8_t* row, uint8_t* dst, uint32_t width)
{
    const uint32_t bytes = (width + 7) / 8;
    std::fill(dst, dst + bytes, 0);
    for (uint32_t x = 0; x < width; ++x) {
        if (row[x] == kWhite)
            dst[x >> 3] |= static_cast<uint8_t>(0x80u >> (x & 7));
    }
}

}  // namespace

int32_t noiseRemoval(const void* pSrc, void** ppDes, uint32_t width, uint32_t height, uint8_t ratio,
                     uint8_t dotsNumber, char mode, uint8_t isZeroBlack)
{
    if (mode != 'b')
        return kBadMode;
    const uint64_t pixels = uint64_t{width} * height;
    if (pixels == 0)
        return kDone;
    const uint64_t rowBytes = (uint64_t{width} + 7) / 8;
    const auto* src = static_cast<const uint8_t*>(pSrc);

    // U, R and the column counts T, all from the library's allocator and
    // released together on every exit.
    auto* U = static_cast<uint8_t*>(LFAllocateSize(nullptr, pixels, LF_ALLOC_ZEROFILL));
    auto* R = U == nullptr
                  ? nullptr
                  : static_cast<uint8_t*>(LFAllocateSize(nullptr, pixels, LF_ALLOC_ZEROFILL));
    auto* T = R == nullptr ? nullptr
                           : static_cast<int32_t*>(LFAllocateSize(
                                 nullptr, uint64_t{width} * sizeof(int32_t), LF_ALLOC_ZEROFILL));
    const auto release = [&] {
        FreeMemory(U);
        FreeMemory(R);
        FreeMemory(T);
    };
    if (T == nullptr) {
        release();
        return kNoMemory;
    }
    for (uint32_t y = 0; y < height; ++y) {
        uint8_t* row = U + uint64_t{y} * width;
        bpUnpackRow(src + uint64_t{y} * rowBytes, row, width, isZeroBlack != 0);
        std::copy(row, row + width, R + uint64_t{y} * width);
    }

    // T of every column for the current row, built for row 0 from rows
    // 0 .. r and then carried down.
    const uint32_t r = ratio;
    const uint32_t firstRows = std::min<uint64_t>(r, height - 1);
    for (uint32_t y = 0; y <= firstRows; ++y)
        bpAddRowSegments(U + uint64_t{y} * width, width, r, 1, T);
    for (uint32_t y = 0; y < height; ++y) {
        if (y > 0) {
            const uint64_t entering = uint64_t{y} + r;
            if (entering < height)
                bpAddRowSegments(U + entering * width, width, r, 1, T);
            if (y >= r + 1)
                bpAddRowSegments(U + uint64_t{y - r - 1} * width, width, r, -1, T);
        }
        uint8_t* out = R + uint64_t{y} * width;
        for (uint32_t x = 0; x < width; ++x) {
            if (static_cast<uint32_t>(T[x]) <= dotsNumber)
                out[x] = kWhite;
        }
    }

    // The source has been read whole into U, so it may be overwritten.
    uint8_t* dst = nullptr;
    if (*ppDes == pSrc) {
        dst = static_cast<uint8_t*>(*ppDes);
    } else {
        void* block = LFAllocateSize(*ppDes, rowBytes * height, LF_ALLOC_ZEROFILL);
        if (block == nullptr) {
            release();
            return kNoMemory;
        }
        *ppDes = block;
        dst = static_cast<uint8_t*>(block);
    }
    for (uint32_t y = 0; y < height; ++y)
        bpPackRow(R + uint64_t{y} * width, dst + uint64_t{y} * rowBytes, width);
    release();
    return kDone;
}
