// FilterKernel - fGetFixedFilter, the square kernels of the spatial filters.
//
// Box kernels weigh every tap alike. Smoothing kernels are fixed for
// half-size 1 (the 3 x 3 binomial) and 2 (a 5 x 5 base); from half-size 3
// on, the 5 x 5 base is grown by convolving it again and again with the
// 3 x 3 binomial in a 17 x 17 grid, halving the grid (rounding up) while
// its largest value exceeds 1024 so the weights stay small. The weights are
// then scaled to sum to 2^shift, truncating, so from half-size 2 on they
// sum to a little less (4091, 4068, 4060, 4035, 4025, 3992 at shift 12).
#include "background/filters/FilterCore.h"

#include <algorithm>
#include <cstdint>

namespace {

constexpr const char* kUnit = "FInfoSettings";

constexpr int32_t kBinomial3[3][3] = {{1, 2, 1}, {2, 4, 2}, {1, 2, 1}};
constexpr int32_t kSmoothingBase5[5][5] = {{2, 7, 12, 7, 2},
                                           {7, 31, 52, 31, 7},
                                           {12, 52, 127, 52, 12},
                                           {7, 31, 52, 31, 7},
                                           {2, 7, 12, 7, 2}};
constexpr int32_t kMaxShift = 12;
// The growing grid: the largest kernel (15 x 15) and a border of zeros.
constexpr int kGrid = kFilterMaxSide + 2;
// Largest weight a growing step keeps before halving the grid.
constexpr int32_t kGrownWeightLimit = 1024;

using Grid = int32_t[kGrid][kGrid];

// One growing step: the inner cells of next are the binomial over grid,
// then halved until no inner value exceeds the limit.
void GrowOnce(const Grid& grid, Grid& next)
{
    int32_t largest = 0;
    for (int y = 0; y < kGrid; ++y)
        for (int x = 0; x < kGrid; ++x)
            next[y][x] = 0;
    for (int y = 1; y < kGrid - 1; ++y)
        for (int x = 1; x < kGrid - 1; ++x) {
            int32_t sum = 0;
            for (int ky = 0; ky < 3; ++ky)
                for (int kx = 0; kx < 3; ++kx)
                    sum += kBinomial3[ky][kx] * grid[y - 1 + ky][x - 1 + kx];
            next[y][x] = sum;
            largest = std::max(largest, sum);
        }
    while (largest > kGrownWeightLimit) {
        largest = 0;
        for (int y = 1; y < kGrid - 1; ++y)
            for (int x = 1; x < kGrid - 1; ++x) {
                next[y][x] = (next[y][x] + 1) >> 1;
                largest = std::max(largest, next[y][x]);
            }
    }
}

// The unnormalised smoothing weights of the half-size into pKernel (s x s).
void SmoothingWeights(int32_t* pKernel, int32_t half)
{
    const int32_t side = 2 * half + 1;
    if (half == 1) {
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 3; ++x)
                pKernel[y * 3 + x] = kBinomial3[y][x];
        return;
    }
    if (half == 2) {
        for (int y = 0; y < 5; ++y)
            for (int x = 0; x < 5; ++x)
                pKernel[y * 5 + x] = kSmoothingBase5[y][x];
        return;
    }
    Grid grids[2] = {};
    const int centre = half + 1;
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 5; ++x)
            grids[0][centre - 2 + y][centre - 2 + x] = kSmoothingBase5[y][x];
    int current = 0;
    for (int32_t step = 0; step < half - 2; ++step) {
        GrowOnce(grids[current], grids[1 - current]);
        current = 1 - current;
    }
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x)
            pKernel[y * side + x] = grids[current][1 + y][1 + x];
}

// 2^shift as a whole number: 0 for a negative shift.
int32_t PowerOfTwo(int32_t shift)
{
    return shift >= 0 ? int32_t{1} << shift : 0;
}

int32_t BuildKernel(int32_t* pKernel, int32_t* plWidth, int32_t* plHeight, int32_t* plCount,
                    int32_t lType, int32_t lHalf, int32_t lShift)
{
    if (plWidth == nullptr || pKernel == nullptr || plCount == nullptr || plHeight == nullptr ||
        lHalf < kFilterMinHalf || lHalf > kFilterMaxHalf || lShift > kMaxShift) {
        for (int32_t* p : {plWidth, plHeight, plCount})
            if (p != nullptr)
                *p = 0;
        return kFilterBadArgument;
    }
    const int32_t side = 2 * lHalf + 1;
    const int32_t count = side * side;
    *plWidth = *plHeight = side;
    *plCount = count;
    if (lType == kFilterBoxKernel)
        std::fill(pKernel, pKernel + count, 1);
    else if (lType == kFilterSmoothingKernel)
        SmoothingWeights(pKernel, lHalf);
    else
        return kFilterBadArgument;

    int32_t sum = 0;
    for (int32_t i = 0; i < count; ++i)
        sum += pKernel[i];
    const int32_t unit = PowerOfTwo(lShift);
    for (int32_t i = 0; i < count; ++i)
        pKernel[i] = unit * pKernel[i] / sum;
    return kFilterOk;
}

}  // namespace

int32_t fGetFixedFilter(int32_t* pKernel, int32_t* plWidth, int32_t* plHeight, int32_t* plCount,
                        int32_t lType, int32_t lHalf, int32_t lShift)
{
    fLogIn(kUnit, __LINE__, __func__);
    const int32_t result = BuildKernel(pKernel, plWidth, plHeight, plCount, lType, lHalf, lShift);
    return fLogOut(kUnit, __LINE__, __func__, result);
}
