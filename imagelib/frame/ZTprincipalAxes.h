// ZTprincipalAxes - the spread of a contour's points and its axes.
//
//   ZTGet2by2DoubleCovariantMatrixByOuterContour    covariance sums
//   ZTGetEigenvaluesOfA2by2SymmetricDoubleMatrix    l1 >= l2
//   ZTGetEigenvectorsOfA2by2SymmetricDoubleMatrix   unit vectors for l1, l2
//
// A 2 x 2 matrix is four doubles m0, m1, m2, m3 row by row; a matrix whose
// m1 and m2 differ is refused with ZT_BAD_ARGUMENT, as is a NULL pointer.
#pragma once

#include "frame/ZTresources.h"

#include <cstdint>

// A contour's points as its owner holds them: x, y int32_t pairs.
struct ZTPointSet {
    int32_t* pPoints;
    int32_t nCount;
};
static_assert(sizeof(ZTPointSet) == 2 * sizeof(void*), "ZTPointSet native layout");

extern "C" {

// m0 = sum dx^2, m1 = m2 = sum dx dy, m3 = sum dy^2 around adCenter, or
// around the points' mean when adCenter is NULL; the sums are not divided
// by the count and are all 0 without points. ZT_NO_MEMORY when the mean's
// temporary list cannot be built.
LF_API int ZTGet2by2DoubleCovariantMatrixByOuterContour(ZTPointSet** ppSet, const double* adCenter,
                                                        double adM[4]);

LF_API int ZTGetEigenvaluesOfA2by2SymmetricDoubleMatrix(const double adM[4], double* pL1,
                                                        double* pL2);
// u1 belongs to l1 and u2 to l2. A diagonal matrix (m1 = 0) gives the axes,
// the x axis first when m0 >= m3.
LF_API int ZTGetEigenvectorsOfA2by2SymmetricDoubleMatrix(const double adM[4], double dL1,
                                                         double dL2, double adU1[2],
                                                         double adU2[2]);

}  // extern "C"
