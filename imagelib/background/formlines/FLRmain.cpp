// FLRmain - form-line removal of a 1-bit page: the label map, the profiles
// and the two passes, then the page written back from the map.
#include "background/Background.h"
#include "background/formlines/FLRFormLines.h"

#include "frame/Public.h"
#include "frame/ZTconversions.h"
#include "frame/ZTresources.h"

#include <algorithm>
#include <climits>

// Removes form lines from a packed 1-bit page. The page becomes a byte label map, and its black
// counts are projected onto columns and rows. Columns and then rows above a threshold are flagged
// and handed to the vertical and then the horizontal pass, and the map is packed back to 1 bit
// with values 0..31 black. FLRGetDistances turns the resolution into the pass distances; at 300
// dpi, mm20 = 236 (236.2 rounded), mm12 = 141, mm4 = 47, mm3 = 35 and mm2 = 23. Every working
// block is tracked under one key and released on each exit.
FLRDistances FLRGetDistances(int32_t dpi)
{
    FLRDistances d;
    d.mm20 = static_cast<int32_t>(dpi * 20 / 25.4 + 0.5);
    d.mm12 = static_cast<int32_t>(dpi * 12 / 25.4);
    d.mm4 = static_cast<int32_t>(dpi * 4 / 25.4);
    d.mm3 = d.mm12 / 4;
    d.mm2 = static_cast<int32_t>(dpi * 2 / 25.4);
    return d;
}

int32_t FLRmain(const uint8_t* pData, int32_t width, int32_t height, int32_t bytesPerLine,
                int32_t dpi, void** ppOut, uint16_t* pOutBytesPerLine)
{
    if (pData == nullptr || ppOut == nullptr || width < 1 || height < 1 || bytesPerLine < 0)
        return FLR_BAD_ARGUMENT;
    const FLRDistances d = FLRGetDistances(dpi);
    // mm2 is capped so that run widths fit a byte; it is 23 at 300 dpi and first exceeds 127 at
    // 1626 dpi.
    if (d.mm2 > kFlrMaxTwoMillimetres)
        return FLR_BAD_ARGUMENT;

    // A null *ppOut means this call owns the output: it is allocated zero-filled at height x
    // bytesPerLine bytes (at least one) and freed again if a later step fails. A caller's block is
    // only resized at the end.
    const bool ownOutput = *ppOut == nullptr;
    if (ownOutput) {
        const uint64_t size = static_cast<uint64_t>(height) * static_cast<uint64_t>(bytesPerLine);
        *ppOut = LFAllocateSize(nullptr, std::max<uint64_t>(size, 1), LF_ALLOC_ZEROFILL);
        if (*ppOut == nullptr)
            return FLR_NO_MEMORY;
    }

    const void* key = reinterpret_cast<const void*>(&FLRmain);
    // A working block that cannot be had ends the call: the tracked blocks
    // go, and so does an output block this call allocated.
    auto noMemory = [&]() {
        if (ownOutput) {
            FreeMemory(*ppOut);
            *ppOut = nullptr;
        }
        return ZTReleaseResourcesWhenExitFunction(FLR_NO_MEMORY, key);
    };
    // The utility calls take int sizes, so the one-byte-a-pixel map must stay within INT_MAX
    // bytes.
    auto fits = [](uint64_t size) { return size <= INT_MAX; };
    const uint64_t pixels = static_cast<uint64_t>(width) * static_cast<uint64_t>(height);
    if (!fits(pixels))
        return noMemory();

    // The map reads the page at its packed row, 128 for white, 0 for black.
    uint8_t* pMap = nullptr;
    if (ZTBWTo2ValueGray(const_cast<uint8_t*>(pData), width, height, 0, &pMap, 0,
                         ZT_OUTPUT_ALLOCATE, 1, key) != ZT_OK)
        return noMemory();
    int* pColumns = nullptr;
    int* pRows = nullptr;
    if (ZTProjectGrayLevelsOfAGrayImgToXYAxis(pMap, width, height, &pColumns, &pRows, kFlrBlack,
                                              kFlrLastCounted, 3, key) != ZT_OK)
        return noMemory();

    uint8_t* pFlags = nullptr;
    int32_t flagsLength = 0;
    uint8_t* pWork = nullptr;
    int32_t workLength = 0;
    // A column is flagged when it holds more than min(height / 8, mm20) black pixels; at 300 dpi
    // and height 3300 that is min(412, 236) = 236. The flag and work blocks are grown in place for
    // the row pass.
    if (FLRGetCandidateLineViaThresholdOfNumber(pColumns, width, &pFlags, &flagsLength,
                                                FLR_ALLOCATE, std::min(height / 8, d.mm20),
                                                key) != FLR_OK ||
        FLRremoveVerLinesMain(pMap, width, height, dpi, d.mm2, pFlags, width, &pWork, &workLength,
                              FLR_ALLOCATE, d.mm12, key) != FLR_OK)
        return noMemory();
    // The rows are judged by their counts from before the vertical pass.
    if (FLRGetCandidateLineViaThresholdOfNumber(pRows, height, &pFlags, &flagsLength, FLR_ALLOCATE,
                                                std::min(width / 8, d.mm20), key) != FLR_OK ||
        FLRremoveHorLinesMain(pMap, width, height, dpi, d.mm2, pFlags, height, &pWork, &workLength,
                              FLR_ALLOCATE, d.mm12, key) != FLR_OK)
        return noMemory();

    // Output rows are packed to whole bytes, so width 2550 gives 319 bytes a row. *ppOut is
    // resized to this, whatever the input's bytesPerLine was.
    const uint64_t rowBytes = (static_cast<uint64_t>(width) + 7) / 8;
    const uint64_t outSize = rowBytes * static_cast<uint64_t>(height);
    void* pOut = LFAllocateSize(*ppOut, outSize, 0);
    if (pOut == nullptr)
        return noMemory();
    *ppOut = pOut;
    uint16_t outBytesPerLine = 0;
    // Map values 0..31 (pixels never marked removed) become black, and 32 and above white, so
    // pixels whitened by either pass come out white.
    ZTGrayToBW_V2(pMap, width, height, kFlrBlack, kFlrLastBlack, pOut, static_cast<int>(outSize),
                  ZT_OUTPUT_BUFFER, &outBytesPerLine, key);
    if (pOutBytesPerLine != nullptr)
        *pOutBytesPerLine = outBytesPerLine;
    return ZTReleaseResourcesWhenExitFunction(FLR_OK, key);
}
