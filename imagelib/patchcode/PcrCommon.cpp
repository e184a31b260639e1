// PcrCommon - the type tables of the patch-code sheets.
#include "patchcode/PcrCommon.h"

const int32_t pcrTypeToPattern[kPcrTypeCount] = {
    7,   // -1034 Patch 10: narrow wide wide wide
    11,  // -1033 Patch 9: wide narrow wide wide
    13,  // -1032 Patch 8: wide wide narrow wide
    14,  // -1031 Patch 7: wide wide wide narrow
    3,   // -1030 Patch 6: narrow narrow wide wide
    5,   // -1029 Patch 5: narrow wide narrow wide
    6,   // -1028 Patch 4: narrow wide wide narrow
    10,  // -1027 Patch 3: wide narrow wide narrow
    9,   // -1026 Patch 2: wide narrow narrow wide
    12,  // -1025 Patch 1: wide wide narrow narrow
};

// Patterns 4 and 8 (a single wide bar) name no type.
const int32_t pcrPatternToType[kPcrPatternCount] = {
    -1030,  // 3
    0,      // 4
    -1029,  // 5
    -1028,  // 6
    -1034,  // 7
    0,      // 8
    -1026,  // 9
    -1027,  // 10
    -1033,  // 11
    -1025,  // 12
    -1032,  // 13
    -1031,  // 14
};

int32_t pcrPatternOfType(int32_t lType)
{
    if (lType < kPcrTypeFirst || lType > kPcrTypeLast)
        return 0;
    return pcrTypeToPattern[lType - kPcrTypeFirst];
}

int32_t pcrTypeOfPattern(int32_t lPattern)
{
    if (lPattern < kPcrPatternFirst || lPattern >= kPcrPatternFirst + kPcrPatternCount)
        return 0;
    return pcrPatternToType[lPattern - kPcrPatternFirst];
}

int32_t pcrCheckPage(const char* pUnit, const char* pFunction, const void* pBuffer,
                     int32_t lBitsPerChannel, int32_t lChannels, int32_t lWidth, int32_t lHeight,
                     int32_t lStride, int32_t lXResolution, int32_t lYResolution)
{
    // The stride must hold the partial last byte of a 1-bit row too: the
    // creator's whitening writes it.
    const int64_t packed = (int64_t{lBitsPerChannel} * lChannels * lWidth + 7) / 8;
    if (pBuffer == nullptr || lWidth <= 0 || lHeight <= 0 || lStride <= 0 || lStride < packed) {
        MDBG(kPcrLogError, "", "", "[%s:%d] %s Error!! Wrong parameters!!\n", pUnit, __LINE__,
             pFunction);
        return kPcrBadParameter;
    }
    const bool depthSupported = (lBitsPerChannel == 1 && lChannels == 1) ||
                                (lBitsPerChannel == 8 && (lChannels == 1 || lChannels == 3));
    if (!depthSupported || lXResolution < kPcrMinResolution || lYResolution < kPcrMinResolution) {
        MDBG(kPcrLogError, "", "", "[%s:%d] %s Error!! Not support!!\n", pUnit, __LINE__,
             pFunction);
        return kPcrNotSupported;
    }
    return kPcrOk;
}
