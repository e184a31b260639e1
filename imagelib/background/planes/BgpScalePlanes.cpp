// BgpScalePlanes - bgpScaleToRGBLCC: a page and its mask reduced to the
// detection planes through position tables.
#include "background/planes/BgpPlanes.h"

#include "background/common/BgpColorSpace.h"
#include "background/common/BgpCommon.h"
#include "background/filters/FilterPlanes.h"

#include <cstdint>
#include <cstring>
#include <initializer_list>

namespace {

constexpr const char* kUnit = "BGPInfoSettings";

// Where each output sample reads the page and the mask.
struct Tables {
    BgpPositionTable srcColumns, srcRows, maskColumns, maskRows;
};

// The reduction proper, into planes and label mask; returns the count.
template <int Channels>
int64_t Reduce(const uint8_t* pSrc, int32_t srcStride, const uint8_t* pPageMask, int32_t maskStride,
               uint8_t* const pRgb[3], uint8_t* const pLcc[3], uint8_t* pLabel, int32_t outWidth,
               int32_t outHeight, int32_t planeStride, int32_t labelStride, bool substitute,
               int32_t searchDistance, const Tables& t)
{
    // Row indices are widened to 64 bits before the stride multiply so large masks cannot overflow
    // 32-bit arithmetic. Substitute neighbours pass x or y up to searchDistance outside
    // 0..outWidth-1 or 0..outHeight-1, which is why the entry check bounds searchDistance by
    // kBgpTableMargin.
    auto maskAt = [&](int64_t x, int64_t y) {
        return pPageMask[int64_t{t.maskRows[y]} * maskStride + t.maskColumns[x]];
    };
    // The table gives a source column, and multiplying it by Channels turns it into a byte offset:
    // column 5 of an RGB row starts at byte 15.
    auto pixelAt = [&](int64_t x, int64_t y) {
        return pSrc + int64_t{t.srcRows[y]} * srcStride + int64_t{t.srcColumns[x]} * Channels;
    };
    // The first neighbour of (x, y) with mask 255, nearest first, in the
    // order left, right, above, below; NULL when there is none.
    auto substituteOf = [&](int64_t x, int64_t y) -> const uint8_t* {
        // Each distance is tried fully before the next, so nearness outranks direction: a below
        // neighbour at d = 1 wins over a left neighbour at d = 2.
        for (int64_t d = 1; d <= searchDistance; ++d) {
            const int64_t at[4][2] = {{x - d, y}, {x + d, y}, {x, y - d}, {x, y + d}};
            for (const auto& n : at)
                if (maskAt(n[0], n[1]) == kBgpMaskSet)
                    return pixelAt(n[0], n[1]);
        }
        // On NULL the caller keeps the sample's own pixel.
        return nullptr;
    };

    // Only samples whose own mask is set are counted; substituted samples are not.
    int64_t count = 0;
    for (int32_t y = 0; y < outHeight; ++y) {
        const int64_t planeRow = int64_t{y} * planeStride;
        uint8_t* label = pLabel + int64_t{y} * labelStride;
        for (int32_t x = 0; x < outWidth; ++x) {
            const uint8_t mask = maskAt(x, y);
            // The label keeps the sample's own mask value even when its pixel is replaced by a
            // neighbour's.
            label[x] = mask;
            const uint8_t* p = pixelAt(x, y);
            if (mask == kBgpMaskSet) {
                ++count;
            } else if (substitute) {
                if (const uint8_t* other = substituteOf(x, y))
                    p = other;
            }
            // One offset serves all six planes because they share planeStride.
            const int64_t at = planeRow + x;
            // Grey writes only plane 0 of each set here; planes 1 and 2 are filled after the
            // smoothing.
            if constexpr (Channels == 1) {
                pRgb[0][at] = p[0];
                pLcc[0][at] = p[0];
            } else {
                pRgb[0][at] = p[0];
                pRgb[1][at] = p[1];
                pRgb[2][at] = p[2];
                // The LCC comes from the same pixel as the RGB, substituted or not.
                bgpConvertRGBToLCC_BYTE(p[0], p[1], p[2], &pLcc[0][at], &pLcc[1][at], &pLcc[2][at]);
            }
        }
    }
    return count;
}

}  // namespace

