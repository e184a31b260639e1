// AOQueryRecord - a contour's features as the matcher compares them:
//
//   AOMakeQueryRecord   centre, distances, distanceFn and ft of a contour
//
// The distance of every point from the points' gravity centre, taken in
// contour order from point 0, is resampled to 128 samples round the
// closed contour and scaled so that the largest is 128. distanceFn holds
// the samples truncated; ft the magnitudes of the first 16 coefficients
// of their forward transform (the untruncated samples), 10000 for
// coefficient 0. The magnitudes do not depend on where the contour
// begins, so a query from any start point meets a reference measured from
// its own start point. The reference tables are measured by this same
// routine, from their start point.
#include "orientation/matcher/AOanalysis.h"

#include "frame/LFmath.h"
#include "frame/ZTcontourTransforms.h"
#include "frame/ZTfourier.h"

#include <cmath>

namespace {

constexpr int32_t kProfileLog2 = 7;
constexpr int32_t kProfileSamples = 1 << kProfileLog2;  // 128
constexpr int32_t kProfilePeak = 128;
constexpr int32_t kDescriptors = 16;
constexpr double kDescriptorScale = 10000.0;

static_assert(sizeof(AOCharRecord::distanceFn) == kProfileSamples, "one byte a sample");
static_assert(sizeof(AOCharRecord::ft) == kDescriptors * sizeof(int32_t), "16 descriptors");

}  // namespace

int32_t AOMakeQueryRecord(const int32_t* pPoints, int32_t nPointCount, double adCentre[2],
                          double* pDistances, AOCharRecord* pQuery, AOTransformTables* pTables,
                          const void* pKey)
{
    if (pPoints == nullptr || nPointCount < 1 || adCentre == nullptr || pDistances == nullptr ||
        pQuery == nullptr)
        return ZT_BAD_ARGUMENT;
    LFGetDoubleGravityCenterFromIntPointsArray(pPoints, nPointCount, adCentre);
    ZTGetDoubleDistanceFunctionFromIntPointsArray(pPoints, nPointCount, adCentre, &pDistances,
                                                  pKey);

    double profile[kProfileSamples];
    ZTScalingSampleNumberDouble(profile, kProfileSamples, kProfilePeak, pDistances, nPointCount);
    for (int32_t s = 0; s < kProfileSamples; ++s)
        pQuery->distanceFn[s] = static_cast<uint8_t>(std::trunc(profile[s]));

    ZTComplex transform[kProfileSamples];
    double magnitudes[kProfileSamples];
    ZTComplex* pTransform = transform;
    double* pMagnitudes = magnitudes;
    const int32_t nTransform =
        pTables != nullptr ? ZT1DFFT(profile, &pTransform, kProfileLog2, ZT_FT_FORWARD, ZT_FT_REAL,
                                     &pTables->pCos, &pTables->pSin, &pTables->pWork, pKey)
                           : ZT1DFFT(profile, &pTransform, kProfileLog2, ZT_FT_FORWARD, ZT_FT_REAL,
                                     nullptr, nullptr, nullptr, pKey);
    if (nTransform != ZT_OK)
        return nTransform;
    const int32_t nSpectrum =
        ZTFTNormalizedSpectrum(transform, &pMagnitudes, kProfileSamples, kDescriptorScale, pKey);
    if (nSpectrum != ZT_OK)
        return nSpectrum;
    for (int32_t k = 0; k < kDescriptors; ++k)
        pQuery->ft[k] = static_cast<int32_t>(std::trunc(magnitudes[k]));
    return ZT_OK;
}
