// ZTprincipalAxes - covariance sums of a point set and the closed-form
// eigen decomposition of a symmetric 2 x 2 matrix.
#include "frame/ZTprincipalAxes.h"

#include "frame/LFmath.h"
#include "frame/ZTintCoupleList.h"

#include <cmath>

namespace {

bool Symmetric(const double adM[4])
{
    // Compares the two off-diagonal entries for exact equality; both eigen functions reject any
    // matrix that fails this.
    return adM[1] == adM[2];
}

// (a, b) scaled to length 1.
void StoreUnit(double a, double b, double adU[2])
{
    // A zero vector would give a zero length. The callers here pass only vectors whose first
    // component is non-zero.
    const double dLength = std::sqrt(a * a + b * b);
    adU[0] = a / dLength;
    adU[1] = b / dLength;
}

// The mean of the points, taken through a temporary list as the list
// helpers compute it. False when the list cannot be built.
bool MeanOf(const ZTPointSet& set, double adCenter[2])
{
    IntCoupleLink* pList = ZTConvertIntCoupleArrayToIntCoupleLinkList(set.pPoints, set.nCount);
    if (pList == nullptr)
        return false;
    LFGetDoubleGravityCenterFromIntPointsLinkList(pList, adCenter);
    ZTReleaseIntCoupleLinkList(&pList);
    return true;
}

}  // namespace

extern "C" {

int ZTGet2by2DoubleCovariantMatrixByOuterContour(ZTPointSet** ppSet, const double* adCenter,
                                                 double adM[4])
{
    if (ppSet == nullptr || *ppSet == nullptr || adM == nullptr)
        return ZT_BAD_ARGUMENT;
    const ZTPointSet& set = **ppSet;
    if (set.nCount < 0 || (set.nCount > 0 && set.pPoints == nullptr))
        return ZT_BAD_ARGUMENT;
    // The matrix is zeroed before every later exit, so an empty set returns all zeros with ZT_OK.
    adM[0] = adM[1] = adM[2] = adM[3] = 0.0;
    if (set.nCount == 0)
        return ZT_OK;
    double adMean[2];
    // With a NULL center, the points' own mean is used.
    if (adCenter == nullptr) {
        if (!MeanOf(set, adMean))
            return ZT_NO_MEMORY;
        adCenter = adMean;
    }
    double dXX = 0.0, dXY = 0.0, dYY = 0.0;
    // The sums are not divided by the count. Example: points (0, 0) and (2, 0) with mean (1, 0)
    // give adM = {2, 0, 0, 0}.
    for (int64_t i = 0; i < 2 * int64_t{set.nCount}; i += 2) {
        const double dx = set.pPoints[i] - adCenter[0];
        const double dy = set.pPoints[i + 1] - adCenter[1];
        dXX += dx * dx;
        dXY += dx * dy;
        dYY += dy * dy;
    }
    adM[0] = dXX;
    adM[1] = adM[2] = dXY;
    adM[3] = dYY;
    return ZT_OK;
}

int ZTGetEigenvaluesOfA2by2SymmetricDoubleMatrix(const double adM[4], double* pL1, double* pL2)
{
    if (adM == nullptr || pL1 == nullptr || pL2 == nullptr || !Symmetric(adM))
        return ZT_BAD_ARGUMENT;
    const double dDiff = adM[0] - adM[3];
    // d is the gap between the two roots, so L1 >= L2. Example: {2, 1, 1, 2} gives d = 2, L1 = 3
    // and L2 = 1.
    const double d = std::sqrt(dDiff * dDiff + 4.0 * adM[1] * adM[1]);
    *pL1 = (adM[0] + adM[3] + d) / 2.0;
    *pL2 = (adM[0] + adM[3] - d) / 2.0;
    return ZT_OK;
}

int ZTGetEigenvectorsOfA2by2SymmetricDoubleMatrix(const double adM[4], double dL1, double dL2,
                                                  double adU1[2], double adU2[2])
{
    if (adM == nullptr || adU1 == nullptr || adU2 == nullptr || !Symmetric(adM))
        return ZT_BAD_ARGUMENT;
    if (adM[1] != 0.0) {
        // For off-diagonal b, the vector (b, L - a) satisfies the first row a x + b y = L x. For
        // {2, 1, 1, 2}, L1 = 3 and L2 = 1 give (1, 1)/√2 and (1, -1)/√2.
        StoreUnit(adM[1], dL1 - adM[0], adU1);
        StoreUnit(adM[1], dL2 - adM[0], adU2);
        return ZT_OK;
    }
    // For a diagonal matrix, L1 is the larger diagonal entry. U1 is the axis holding it and U2 is
    // the other; equal entries put the x axis first.
    const bool bXFirst = adM[0] >= adM[3];
    adU1[0] = bXFirst ? 1.0 : 0.0;
    adU1[1] = bXFirst ? 0.0 : 1.0;
    adU2[0] = adU1[1];
    adU2[1] = adU1[0];
    return ZT_OK;
}

}  // extern "C"
