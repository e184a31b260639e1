// AOMatchLookups - the matcher's four lookups of a query in a group of
// reference records:
//
//   AOGetMostMatchingIndexViaInnerProduct              projection residual
//   AOGetArrayOfMostMatchingCharsViaDirectDifference   nearest by L1 distance
//   AOGetDistanceOffsetIndex                           coarse start point
//   AOGetAccurateIndex                                 refined start point
//
// The first two compare the start-free descriptors ft and run over a
// whole group; the order of the records breaks every tie (the earlier
// record wins). The last two find where on the query's contour the
// reference's start point lies: first as a profile offset by circular
// correlation of the distanceFn bytes, then as a contour index by the
// pixel distances around it. The refined search compares whole pixel
// distances with the reference's 0..128 bytes as they stand; it is not
// brought to their scale.
#include "orientation/matcher/AOExamSteps.h"
#include "orientation/matcher/AOanalysis.h"

#include <climits>
#include <cmath>
#include <cstdlib>

namespace {

constexpr int32_t kDescriptors = 16;
constexpr int32_t kProfileSamples = 128;
constexpr double kNoResidual = 1e11;  // the projection scan starts here
// The refined start's pattern: the reference's 8 samples before its start
// point and the 8 from it.
constexpr int32_t kPatternHalf = 8;
constexpr int32_t kPatternSize = 2 * kPatternHalf;

// Sum |q[k] - t[k]| over the descriptors, held within int32.
int32_t DescriptorDistance(const AOCharRecord& query, const AOCharRecord& record)
{
    int64_t sum = 0;
    for (int32_t k = 0; k < kDescriptors; ++k)
        sum += std::llabs(int64_t{query.ft[k]} - record.ft[k]);
    return sum > INT32_MAX ? INT32_MAX : static_cast<int32_t>(sum);
}

}  // namespace

extern "C" int32_t AOGetMostMatchingIndexViaInnerProduct(const AOCharRecord* pTable, int32_t nCount,
                                                         const AOCharRecord* pQuery,
                                                         AOInnerProductMatch* pOut)
{
    AOInnerProductMatch best = {-1, kNoResidual};
    if (pTable != nullptr && pQuery != nullptr && nCount > 0) {
        long double s = 0;
        for (int32_t k = 0; k < kDescriptors; ++k)
            s += static_cast<long double>(pQuery->ft[k]) * pQuery->ft[k];
        // A query without descriptors has no line to project on.
        for (int32_t i = 0; s > 0 && i < nCount; ++i) {
            long double dot = 0;
            for (int32_t k = 0; k < kDescriptors; ++k)
                dot += static_cast<long double>(pQuery->ft[k]) * pTable[i].ft[k];
            const double residual = static_cast<double>(pTable[i].ftNorm2 - dot * dot / s);
            if (residual < best.residual)
                best = {i, residual};
        }
    }
    if (pOut != nullptr)
        *pOut = best;
    return best.index;
}

extern "C" int32_t
AOGetArrayOfMostMatchingCharsViaDirectDifference(const AOCharRecord* pTable, int32_t nCount,
                                                 const AOCharRecord* pQuery, AODistanceMatch* pList,
                                                 int32_t nCapacity, int32_t* pFound)
{
    int32_t found = 0;
    if (pTable != nullptr && pQuery != nullptr && pList != nullptr && nCapacity > 0) {
        for (int32_t i = 0; i < nCount; ++i) {
            const int32_t d = DescriptorDistance(*pQuery, pTable[i]);
            // Behind every entry at the same distance or nearer, so a full
            // list takes only a record strictly nearer than its last.
            int32_t at = 0;
            while (at < found && pList[at].distance <= d)
                ++at;
            if (at == nCapacity)
                continue;
            const int32_t last = found < nCapacity ? found++ : found - 1;
            for (int32_t j = last; j > at; --j)
                pList[j] = pList[j - 1];
            pList[at] = {i, d};
        }
    }
    if (pFound != nullptr)
        *pFound = found;
    return found > 0 ? pList[0].index : -1;
}

extern "C" int32_t AOGetDistanceOffsetIndex(const AOCharRecord* pReference,
                                            const AOCharRecord* pQuery)
{
    if (pReference == nullptr || pQuery == nullptr)
        return 0;
    int32_t bestOffset = 0;
    int32_t bestSum = 0;
    for (int32_t i = 0; i < kProfileSamples; ++i) {
        int32_t sum = 0;
        for (int32_t j = 0; j < kProfileSamples; ++j)
            sum +=
                int32_t{pQuery->distanceFn[(i + j) % kProfileSamples]} * pReference->distanceFn[j];
        if (sum > bestSum) {
            bestSum = sum;
            bestOffset = i;
        }
    }
    return bestOffset;
}

extern "C" int32_t AOGetAccurateIndex(const double* pDistances, int32_t nPointCount,
                                      const AOCharRecord* pReference, int32_t nCoarse)
{
    if (nPointCount < kProfileSamples || pDistances == nullptr || pReference == nullptr)
        return nCoarse;
    int32_t pattern[kPatternSize];
    for (int32_t s = 0; s < kPatternHalf; ++s) {
        pattern[s] = pReference->distanceFn[kProfileSamples - kPatternHalf + s];
        pattern[kPatternHalf + s] = pReference->distanceFn[s];
    }
    const int64_t step = nPointCount / kProfileSamples;
    int64_t bestPosition = int64_t{nCoarse} - step;
    double bestSum = 0.0;
    for (int64_t k = 0; k < 2 * step; ++k) {
        const int64_t p = int64_t{nCoarse} - step + k;
        double sum = 0.0;
        for (int32_t s = 0; s < kPatternSize; ++s) {
            const double d =
                pDistances[aoWrapIndex(p - kPatternHalf * step + s * step, nPointCount)];
            sum += std::fabs(pattern[s] - std::trunc(d));
        }
        if (k == 0 || sum < bestSum) {
            bestSum = sum;
            bestPosition = p;
        }
    }
    return aoWrapIndex(bestPosition, nPointCount);
}
