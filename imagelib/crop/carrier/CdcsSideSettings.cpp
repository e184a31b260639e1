/*
 * Stores a carrier-sheet side and its background state for the analysis. cdcsSetCSImage empties
 * the record first and then checks the size and the arguments. It allocates height x bytesPerLine
 * bytes and copies the lines into that block, marking the record ready only after the copy.
 * cdcsGetCSParameters copies one side's ready flag and background value from the background record
 * into the sheet's copies.
 */
#include "crop/carrier/CdcsSideSettings.h"

#include "crop/records/CdcAllocate.h"
#include "crop/records/CdcLog.h"
#include "crop/records/CdcRecordSets.h"
#include "crop/records/CdcResult.h"

#include <algorithm>
#include <cstring>

int cdcsSetCSImage(CSImage* pImage, const uint8_t* source, int bytesPerPixel, int width, int height,
                   int bytesPerLine)
{
    cdcsResetImage(pImage);
    int result = CDC_SUCCESS;
    // The size is checked before the arguments, so an empty image reports CDC_NO_OUTPUT_IMAGE even
    // when a pointer is also null.
    if (height < 1 || width < 1) {
        CDC_LOG(kCdcLogError, kCdcUnitCsSettings, "Error!! No output image.\n");
        result = CDC_NO_OUTPUT_IMAGE;
    } else if (bytesPerLine < 1 || pImage == nullptr || source == nullptr) {
        CDC_LOG(kCdcLogError, kCdcUnitCsSettings, "Error!! Wrong parameters.\n");
        result = CDC_BAD_PARAMETER;
    } else {
        const uint64_t step = static_cast<uint64_t>(bytesPerLine);
        const uint64_t size = static_cast<uint64_t>(height) * step;
        auto* block = static_cast<uint8_t*>(cdcAllocateRetry(nullptr, size));
        if (block == nullptr) {
            CDC_LOG(kCdcLogError, kCdcUnitCsSettings,
                    "Error!! - Memory allocated. AllocatedSize=%u\n", static_cast<unsigned>(size));
            result = CDC_NO_MEMORY;
        } else {
            // A line step shorter than the row never lets a line run into the next.
            const uint64_t row =
                std::min<uint64_t>(static_cast<uint64_t>(width) * bytesPerPixel, step);
            for (int y = 0; y < height; ++y)
                std::memcpy(block + y * step, source + y * step, row);
            pImage->pBlock = block;
            pImage->pData = block;
            pImage->lWidth = width;
            pImage->lHeight = height;
            pImage->lBytesPerLine = bytesPerLine;
            pImage->nIsReady = 1;
        }
    }
    if (pImage != nullptr)
        CDC_LOG(kCdcLogSettings, kCdcUnitCsSettings, "Out: pInImage->nIsReady=%d\n",
                pImage->nIsReady);
    return result;
}

void cdcsGetCSParameters(int rear, CSImageInfo* pInfo)
{
    if (pInfo == nullptr)
        return;
    const CDCBackground* bg = cdcGetCDCBackground();
    // Any non-zero rear reads index 1 and fills only the rear fields. A rear of 0 reads index 0
    // and fills only the front fields. The other side's fields are left as they were.
    const int side = rear != 0 ? 1 : 0;
    if (side == 1) {
        pInfo->nRearBgReady = bg->nIsBgReady[side];
        pInfo->nRearBgVal = bg->backgroundVal[side];
    } else {
        pInfo->nFrontBgReady = bg->nIsBgReady[side];
        pInfo->nFrontBgVal = bg->backgroundVal[side];
    }
}
