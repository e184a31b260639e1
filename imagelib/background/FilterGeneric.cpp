// FilterGeneric - the generic plane-filter entries: the refusal rule, then
// the one- or three-channel variant by the channel count.
#include "background/FilterPlanes.h"

#include "background/FilterCore.h"

#include <cstdint>

namespace {

// The only sample depth the generic entries accept; once Refused has passed, lBits equals it, so
// the variants receive this constant in its place.
constexpr int32_t kBits = 8;

// The generic entries' refusal: not 8 bits, neither 1 nor 3 channels, or a
// first reserved word set while the third reaches the width.
bool Refused(int32_t lBits, int32_t lChannels, int32_t lWidth, int32_t lReserved1,
             int32_t lReserved3)
{
    // The width test counts only while lReserved1 is non-zero: with a width of 640, lReserved1 = 1
    // and lReserved3 = 640 is refused, while lReserved3 = 639 passes. The second reserved word is
    // not looked at.
    return lBits != kBits || (lChannels != 1 && lChannels != 3) ||
           (lReserved1 != 0 && lReserved3 >= lWidth);
}

}  // namespace

// Checks the arguments, then hands them to the one- or three-channel blur. None of the three
// reserved words is passed on, so the variants never see them.
int32_t LFFBlur(const uint8_t* pSrc, uint8_t* pDst, int32_t lColourSpace, int32_t lBits,
                int32_t lChannels, int32_t lWidth, int32_t lHeight, int32_t lSrcStride,
                int32_t lDstStride, int32_t lReserved1, int32_t, int32_t lReserved3, int32_t lType,
                int32_t lHalf, int32_t lStrength)
{
    if (Refused(lBits, lChannels, lWidth, lReserved1, lReserved3))
        return kFilterNotSupported;
    // Refused has already limited lChannels to 1 or 3, so any value other than 1 here means three
    // channels.
    auto* variant = lChannels == 1 ? LFFBlur_8u_C1 : LFFBlur_8u_C3;
    return variant(pSrc, pDst, lColourSpace, kBits, lChannels, lWidth, lHeight, lSrcStride,
                   lDstStride, lType, lHalf, lStrength);
}

// Follows the same order as LFFBlur: the refusal first, with no pixel read or written when it
// fails, then the variant with lAmount as its last argument.
int32_t LFFSharpen(const uint8_t* pSrc, uint8_t* pDst, int32_t lColourSpace, int32_t lBits,
                   int32_t lChannels, int32_t lWidth, int32_t lHeight, int32_t lSrcStride,
                   int32_t lDstStride, int32_t lReserved1, int32_t, int32_t lReserved3,
                   int32_t lType, int32_t lHalf, int32_t lAmount)
{
    if (Refused(lBits, lChannels, lWidth, lReserved1, lReserved3))
        return kFilterNotSupported;
    auto* variant = lChannels == 1 ? LFFSharpen_8u_C1 : LFFSharpen_8u_C3;
    return variant(pSrc, pDst, lColourSpace, kBits, lChannels, lWidth, lHeight, lSrcStride,
                   lDstStride, lType, lHalf, lAmount);
}

// Follows the same order as LFFBlur, passing lThreshold before lAmount to the variant.
int32_t LFFUnsharpMask(const uint8_t* pSrc, uint8_t* pDst, int32_t lColourSpace, int32_t lBits,
                       int32_t lChannels, int32_t lWidth, int32_t lHeight, int32_t lSrcStride,
                       int32_t lDstStride, int32_t lReserved1, int32_t, int32_t lReserved3,
                       int32_t lType, int32_t lHalf, int32_t lThreshold, int32_t lAmount)
{
    if (Refused(lBits, lChannels, lWidth, lReserved1, lReserved3))
        return kFilterNotSupported;
    auto* variant = lChannels == 1 ? LFFUnsharpMask_8u_C1 : LFFUnsharpMask_8u_C3;
    return variant(pSrc, pDst, lColourSpace, kBits, lChannels, lWidth, lHeight, lSrcStride,
                   lDstStride, lType, lHalf, lThreshold, lAmount);
}

// Mirrors LFFUnsharpMask argument for argument; only the variants differ.
int32_t LFFUnblurMask(const uint8_t* pSrc, uint8_t* pDst, int32_t lColourSpace, int32_t lBits,
                      int32_t lChannels, int32_t lWidth, int32_t lHeight, int32_t lSrcStride,
                      int32_t lDstStride, int32_t lReserved1, int32_t, int32_t lReserved3,
                      int32_t lType, int32_t lHalf, int32_t lThreshold, int32_t lAmount)
{
    if (Refused(lBits, lChannels, lWidth, lReserved1, lReserved3))
        return kFilterNotSupported;
    auto* variant = lChannels == 1 ? LFFUnblurMask_8u_C1 : LFFUnblurMask_8u_C3;
    return variant(pSrc, pDst, lColourSpace, kBits, lChannels, lWidth, lHeight, lSrcStride,
                   lDstStride, lType, lHalf, lThreshold, lAmount);
}