int32_t bgpScaleToRGBLCC(const uint8_t* pSrc, const uint8_t* pPageMask,
                         uint8_t* const pRgbPlanes[3], uint8_t* const pLccPlanes[3],
                         uint8_t* pLabelMask, int64_t* pCount, int32_t bits, int32_t channels,
                         int32_t srcWidth, int32_t srcHeight, int32_t srcStride, int32_t srcXRes,
                         int32_t srcYRes, int32_t maskWidth, int32_t maskHeight, int32_t maskStride,
                         int32_t maskRes, int32_t outWidth, int32_t outHeight, int32_t planeStride,
                         int32_t labelStride, int32_t outRes, int32_t substitute,
                         int32_t searchDistance, int32_t blurType, int32_t blurHalfSize,
                         int32_t blurStrength)
{
    const BgpLog log(kUnit, __func__, kBgpStepLevel, __LINE__);
    // Zeroing first means every early return leaves the count at 0.
    if (pCount != nullptr)
        *pCount = 0;
    // This is true only when both arrays and all six plane pointers are non-NULL.
    bool planes = pRgbPlanes != nullptr && pLccPlanes != nullptr;
    for (int32_t c = 0; planes && c < 3; ++c)
        planes = pRgbPlanes[c] != nullptr && pLccPlanes[c] != nullptr;
    // The neighbour search reaches as far as the tables' margins.
    if (pSrc == nullptr || pPageMask == nullptr || !planes || pLabelMask == nullptr ||
        pCount == nullptr || bits != 8 || (channels != 1 && channels != 3) || srcWidth < 1 ||
        srcHeight < 1 || srcStride < int64_t{srcWidth} * channels || maskWidth < 1 ||
        maskHeight < 1 || maskStride < maskWidth || maskRes < kBgpLeastResolution || outWidth < 1 ||
        outHeight < 1 || planeStride < outWidth || labelStride < outWidth ||
        outRes < kBgpLeastResolution || (substitute != 0 && searchDistance > kBgpTableMargin))
        return log.WrongParameters(__LINE__);

    Tables t;
    // Columns use the x resolution and outWidth, and rows use the y resolution and outHeight. The
    // mask uses maskRes both ways. All four map from outRes.
    const struct {
        BgpPositionTable& table;
        int32_t srcRes, count, srcLength;
    } builds[] = {{t.srcColumns, srcXRes, outWidth, srcWidth},
                  {t.srcRows, srcYRes, outHeight, srcHeight},
                  {t.maskColumns, maskRes, outWidth, maskWidth},
                  {t.maskRows, maskRes, outHeight, maskHeight}};
    for (const auto& b : builds) {
        const int32_t result =
            bgpBuildPositions(log, __LINE__, b.table, outRes, b.srcRes, b.count, b.srcLength);
        // The first table that fails ends the call with its own code, and the planes are left
        // untouched.
        if (result != kBgpOk)
            return result;
    }

    const bool grey = channels == 1;
    const int64_t count = grey ? Reduce<1>(pSrc, srcStride, pPageMask, maskStride, pRgbPlanes,
                                           pLccPlanes, pLabelMask, outWidth, outHeight, planeStride,
                                           labelStride, substitute != 0, searchDistance, t)
                               : Reduce<3>(pSrc, srcStride, pPageMask, maskStride, pRgbPlanes,
                                           pLccPlanes, pLabelMask, outWidth, outHeight, planeStride,
                                           labelStride, substitute != 0, searchDistance, t);

    if (blurStrength > 0) {
        // On a grey page only plane 0 of each set is smoothed. Planes 1 and 2 are written
        // afterwards from the smoothed plane 0 or set to neutral chroma, so smoothing them would
        // be overwritten.
        const int32_t used = grey ? 1 : 3;
        for (uint8_t* const* set : {pRgbPlanes, pLccPlanes})
            for (int32_t c = 0; c < used; ++c) {
                const int32_t result =
                    LFFBlur_8u_C1(set[c], set[c], 0, 8, 1, outWidth, outHeight, planeStride,
                                  planeStride, blurType, blurHalfSize, blurStrength);
                // A result of 0 or below is a failure and is returned as is. The planes already
                // hold the unsmoothed reduction, and *pCount stays 0.
                if (result <= 0)
                    return log.Return(__LINE__, result);
            }
    }
    if (grey) {
        for (int32_t y = 0; y < outHeight; ++y) {
            const int64_t row = int64_t{y} * planeStride;
            // The copy follows the smoothing, so RGB planes 1 and 2 repeat the smoothed grey.
            std::memcpy(pRgbPlanes[1] + row, pRgbPlanes[0] + row, size_t(outWidth));
            std::memcpy(pRgbPlanes[2] + row, pRgbPlanes[0] + row, size_t(outWidth));
            std::memset(pLccPlanes[1] + row, kBgpNeutralChroma, size_t(outWidth));
            std::memset(pLccPlanes[2] + row, kBgpNeutralChroma, size_t(outWidth));
        }
    }
    *pCount = count;
    return log.Return(__LINE__, kBgpOk);
}
