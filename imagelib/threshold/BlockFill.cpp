// BlockFill - the block fill routines: a chosen level turned into black
// pixels around one block.
//
//   FillProcess, FillProcess2x2, 3x3, 4x4, NxN    the cross of five blocks
//   MoreFillProcess, MoreFillProcess2x2, 3x3, NxN  the square of nine blocks
//
// Each part of the region takes one of the five level cells (left, right,
// up, down, centre) and every pixel whose gray value is at or below that
// level turns 0 in the result image. The routines never write white and
// never read the result, so overlapping fills commute. The 4x4 and NxN
// crosses fill their middle strip with one cell (left and centre
// respectively), and the larger squares use the up cell throughout.
#include "threshold/Fill.h"

#include "lumenforge.h"

namespace {

// The five-cell cross of n x n blocks.
inline void FiveCellCross(const uint8_t* g, uint8_t* r, ptrdiff_t s, int n, uint8_t left,
                          uint8_t right, uint8_t up, uint8_t down, uint8_t centre)
{
    thrClearBelow(g, r, s, -n, 0, 0, n, thrAtOrBelow(up));
    thrClearBelow(g, r, s, n, 2 * n, 0, n, thrAtOrBelow(down));
    thrClearBelow(g, r, s, 0, n, -n, 0, thrAtOrBelow(left));
    thrClearBelow(g, r, s, 0, n, 0, n, thrAtOrBelow(centre));
    thrClearBelow(g, r, s, 0, n, n, 2 * n, thrAtOrBelow(right));
}

// Up and down blocks with their cells, the middle strip of three blocks
// with one cell.
inline void StripCross(const uint8_t* g, uint8_t* r, ptrdiff_t s, int n, uint8_t up, uint8_t down,
                       uint8_t strip)
{
    thrClearBelow(g, r, s, -n, 0, 0, n, thrAtOrBelow(up));
    thrClearBelow(g, r, s, n, 2 * n, 0, n, thrAtOrBelow(down));
    thrClearBelow(g, r, s, 0, n, -n, 2 * n, thrAtOrBelow(strip));
}

}  // namespace

extern "C" {

void FillProcess(const uint8_t* pGray, uint8_t* pResult, int32_t lStride, const uint8_t* pLeft,
                 const uint8_t* pRight, const uint8_t* pUp, const uint8_t* pDown,
                 const uint8_t* pCentre)
{
    FiveCellCross(pGray, pResult, lStride, 1, *pLeft, *pRight, *pUp, *pDown, *pCentre);
}

void FillProcess2x2(const uint8_t* pGray, uint8_t* pResult, int32_t lStride, const uint8_t* pLeft,
                    const uint8_t* pRight, const uint8_t* pUp, const uint8_t* pDown,
                    const uint8_t* pCentre)
{
    FiveCellCross(pGray, pResult, lStride, 2, *pLeft, *pRight, *pUp, *pDown, *pCentre);
}

void FillProcess3x3(const uint8_t* pGray, uint8_t* pResult, int32_t lStride, const uint8_t* pLeft,
                    const uint8_t* pRight, const uint8_t* pUp, const uint8_t* pDown,
                    const uint8_t* pCentre)
{
    FiveCellCross(pGray, pResult, lStride, 3, *pLeft, *pRight, *pUp, *pDown, *pCentre);
}

void FillProcess4x4(const uint8_t* pGray, uint8_t* pResult, int32_t lStride, const uint8_t* pLeft,
                    const uint8_t*, const uint8_t* pUp, const uint8_t* pDown, const uint8_t*)
{
    StripCross(pGray, pResult, lStride, 4, *pUp, *pDown, *pLeft);
}

void FillProcessNxN(const uint8_t* pGray, uint8_t* pResult, int32_t lStride, const uint8_t*,
                    const uint8_t*, const uint8_t* pUp, const uint8_t* pDown,
                    const uint8_t* pCentre, int32_t lBlock)
{
    StripCross(pGray, pResult, lStride, lBlock, *pUp, *pDown, *pCentre);
}

void MoreFillProcess(const uint8_t* pGray, uint8_t* pResult, int32_t lStride, const uint8_t* pLeft,
                     const uint8_t* pRight, const uint8_t* pUp, const uint8_t* pDown,
                     const uint8_t* pCentre)
{
    thrClearBelow(pGray, pResult, lStride, -1, 0, -1, 2, thrAtOrBelow(*pUp));
    thrClearBelow(pGray, pResult, lStride, 1, 2, -1, 2, thrAtOrBelow(*pDown));
    thrClearBelow(pGray, pResult, lStride, 0, 1, -1, 0, thrAtOrBelow(*pLeft));
    thrClearBelow(pGray, pResult, lStride, 0, 1, 0, 1, thrAtOrBelow(*pCentre));
    thrClearBelow(pGray, pResult, lStride, 0, 1, 1, 2, thrAtOrBelow(*pRight));
}

void MoreFillProcess2x2(const uint8_t* pGray, uint8_t* pResult, int32_t lStride,
                        const uint8_t* pLeft, const uint8_t* pRight, const uint8_t* pUp,
                        const uint8_t* pDown, const uint8_t* pCentre)
{
    thrClearBelow(pGray, pResult, lStride, -2, 0, -2, 4, thrAtOrBelow(*pUp));
    thrClearBelow(pGray, pResult, lStride, 0, 2, -2, 0, thrAtOrBelow(*pLeft));
    thrClearBelow(pGray, pResult, lStride, 0, 2, 0, 2, thrAtOrBelow(*pCentre));
    thrClearBelow(pGray, pResult, lStride, 0, 2, 2, 4, thrAtOrBelow(*pRight));
    // The lower corners take the up cell, only the block below the down cell.
    thrClearBelow(pGray, pResult, lStride, 2, 4, -2, 0, thrAtOrBelow(*pUp));
    thrClearBelow(pGray, pResult, lStride, 2, 4, 0, 2, thrAtOrBelow(*pDown));
    thrClearBelow(pGray, pResult, lStride, 2, 4, 2, 4, thrAtOrBelow(*pUp));
}

void MoreFillProcess3x3(const uint8_t* pGray, uint8_t* pResult, int32_t lStride, const uint8_t*,
                        const uint8_t*, const uint8_t* pUp, const uint8_t*, const uint8_t*)
{
    thrClearSquare(pGray, pResult, lStride, 3, *pUp);
}

void MoreFillProcessNxN(const uint8_t* pGray, uint8_t* pResult, int32_t lStride, const uint8_t*,
                        const uint8_t*, const uint8_t* pUp, const uint8_t*, const uint8_t*,
                        int32_t lBlock)
{
    thrClearSquare(pGray, pResult, lStride, lBlock, *pUp);
}

}  // extern "C"
