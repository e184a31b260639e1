// CreateBuffer - typed arrays and row-pointer buffers. Sizes are formed in
// 64 bits and refused when they do not fit the allocator's 32-bit size.
#include "frame/CreateBuffer.h"

#include "frame/Public.h"

#include <cstddef>

namespace {

// count x size, or -1 when negative or beyond the allocator's reach.
int64_t BlockSize(int64_t nCount, int64_t nSize)
{
    // Negative inputs fail. The division test keeps the product within UINT32_MAX: with 8-byte
    // elements a count of 600000000 is refused; a zero size gives 0 bytes.
    if (nCount < 0 || nSize < 0)
        return -1;
    if (nSize != 0 && nCount > int64_t{UINT32_MAX} / nSize)
        return -1;
    return nCount * nSize;
}

template <typename T>
int32_t CreateArray(int nCount, T** ppArray)
{
    // The block is zero-filled; *ppArray is set only on success, so on failure it keeps what it
    // held.
    const int64_t nBytes = BlockSize(nCount, sizeof(T));
    if (ppArray == nullptr || nBytes < 0)
        return 0;
    void* pBlock = AllocateMemory(nullptr, static_cast<uint32_t>(nBytes), LF_ALLOC_ZEROFILL);
    if (pBlock == nullptr)
        return 0;
    *ppArray = static_cast<T*>(pBlock);
    return 1;
}

template <typename T>
int32_t DeleteArray(T** ppArray)
{
    // Reports success in every case, also for a null ppArray.
    if (ppArray != nullptr)
        FreeMemory(*ppArray);
    return 1;
}

template <typename T>
int32_t Create2DimensionBuffer(int nRows, int nCols, T*** pppBuffer)
{
    // The row pointer table and all elements share one block of nRows times (pointer size plus one
    // row): 2 rows of 3 ints with 8-byte pointers take 2 x (8 + 12) = 40 bytes, elements from byte
    // 16.
    const int64_t nLine = BlockSize(nCols, sizeof(T));
    const int64_t nBytes = nLine < 0 ? -1 : BlockSize(nRows, int64_t{sizeof(T*)} + nLine);
    if (pppBuffer == nullptr || nBytes < 0)
        return 0;
    void* pBlock = AllocateMemory(nullptr, static_cast<uint32_t>(nBytes), LF_ALLOC_ZEROFILL);
    if (pBlock == nullptr)
        return 0;
    T** ppRows = static_cast<T**>(pBlock);
    // Elements start right after the nRows row pointers; row i begins i * nCols elements in.
    T* pElements = reinterpret_cast<T*>(ppRows + nRows);
    for (int i = 0; i < nRows; ++i)
        ppRows[i] = pElements + static_cast<ptrdiff_t>(i) * nCols;
    *pppBuffer = ppRows;
    return 1;
}

template <typename T>
int32_t Copy1DTo2DBuffer(T* pImage, int nImageHeight, int nImageWidth, T*** pppBuffer, int nRows,
                         int nCols, int nFirstRow, int nFirstCol)
{
    if (pppBuffer == nullptr)
        return 0;
    // Both areas in 64 bits: in 32 bits the product wraps and lets the
    // table point past the image.
    const int64_t nImageArea = int64_t{nImageHeight} * nImageWidth;
    if (nImageHeight < 0 || nImageWidth < 0 || nRows < 0 || nCols < 0 ||
        nImageArea < int64_t{nRows} * nCols)
        return 0;
    // Only a row pointer table is allocated; its rows point into pImage and no element is copied,
    // so pImage must outlive the table.
    const int64_t nBytes = BlockSize(nRows, sizeof(T*));
    if (nBytes < 0)
        return 0;
    void* pBlock = AllocateMemory(nullptr, static_cast<uint32_t>(nBytes), LF_ALLOC_ZEROFILL);
    if (pBlock == nullptr)
        return 0;
    T** ppRows = static_cast<T**>(pBlock);
    // Row i starts at (nFirstRow + i) * nImageWidth + nFirstCol, formed in 64 bits: width 640,
    // first row 10 and first column 5 put row 0 at element 6405.
    for (int i = 0; i < nRows; ++i)
        ppRows[i] =
            pImage + (static_cast<ptrdiff_t>(nImageWidth) * (int64_t{nFirstRow} + i) + nFirstCol);
    *pppBuffer = ppRows;
    return 1;
}

}  // namespace

