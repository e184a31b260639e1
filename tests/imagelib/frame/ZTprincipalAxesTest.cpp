// Covariance sums, the eigen decomposition of symmetric 2 x 2 matrices and
// the int-couple lists they build, with the allocator's hooks counting.
#include "AllocatorHooks.h"

#include "frame/ZTintCoupleList.h"
#include "frame/ZTprincipalAxes.h"

#include <cmath>
#include <vector>

namespace {

// Flat x, y pairs for four points, the corners of a 2 x 2 square whose mean is (1, 1).
std::vector<int32_t> g_square = {0, 0, 2, 0, 0, 2, 2, 2};

using Matrix = std::vector<double>;

class ZTPrincipalAxes : public FailingAllocator {};

TEST_F(ZTPrincipalAxes, CovarianceSumsAroundTheMeanOrAGivenCentre)
{
    ZTPointSet set{g_square.data(), 4};
    ZTPointSet* pSet = &set;
    // Prefilled with -1 so any entry the call does not write shows up.
    double m[4] = {-1, -1, -1, -1};
    // Mean (1, 1): every dx, dy is +-1 and the products cancel.
    ASSERT_EQ(ZTGet2by2DoubleCovariantMatrixByOuterContour(&pSet, nullptr, m), ZT_OK);
    EXPECT_EQ(Matrix(m, m + 4), (Matrix{4, 0, 0, 4}));
    EXPECT_EQ(LiveBlocks(), 0u);  // the temporary list is gone

    // Around (0, 0): sum x^2 = 8, sum xy = 4 (the corner (2, 2)), sum y^2 = 8.
    const double origin[2] = {0, 0};
    // With a centre given no mean has to be worked out, and the call must make no allocation at
    // all.
    const int before = Allocations();
    ASSERT_EQ(ZTGet2by2DoubleCovariantMatrixByOuterContour(&pSet, origin, m), ZT_OK);
    EXPECT_EQ(Matrix(m, m + 4), (Matrix{8, 4, 4, 8}));
    EXPECT_EQ(Allocations(), before);

    // With no points every sum is 0, and the call still succeeds.
    set.nCount = 0;
    ASSERT_EQ(ZTGet2by2DoubleCovariantMatrixByOuterContour(&pSet, nullptr, m), ZT_OK);
    EXPECT_EQ(Matrix(m, m + 4), (Matrix{0, 0, 0, 0}));
}

TEST_F(ZTPrincipalAxes, CovarianceWithoutRoomForTheMeanFails)
{
    ZTPointSet set{g_square.data(), 4};
    ZTPointSet* pSet = &set;
    double m[4];
    // The third allocation request fails. The call must report ZT_NO_MEMORY and free whatever it
    // had already taken.
    FailAllocation(3);
    EXPECT_EQ(ZTGet2by2DoubleCovariantMatrixByOuterContour(&pSet, nullptr, m), ZT_NO_MEMORY);
    EXPECT_EQ(LiveBlocks(), 0u);
    EXPECT_EQ(ZTGet2by2DoubleCovariantMatrixByOuterContour(nullptr, nullptr, m), ZT_BAD_ARGUMENT);
}

TEST(ZTEigen, SymmetricMatrixGivesOrderedValuesAndUnitVectors)
{
    const double m[4] = {2, 1, 1, 2};
    double l1 = 0, l2 = 0;
    ASSERT_EQ(ZTGetEigenvaluesOfA2by2SymmetricDoubleMatrix(m, &l1, &l2), ZT_OK);
    EXPECT_DOUBLE_EQ(l1, 3);
    EXPECT_DOUBLE_EQ(l2, 1);
    double u1[2], u2[2];
    ASSERT_EQ(ZTGetEigenvectorsOfA2by2SymmetricDoubleMatrix(m, l1, l2, u1, u2), ZT_OK);
    // For [[2,1],[1,2]], the value 3 has direction (1, 1) and 1 has (1, -1). Normalised, each
    // component is 1/sqrt(2), and the expected signs fix which way each vector points.
    const double r = 1 / std::sqrt(2.0);
    EXPECT_NEAR(u1[0], r, 1e-12);
    EXPECT_NEAR(u1[1], r, 1e-12);
    EXPECT_NEAR(u2[0], r, 1e-12);
    EXPECT_NEAR(u2[1], -r, 1e-12);
}

TEST(ZTEigen, DiagonalMatricesGiveTheAxesLargestFirst)
{
    // Diagonal matrices involve no rounding, so values and vectors are compared exactly.
    struct Case {
        double m[4];
        double l1, l2, u1[2], u2[2];
    };
    const Case cases[] = {
        {{5, 0, 0, 1}, 5, 1, {1, 0}, {0, 1}},
        {{1, 0, 0, 5}, 5, 1, {0, 1}, {1, 0}},
        {{3, 0, 0, 3}, 3, 3, {1, 0}, {0, 1}},  // m0 >= m3 keeps x first
    };
    for (const Case& c : cases) {
        double l1 = 0, l2 = 0, u1[2], u2[2];
        ASSERT_EQ(ZTGetEigenvaluesOfA2by2SymmetricDoubleMatrix(c.m, &l1, &l2), ZT_OK);
        EXPECT_EQ(l1, c.l1);
        EXPECT_EQ(l2, c.l2);
        ASSERT_EQ(ZTGetEigenvectorsOfA2by2SymmetricDoubleMatrix(c.m, l1, l2, u1, u2), ZT_OK);
        EXPECT_EQ(Matrix(u1, u1 + 2), Matrix(c.u1, c.u1 + 2)) << c.m[0] << "," << c.m[3];
        EXPECT_EQ(Matrix(u2, u2 + 2), Matrix(c.u2, c.u2 + 2)) << c.m[0] << "," << c.m[3];
    }
}

TEST(ZTEigen, UnsymmetricMatrixIsRefused)
{
    // m[1] = 1 but m[2] = 0, so the matrix is not symmetric.
    const double m[4] = {2, 1, 0, 2};
    double l1 = -7, l2 = -7, u[2] = {-7, -7}, v[2] = {-7, -7};
    EXPECT_EQ(ZTGetEigenvaluesOfA2by2SymmetricDoubleMatrix(m, &l1, &l2), ZT_BAD_ARGUMENT);
    EXPECT_EQ(ZTGetEigenvectorsOfA2by2SymmetricDoubleMatrix(m, 3, 1, u, v), ZT_BAD_ARGUMENT);
    // Refused calls leave every output as it was.
    EXPECT_EQ(l1, -7);
    EXPECT_EQ(u[0], -7);
    EXPECT_EQ(ZTGetEigenvaluesOfA2by2SymmetricDoubleMatrix(nullptr, &l1, &l2), ZT_BAD_ARGUMENT);
}

class ZTIntCoupleList : public FailingAllocator {};

TEST_F(ZTIntCoupleList, BuiltInArrayOrderAndReleasedWhole)
{
    const std::vector<int32_t> pairs = {1, 2, 3, 4, 5, 6};
    // Three pairs build three nodes in array order, one live block per node.
    IntCoupleLink* list = ZTConvertIntCoupleArrayToIntCoupleLinkList(pairs.data(), 3);
    ASSERT_NE(list, nullptr);
    std::vector<int32_t> walked;
    for (const IntCoupleLink* p = list; p != nullptr; p = p->next) {
        walked.push_back(p->x);
        walked.push_back(p->y);
    }
    EXPECT_EQ(walked, pairs);
    EXPECT_EQ(LiveBlocks(), 3u);
    EXPECT_EQ(ZTReleaseIntCoupleLinkList(&list), nullptr);
    EXPECT_EQ(list, nullptr);
    EXPECT_EQ(LiveBlocks(), 0u);

    // A count of 0 or -1 gives null and allocates nothing, so the total stays at the three nodes
    // built above.
    EXPECT_EQ(ZTConvertIntCoupleArrayToIntCoupleLinkList(pairs.data(), 0), nullptr);
    EXPECT_EQ(ZTConvertIntCoupleArrayToIntCoupleLinkList(pairs.data(), -1), nullptr);
    EXPECT_EQ(Allocations(), 3);
}

TEST_F(ZTIntCoupleList, FailedNodeLeavesNothing)
{
    const std::vector<int32_t> pairs = {1, 2, 3, 4, 5, 6};
    for (int k = 1; k <= 3; ++k) {
        // Failing the first, second or third node's request must return null and free the nodes
        // already made.
        FailAllocation(k);
        EXPECT_EQ(ZTConvertIntCoupleArrayToIntCoupleLinkList(pairs.data(), 3), nullptr) << k;
        EXPECT_EQ(LiveBlocks(), 0u) << k;
    }
}

}  // namespace
