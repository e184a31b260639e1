// FilterGeneric - the generic plane-filter entries: the refusal rule, then
// the one- or three-channel variant by the channel count.
#include "background/filters/FilterPlanes.h"

#include "background/filters/FilterCore.h"

#include <cstdint>

namespace {

// The only depth the variants are called with: Dispatch passes this constant rather than the
// caller's lBits, which the refusal below has already required to equal it.
constexpr int32_t kBits = 8;

// The refusal (not 8 bits, neither 1 nor 3 channels, or a first reserved
// word set while the third reaches the width), else the one- or
// three-channel variant with the operation's parameters.
template <typename Variant, typename... Parameters>
int32_t Dispatch(Variant oneChannel, Variant threeChannels, const uint8_t* pSrc, uint8_t* pDst,
                 int32_t lColourSpace, int32_t lBits, int32_t lChannels, int32_t lWidth,
                 int32_t lHeight, int32_t lSrcStride, int32_t lDstStride, int32_t lReserved1,
                 int32_t lReserved3, int32_t lType, int32_t lHalf, Parameters... parameters)
{
    // Refusal returns kFilterNotSupported (-4) before any variant runs, for example at 16 bits, at
    // 4 channels, or with lReserved1 = 1 and lReserved3 = 640 for a width of 640. A nonzero
    // lReserved1 alone is accepted while lReserved3 stays below the width.
    if (lBits != kBits || (lChannels != 1 && lChannels != 3) ||
        (lReserved1 != 0 && lReserved3 >= lWidth))
        return kFilterNotSupported;
    // A channel count of 1 picks oneChannel, and every other count left after the check is 3. The
    // reserved words are not forwarded, and the operation's own parameters follow lType and lHalf
    // in the order the entry gave them.
    return (lChannels == 1 ? oneChannel : threeChannels)(pSrc, pDst, lColourSpace, kBits, lChannels,
                                                         lWidth, lHeight, lSrcStride, lDstStride,
                                                         lType, lHalf, parameters...);
}

}  // namespace

// The second reserved word is unnamed and never read by any of the four entries. Blur has one
// parameter of its own, lStrength.
int32_t LFFBlur(const uint8_t* pSrc, uint8_t* pDst, int32_t lColourSpace, int32_t lBits,
                int32_t lChannels, int32_t lWidth, int32_t lHeight, int32_t lSrcStride,
                int32_t lDstStride, int32_t lReserved1, int32_t, int32_t lReserved3, int32_t lType,
                int32_t lHalf, int32_t lStrength)
{
    // Both variants have one type, so the conditional in Dispatch can choose between them as plain
    // function pointers.
    return Dispatch(LFFBlur_8u_C1, LFFBlur_8u_C3, pSrc, pDst, lColourSpace, lBits, lChannels,
                    lWidth, lHeight, lSrcStride, lDstStride, lReserved1, lReserved3, lType, lHalf,
                    lStrength);
}

// Same refusal and choice of variant as LFFBlur, with lAmount as the single parameter after the
// half-size.
int32_t LFFSharpen(const uint8_t* pSrc, uint8_t* pDst, int32_t lColourSpace, int32_t lBits,
                   int32_t lChannels, int32_t lWidth, int32_t lHeight, int32_t lSrcStride,
                   int32_t lDstStride, int32_t lReserved1, int32_t, int32_t lReserved3,
                   int32_t lType, int32_t lHalf, int32_t lAmount)
{
    return Dispatch(LFFSharpen_8u_C1, LFFSharpen_8u_C3, pSrc, pDst, lColourSpace, lBits, lChannels,
                    lWidth, lHeight, lSrcStride, lDstStride, lReserved1, lReserved3, lType, lHalf,
                    lAmount);
}

// Takes two parameters of its own, threshold and then amount, which reach the variant in that
// order.
int32_t LFFUnsharpMask(const uint8_t* pSrc, uint8_t* pDst, int32_t lColourSpace, int32_t lBits,
                       int32_t lChannels, int32_t lWidth, int32_t lHeight, int32_t lSrcStride,
                       int32_t lDstStride, int32_t lReserved1, int32_t, int32_t lReserved3,
                       int32_t lType, int32_t lHalf, int32_t lThreshold, int32_t lAmount)
{
    return Dispatch(LFFUnsharpMask_8u_C1, LFFUnsharpMask_8u_C3, pSrc, pDst, lColourSpace, lBits,
                    lChannels, lWidth, lHeight, lSrcStride, lDstStride, lReserved1, lReserved3,
                    lType, lHalf, lThreshold, lAmount);
}

// Same argument shape as LFFUnsharpMask, threshold then amount, dispatched to its own pair of
// variants.
int32_t LFFUnblurMask(const uint8_t* pSrc, uint8_t* pDst, int32_t lColourSpace, int32_t lBits,
                      int32_t lChannels, int32_t lWidth, int32_t lHeight, int32_t lSrcStride,
                      int32_t lDstStride, int32_t lReserved1, int32_t, int32_t lReserved3,
                      int32_t lType, int32_t lHalf, int32_t lThreshold, int32_t lAmount)
{
    return Dispatch(LFFUnblurMask_8u_C1, LFFUnblurMask_8u_C3, pSrc, pDst, lColourSpace, lBits,
                    lChannels, lWidth, lHeight, lSrcStride, lDstStride, lReserved1, lReserved3,
                    lType, lHalf, lThreshold, lAmount);
}
