// CreateBuffer - typed arrays and row-pointer buffers on the library's
// allocator.
//
//   M<T>CreateArray(count, &array)            zero-filled array of count elements
//   M<T>DeleteArray(&array)                   FreeMemory(array); the pointer is not cleared
//   M<T>Create2DimensionBuffer(rows, cols, &rows_table)
//       one zero-filled block: rows pointers, then rows x cols elements line
//       after line; pointer i is the start of line i; one release frees all
//   M<T>Delete2DimensionBuffer(&rows_table)
//   M<T>Copy1DTo2DBuffer(image, imageHeight, imageWidth, &rows_table, rows, cols,
//                        unused, firstRow, firstCol)
//       a table of rows pointers into the caller's image:
//       pointer i = image + (imageWidth x (firstRow + i) + firstCol) elements;
//       refused when imageHeight x imageWidth < rows x cols
//
// T: UC unsigned char, C char, S short, I int, L int32_t, UL uint32_t,
// D double. Every function answers 1 on success and 0 on failure (sizes
// that overflow included), leaving the output pointer unchanged on failure.
#pragma once

#include <cstdint>

extern "C" {

int32_t MUCCreateArray(int nCount, unsigned char** ppArray);
int32_t MCCreateArray(int nCount, char** ppArray);
int32_t MSCreateArray(int nCount, short** ppArray);
int32_t MICreateArray(int nCount, int** ppArray);
int32_t MLCreateArray(int nCount, int32_t** ppArray);
int32_t MULCreateArray(int nCount, uint32_t** ppArray);
int32_t MDCreateArray(int nCount, double** ppArray);

int32_t MUCDeleteArray(unsigned char** ppArray);
int32_t MCDeleteArray(char** ppArray);
int32_t MSDeleteArray(short** ppArray);
int32_t MIDeleteArray(int** ppArray);
int32_t MLDeleteArray(int32_t** ppArray);
int32_t MULDeleteArray(uint32_t** ppArray);
int32_t MDDeleteArray(double** ppArray);

int32_t MUCCreate2DimensionBuffer(int nRows, int nCols, unsigned char*** pppBuffer);
int32_t MICreate2DimensionBuffer(int nRows, int nCols, int*** pppBuffer);
int32_t MLCreate2DimensionBuffer(int nRows, int nCols, int32_t*** pppBuffer);
int32_t MULCreate2DimensionBuffer(int nRows, int nCols, uint32_t*** pppBuffer);
int32_t MDCreate2DimensionBuffer(int nRows, int nCols, double*** pppBuffer);

int32_t MUCDelete2DimensionBuffer(unsigned char*** pppBuffer);
int32_t MIDelete2DimensionBuffer(int*** pppBuffer);
int32_t MLDelete2DimensionBuffer(int32_t*** pppBuffer);
int32_t MULDelete2DimensionBuffer(uint32_t*** pppBuffer);
int32_t MDDelete2DimensionBuffer(double*** pppBuffer);

int32_t MUCCopy1DTo2DBuffer(unsigned char* pImage, int nImageHeight, int nImageWidth,
                            unsigned char*** pppBuffer, int nRows, int nCols, int nUnused,
                            int nFirstRow, int nFirstCol);
int32_t MICopy1DTo2DBuffer(int* pImage, int nImageHeight, int nImageWidth, int*** pppBuffer,
                           int nRows, int nCols, int nUnused, int nFirstRow, int nFirstCol);
int32_t MDCopy1DTo2DBuffer(double* pImage, int nImageHeight, int nImageWidth, double*** pppBuffer,
                           int nRows, int nCols, int nUnused, int nFirstRow, int nFirstCol);

}  // extern "C"
