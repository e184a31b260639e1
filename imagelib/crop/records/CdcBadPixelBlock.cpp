/*
 * Builds and frees the single block behind a strip's column flags and column table.
 * cdcNewBadPixelBlock releases any old block first, so the views and count in CDCInputInfo point
 * only into the current block or are empty.
 */
#include "crop/records/CdcBadPixelBlock.h"

#include "crop/records/CdcAllocate.h"

#include <algorithm>
#include <cstring>

uint64_t cdcBadPixelBlockSize(int32_t width, int32_t XResolution)
{
    return 3 * static_cast<uint64_t>(std::max(width, 0)) +
           6 * static_cast<uint64_t>(std::max(XResolution, 0));
}

void cdcReleaseBadPixelBlock(CDCInputInfo* pIn)
{
    cdcReleaseBlock(pIn->pBadPixelBlock);
    pIn->pBadPixelMap = nullptr;
    pIn->pBadPixelPos = nullptr;
    pIn->nBadPixels = 0;
}

bool cdcNewBadPixelBlock(CDCInputInfo* pIn, int32_t width)
{
    cdcReleaseBadPixelBlock(pIn);
    const uint64_t reach = static_cast<uint64_t>(std::max(pIn->XResolution, 0));
    const uint64_t columns = static_cast<uint64_t>(std::max(width, 0));
    const uint64_t flagBytes = 2 * reach + columns;
    // Rounds the flag bytes up to even so the 16-bit table is aligned: width 5 and XResolution 2
    // give 9 flag bytes, the table at byte 10, 9 entries, 28 bytes in all.
    const uint64_t tableOffset = flagBytes + (flagBytes & 1);
    const uint64_t tableEntries = columns + 2 * reach;
    auto* block = static_cast<uint8_t*>(
        cdcAllocateRetry(nullptr, tableOffset + tableEntries * sizeof(uint16_t)));
    if (block == nullptr)
        return false;

    // Zeroes both margins and the padding byte; the middle run is then marked good.
    std::memset(block, 0, tableOffset);
    std::memset(block + reach, kCdcColumnGood, columns);
    auto* table = reinterpret_cast<uint16_t*>(block + tableOffset);
    const auto last = static_cast<uint16_t>(columns > 0 ? columns - 1 : 0);
    std::fill(table, table + reach, uint16_t{0});
    for (uint64_t x = 0; x < columns; ++x)
        table[reach + x] = static_cast<uint16_t>(x);
    std::fill(table + reach + columns, table + tableEntries, last);

    pIn->pBadPixelBlock = block;
    pIn->pBadPixelMap = block + reach;
    pIn->pBadPixelPos = table + reach;
    pIn->nBadPixels = width;
    return true;
}
