/*
 * Copies a held carrier-sheet side, line by line, into a caller's buffer. cdcsGetCSImage first
 * checks the destination and that the side was made ready. It then copies lHeight lines, each as
 * long as the shortest of the side's line step, its width in bytes and the destination step,
 * clamped at 0.
 */
#include "crop/carrier/CdcsSideCopy.h"

#include "crop/records/CdcLog.h"
#include "crop/records/CdcResult.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

int cdcsGetCSImage(uint8_t* dst, int dstBytesPerLine, CSImageInfo* pInfo, CSImage* pSide)
{
    if (dstBytesPerLine <= 0 || dst == nullptr || pSide == nullptr) {
        CDC_LOG(kCdcLogError, kCdcUnitCsReadData, "Error!! Wrong parameters.\n");
        return CDC_BAD_PARAMETER;
    }
    const CSImage& side = *pSide;
    if (side.nIsReady == 0) {
        CDC_LOG(kCdcLogError, kCdcUnitCsReadData, "Error!! Wrong calling sequence.\n");
        return CDC_BAD_PARAMETER;
    }
    const int64_t widthBytes = int64_t{side.lWidth} * pInfo->lBytesPerPixel;
    const int64_t lineBytes = std::max<int64_t>(
        0, std::min({int64_t{side.lBytesPerLine}, widthBytes, int64_t{dstBytesPerLine}}));
    for (int32_t y = 0; y < side.lHeight; ++y)
        std::memcpy(dst + ptrdiff_t{dstBytesPerLine} * y,
                    side.pData + ptrdiff_t{side.lBytesPerLine} * y, static_cast<size_t>(lineBytes));
    return CDC_SUCCESS;
}
