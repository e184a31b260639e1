/*
 * Defines the carrier-sheet statics, all zero at load, and resets a held side by freeing its block
 * and clearing every field, ignoring null.
 */
#include "crop/records/CdcCarrierSheet.h"

#include "lumenforge.h"

int32_t nUseSheetType = 0;
int32_t lCSDstWidth = 0;
int32_t lCSDstHeight = 0;
CSImageInfo csImageInfo{};
CSImage csImageA{};
CSImage csImageB{};
CSOutputInfo csImageOut{};

int LFIsCarrierSheet()
{
    return csImageInfo.IsCarrierSheet;
}

void cdcsResetImage(CSImage* pImage)
{
    if (pImage == nullptr)
        return;
    FreeMemory(pImage->pBlock);
    *pImage = CSImage{};
}