extern "C" {

// Each typed wrapper returns 1 with a zero-filled array in *pp, or 0 with *pp as it was.
int32_t MUCCreateArray(int nCount, unsigned char** pp)
{
    return CreateArray(nCount, pp);
}
int32_t MCCreateArray(int nCount, char** pp)
{
    return CreateArray(nCount, pp);
}
int32_t MSCreateArray(int nCount, short** pp)
{
    return CreateArray(nCount, pp);
}
int32_t MICreateArray(int nCount, int** pp)
{
    return CreateArray(nCount, pp);
}
int32_t MLCreateArray(int nCount, int32_t** pp)
{
    return CreateArray(nCount, pp);
}
int32_t MULCreateArray(int nCount, uint32_t** pp)
{
    return CreateArray(nCount, pp);
}
int32_t MDCreateArray(int nCount, double** pp)
{
    return CreateArray(nCount, pp);
}

int32_t MUCDeleteArray(unsigned char** pp)
{
    return DeleteArray(pp);
}
int32_t MCDeleteArray(char** pp)
{
    return DeleteArray(pp);
}
int32_t MSDeleteArray(short** pp)
{
    return DeleteArray(pp);
}
int32_t MIDeleteArray(int** pp)
{
    return DeleteArray(pp);
}
int32_t MLDeleteArray(int32_t** pp)
{
    return DeleteArray(pp);
}
int32_t MULDeleteArray(uint32_t** pp)
{
    return DeleteArray(pp);
}
int32_t MDDeleteArray(double** pp)
{
    return DeleteArray(pp);
}

int32_t MUCCreate2DimensionBuffer(int r, int c, unsigned char*** ppp)
{
    return Create2DimensionBuffer(r, c, ppp);
}
int32_t MICreate2DimensionBuffer(int r, int c, int*** ppp)
{
    return Create2DimensionBuffer(r, c, ppp);
}
int32_t MLCreate2DimensionBuffer(int r, int c, int32_t*** ppp)
{
    return Create2DimensionBuffer(r, c, ppp);
}
int32_t MULCreate2DimensionBuffer(int r, int c, uint32_t*** ppp)
{
    return Create2DimensionBuffer(r, c, ppp);
}
int32_t MDCreate2DimensionBuffer(int r, int c, double*** ppp)
{
    return Create2DimensionBuffer(r, c, ppp);
}

// Table and rows are one block, so one FreeMemory through DeleteArray releases both.
int32_t MUCDelete2DimensionBuffer(unsigned char*** ppp)
{
    return DeleteArray(ppp);
}
int32_t MIDelete2DimensionBuffer(int*** ppp)
{
    return DeleteArray(ppp);
}
int32_t MLDelete2DimensionBuffer(int32_t*** ppp)
{
    return DeleteArray(ppp);
}
int32_t MULDelete2DimensionBuffer(uint32_t*** ppp)
{
    return DeleteArray(ppp);
}
int32_t MDDelete2DimensionBuffer(double*** ppp)
{
    return DeleteArray(ppp);
}

int32_t MUCCopy1DTo2DBuffer(unsigned char* pImage, int nImageHeight, int nImageWidth,
                            unsigned char*** ppp, int nRows, int nCols, int, int nFirstRow,
                            int nFirstCol)
{
    return Copy1DTo2DBuffer(pImage, nImageHeight, nImageWidth, ppp, nRows, nCols, nFirstRow,
                            nFirstCol);
}

int32_t MICopy1DTo2DBuffer(int* pImage, int nImageHeight, int nImageWidth, int*** ppp, int nRows,
                           int nCols, int, int nFirstRow, int nFirstCol)
{
    return Copy1DTo2DBuffer(pImage, nImageHeight, nImageWidth, ppp, nRows, nCols, nFirstRow,
                            nFirstCol);
}

int32_t MDCopy1DTo2DBuffer(double* pImage, int nImageHeight, int nImageWidth, double*** ppp,
                           int nRows, int nCols, int, int nFirstRow, int nFirstCol)
{
    return Copy1DTo2DBuffer(pImage, nImageHeight, nImageWidth, ppp, nRows, nCols, nFirstRow,
                            nFirstCol);
}

}  // extern "C"
