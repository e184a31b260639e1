// AOContourPositionRecognition - the font-position template table, its
// manager and the decisions made on one character chain.
//
//   AOCPR_InitFontsPosition     builds the 61-record table (AOCPR_FontPosition.cpp)
//   AOCPR_FontsDataManager      the process-wide table: build once, release
//   AOCPR_RecognizeCharacters   walks a chain through one template set
//   AOCPR_IsLike_s_Positive / AOCPR_IsLike_s_Negative   s-shape tests
//                               (AOCPR_DecisionHelpers.cpp)
//
// A chain is two parallel int32 arrays, x and y, of n samples on the
// character square (0..99, y downwards), closed and unbroken: consecutive
// samples, and the last and the first, differ by at most 1 on each axis.
// Template sets run clockwise as seen on the page, and so must a chain.
#pragma once

#include "orientation/AOrecords.h"

#include "lumenforge.h"

#include <cstdint>

// Requests of AOCPR_FontsDataManager.
inline constexpr int32_t AOCPR_FONTS_GET = 0;
inline constexpr int32_t AOCPR_FONTS_RELEASE = 1;

extern "C" {

// Allocates one zero-filled block of 61 records from the C heap, stores it
// in *ppTable (NULL when the allocation fails; the old value is not looked
// at) and fills every record. 0, or -1 after logging "Crashed. [%s, %d]\n"
// to "AOP_Debug.txt" at level 1.
LF_API int32_t AOCPR_InitFontsPosition(AOCPR_FontPosition** ppTable);

// The table, built on the first AOCPR_FONTS_GET (a failed build is tried
// again by the next one) and freed by AOCPR_FONTS_RELEASE, which answers
// NULL. A request made while a build or release is under way, and any
// other request, answers the current pointer and does nothing.
LF_API AOCPR_FontPosition* AOCPR_FontsDataManager(int32_t lRequest);

// 1 when the chain walks through the set given as its eight rows (22
// entries each, in AOCPRRow order), else 0.
LF_API int32_t AOCPR_RecognizeCharacters(const int32_t* pX, const int32_t* pY, int32_t n,
                                         const int32_t* pInnerXLow, const int32_t* pInnerXHigh,
                                         const int32_t* pInnerYLow, const int32_t* pInnerYHigh,
                                         const int32_t* pOuterXLow, const int32_t* pOuterXHigh,
                                         const int32_t* pOuterYLow, const int32_t* pOuterYHigh);

// 1 when the chain has the shape of an upright s (Positive) or of an s
// turned by 180 degrees (Negative), else 0. An empty chain, and one
// without a sample on the start row (y 0 upright, 99 turned), answer 0.
LF_API int32_t AOCPR_IsLike_s_Positive(const int32_t* pX, const int32_t* pY, int32_t n);
LF_API int32_t AOCPR_IsLike_s_Negative(const int32_t* pX, const int32_t* pY, int32_t n);

}  // extern "C"
