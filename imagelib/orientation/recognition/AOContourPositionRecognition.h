// AOContourPositionRecognition - the font-position template table, its
// manager and the decisions made on one character chain.
//
//   AOCPR_InitFontsPosition     builds the 61-record table (AOCPR_FontPosition.cpp)
//   AOCPR_FontsDataManager      the process-wide table: build once, release
//   AOCPR_RecognizeCharacters   walks a chain through one template set
//   AOCPR_IsLike_s_Positive / AOCPR_IsLike_s_Negative   s-shape tests
//                               (AOCPR_DecisionHelpers.cpp)
//   AOCPR_ContourPositionRecognition
//                               a block's candidates walked through the
//                               table, votes into the score table
//                               (AOCPR_Recognition.cpp)
//
// A chain is two parallel int32 arrays, x and y, of n samples on the
// character square (0..99, y downwards), closed and unbroken: consecutive
// samples, and the last and the first, differ by at most 1 on each axis.
// Template sets run clockwise as seen on the page, and so must a chain.
#pragma once

#include "orientation/records/AORecords.h"

#include "lumenforge.h"

#include <cstdint>

// Requests of AOCPR_FontsDataManager.
inline constexpr int32_t AOCPR_FONTS_GET = 0;
inline constexpr int32_t AOCPR_FONTS_RELEASE = 1;

extern "C" {

// Allocates one zero-filled block of 61 records from the C heap, stores it
// in *ppTable (NULL when the allocation fails; the old value is not looked
// at) and fills every record. 0, or -1 after logging "Crashed. [%s, %d]\n"
// to "AOP_Debug.txt" at level 1; -1 without a log line for a NULL ppTable.
LF_API int32_t AOCPR_InitFontsPosition(AOCPR_FontPosition** ppTable);

// The table, built on the first AOCPR_FONTS_GET (a failed build is tried
// again by the next one) and freed by AOCPR_FONTS_RELEASE, which answers
// NULL. A request made while a build or release is under way, and any
// other request, answers the current pointer and does nothing.
LF_API AOCPR_FontPosition* AOCPR_FontsDataManager(int32_t lRequest);

// 1 when the chain walks through the set given as its eight rows (22
// entries each, in AOCPRRow order), else 0; 0 for an empty chain or a NULL
// array.
LF_API int32_t AOCPR_RecognizeCharacters(const int32_t* pX, const int32_t* pY, int32_t n,
                                         const int32_t* pInnerXLow, const int32_t* pInnerXHigh,
                                         const int32_t* pInnerYLow, const int32_t* pInnerYHigh,
                                         const int32_t* pOuterXLow, const int32_t* pOuterXHigh,
                                         const int32_t* pOuterYLow, const int32_t* pOuterYHigh);

// 1 when the chain has the shape of an upright s (Positive) or of an s
// turned by 180 degrees (Negative), else 0. An empty chain, and one
// without a sample on the start row (y 0 upright, 99 turned), answer 0;
// so do NULL arrays.
LF_API int32_t AOCPR_IsLike_s_Positive(const int32_t* pX, const int32_t* pY, int32_t n);
LF_API int32_t AOCPR_IsLike_s_Negative(const int32_t* pX, const int32_t* pY, int32_t n);

// Turns each candidate's outer contour by lAngle (whole degrees, clockwise),
// scales it onto the character square and walks it through the templates
// that its profiles and hole count choose. A template match adds the
// template's score to pScores[lUpright] (b, set 0) or pScores[lTurned] (c,
// set 1); when either then exceeds lDecisionThreshold the call answers 0
// at once. MICR matches (at most 100) vote together at the end: at least
// four whose scores sum above lMicrThreshold add them all. 0 when a vote
// was cast, else 1; 1 for a count below 1. The chain buffers hold 19,602
// entries each, the turned-vertex buffers 1,000; their contents are left
// undefined. Only pScores[lUpright] and pScores[lTurned] change. The
// arguments after lTurned that the run fills with the two other quarter
// directions, and lReserved, are not read. Answers 1 without a vote when
// lUpright or lTurned lies outside 0..359 or a pointer is NULL.
LF_API int32_t AOCPR_ContourPositionRecognition(
    int32_t lAngle, int32_t lUpright, int32_t lTurned, int32_t lQuarterBack, int32_t lQuarterOn,
    const AOPCandidate* pCandidates, int32_t lCount, int32_t lDecisionThreshold,
    int32_t lMicrThreshold, int32_t lReserved, int32_t* pChainX, int32_t* pChainY,
    int32_t* pTurnedX, int32_t* pTurnedY, const AOCPR_FontPosition* pTable, int32_t* pScores);

}  // extern "C"
