// AOCPR_DecisionHelpers - the chain decisions as the engine calls them;
// the exports of the same names (AOContourPositionRecognition.h) wrap
// them and answer the same.
//
//   aocprRecognizeCharacters   does the chain walk through a template set
//   aocprIsLikeSPositive       is it an upright s
//   aocprIsLikeSNegative       is it an s turned by 180 degrees
#pragma once

#include <cstdint>

// 1 when the chain walks through the set given as its eight rows (22
// entries each, in AOCPRRow order), else 0.
int32_t aocprRecognizeCharacters(const int32_t* pX, const int32_t* pY, int32_t n,
                                 const int32_t* pInnerXLow, const int32_t* pInnerXHigh,
                                 const int32_t* pInnerYLow, const int32_t* pInnerYHigh,
                                 const int32_t* pOuterXLow, const int32_t* pOuterXHigh,
                                 const int32_t* pOuterYLow, const int32_t* pOuterYHigh);

// 1 when the chain has the shape of an upright s (Positive) or of an s
// turned by 180 degrees (Negative), else 0; 0 for an empty chain and one
// without a sample on the start row.
int32_t aocprIsLikeSPositive(const int32_t* pX, const int32_t* pY, int32_t n);
int32_t aocprIsLikeSNegative(const int32_t* pX, const int32_t* pY, int32_t n);
