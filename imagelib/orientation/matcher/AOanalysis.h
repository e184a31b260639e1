// AOanalysis - the character matcher, its lookups and exams, and the
// score vote.
//
//   AOWcharDistanceMatchViaFT          a block's candidates against the four
//                                      language slots (AOCharMatcher.cpp)
//   AOMakeQueryRecord                  a contour's centre, distances and query
//                                      record, internal (AOQueryRecord.cpp)
//   AOGetMostMatchingIndexViaInnerProduct
//                                      projection residual scan of a group
//   AOGetArrayOfMostMatchingCharsViaDirectDifference
//                                      the nearest records by L1 distance
//   AOGetDistanceOffsetIndex           coarse start: profile correlation
//   AOGetAccurateIndex                 refined start: pixel distances
//                                      (AOMatchLookups.cpp)
//   AOMarkScore                        recorded matches turned into votes
//                                      (AOMarkScore.cpp)
//   AOGetTrueAngleFunctionDouble       cumulative polar angle of the points
//   AOGetNewAngleFunctionViaAKnownOneByChangingBasePoint
//                                      the same function begun at another point
//   AOScalingAndNormalizingTrueAngleFunction
//                                      resampled and quantised to signed bytes
//                                      (AOAngleFunction.cpp)
//   AODoesPassAngleFunctionExam        curve against a reference (AOAngleFunctionExam.cpp)
//   AODoesPassWHRatioExam              width-height ratio in the start
//                                      direction's frame (AOWHRatioExam.cpp)
//   AOIs2HolesLittleCase_g_ViaInnerContourRelativePosition
//                                      two holes along a direction (AOTwoHoleTest.cpp)
//
// A contour is pointCount int32 x, y pairs, closed (the point after the
// last is the first), image coordinates: x to the right, y downwards.
// Angles grow clockwise as seen on the page. A centre is two doubles; a
// centre with either coordinate -1 asks for the points' gravity centre,
// which is written back into the caller's array. Scratch blocks are
// tracked under the routine's own key (or the key a caller passes) and
// released before the routine returns. Results of the matcher and the
// angle-function routines are the ZT codes of frame/ZTresources.h; the
// exams answer 1 or 0.
#pragma once

#include "orientation/records/AORecords.h"

#include "frame/ZTfourier.h"

#include "lumenforge.h"

#include <cstdint>

extern "C" {

// One value a point, in radians: value k belongs to point (start + k) mod
// pointCount. Value 0 is 0 when startDirFlag is 1, else pi; each further
// value adds the turn, within -pi..pi, of the polar angle about the centre
// (0 straight up, clockwise) from the point before. A point on the centre
// keeps the polar angle of the nearest earlier point off it. *ppOutput is
// allocated (pointCount doubles under pKey) when NULL. ZT_BAD_ARGUMENT for
// a NULL output address, points or centre, or a negative count;
// ZT_EMPTY_INPUT for a count of 0; ZT_NO_MEMORY.
LF_API int32_t AOGetTrueAngleFunctionDouble(const int32_t* pPoints, int32_t nPointCount,
                                            double adCentre[2], double** ppOutput, int32_t nStart,
                                            int32_t nStartDirFlag, const void* pKey);

// The function begun at index nBase: output 0 is the old first value, the
// values from nBase on follow it shifted by (first - function[nBase]), and
// the part that wraps past the old end is lifted by the net turn (2 pi or
// 4 pi when the function rose or fell by more than pi / 4). nBase 0 copies.
// *ppOutput is allocated (nCount doubles under pKey) when NULL.
// ZT_BAD_ARGUMENT for a NULL output address or function, a count below 1
// or a base outside 0..nCount-1; ZT_NO_MEMORY.
LF_API int32_t AOGetNewAngleFunctionViaAKnownOneByChangingBasePoint(const double* pFunction,
                                                                    int32_t nCount, int32_t nBase,
                                                                    double** ppOutput,
                                                                    const void* pKey);

// nDestCount bytes from the closed sequence pValues: output i read at
// position i x nCount / nDestCount, linear between neighbours, across the
// step from the last value to the first corrected by 2 pi or 4 pi; equal
// counts take the values themselves. A value w becomes trunc(w / scale x
// max + 0.5) with the positive pair for w >= 0, else the negative pair,
// held within int32 and stored as its low byte. ZT_BAD_ARGUMENT for a
// NULL array or a count below 1.
LF_API int32_t AOScalingAndNormalizingTrueAngleFunction(int8_t* pDest, int32_t nDestCount,
                                                        double dPositiveScale, int8_t nPositiveMax,
                                                        double dNegativeScale, int8_t nNegativeMax,
                                                        const double* pValues, int32_t nCount);

// 1 when the contour's curve from nStart (or up to three points either
// side of it), seen from the centre or from the centre moved one step
// along the start direction either way, lies within the reference's
// curveLimit, else 0.
LF_API int32_t AODoesPassAngleFunctionExam(const int32_t* pPoints, int32_t nPointCount,
                                           double adCentre[2], int32_t nStart,
                                           const AOCharRecord* pReference);

// 1 when the contour, turned so that the direction from the centre to
// point nStart (or to one of the three points either side of it) points
// along +y, has a box at least 2 units on each side and a ratio
// 10000 x width / height within the reference's whRatioMin..whRatioMax,
// else 0.
LF_API int32_t AODoesPassWHRatioExam(const int32_t* pPoints, int32_t nPointCount,
                                     double adCentre[2], int32_t nStart,
                                     const AOCharRecord* pReference);

// 1 when the candidate has exactly two holes whose gravity centres lie
// along adDirection (|cos| >= 0.707) and adPoint lies within the distance
// between them of both, else 0.
LF_API int32_t AOIs2HolesLittleCase_g_ViaInnerContourRelativePosition(
    const AOPCharShape* pCandidate, const double adDirection[2], const double adPoint[2]);

// --- The character matcher -------------------------------------------------

// Matches each candidate with at least nMinPoints outer-contour points and
// at most nMaxHoles holes against the group of its hole count in the
// slots 0..3 (a group with count 0 or a NULL table is empty), at most one
// record a slot. An accepted match's angle (whole degrees 0..359 of
// clockwise turn) is recorded in the slot's result list when nThreshold is
// 60 (20 entries at most: the call ends as soon as a slot's list is full)
// or voted, 15 into pScore, when it is 10,000,000; any other threshold
// does neither. dLineAngle is the block's text-line angle in degrees, -1
// for none. nBlockX, nBlockY are not used. 0; ZT_NO_MEMORY when a
// candidate's distance buffer cannot be had (earlier results stay);
// ZT_BAD_ARGUMENT for NULL slots, score table or candidates.
LF_API int32_t AOWcharDistanceMatchViaFT(AOLangSupport* pSlots, int32_t nBlockX, int32_t nBlockY,
                                         const AOPCharShape* pCandidates, int32_t nCandidateCount,
                                         int32_t nMaxHoles, int32_t nMinPoints, double dLineAngle,
                                         int32_t* pScore, int32_t nThreshold);

// The record of the group with the smallest projection residual
// ftNorm2 - (q . t)^2 / (q . q), q the query's ft and t the record's, the
// first of equal minima; -1 when none lies below 10^11 (also for a count
// of 0 or less or a query whose ft is all zero). *pOut (when not NULL)
// receives the index and its residual, 10^11 for none.
LF_API int32_t AOGetMostMatchingIndexViaInnerProduct(const AOCharRecord* pTable, int32_t nCount,
                                                     const AOCharRecord* pQuery,
                                                     AOInnerProductMatch* pOut);

// pList receives the nCapacity records nearest the query by the L1
// distance of their ft, ascending; of equal distances the earlier record
// stands first, and a full list takes no record that is not strictly
// nearer than its last. *pFound (when not NULL) receives the number of
// entries. Returns the first entry's index, -1 for an empty list.
LF_API int32_t AOGetArrayOfMostMatchingCharsViaDirectDifference(const AOCharRecord* pTable,
                                                                int32_t nCount,
                                                                const AOCharRecord* pQuery,
                                                                AODistanceMatch* pList,
                                                                int32_t nCapacity, int32_t* pFound);

// The offset i in 0..127 at which the query's distanceFn, begun at sample
// i, correlates best with the reference's: the smallest of equal maxima,
// 0 when every correlation is 0.
LF_API int32_t AOGetDistanceOffsetIndex(const AOCharRecord* pReference, const AOCharRecord* pQuery);

// The contour index near nCoarse whose surroundings match the reference
// best: below 128 points nCoarse itself; otherwise, with step = count /
// 128, of the 2 x step positions from nCoarse - step on, the first whose
// 16 distances at step spacing from 8 steps back (whole pixels) lie
// nearest the reference's distanceFn bytes 120..127, 0..7, taken into
// 0..count-1. pDistances holds one distance a contour point.
LF_API int32_t AOGetAccurateIndex(const double* pDistances, int32_t nPointCount,
                                  const AOCharRecord* pReference, int32_t nCoarse);

// Turns the new entries of the slots' result lists (from markedCount to
// matchCount, 20 at most a slot) into votes of 15: slots 0..2 always; their
// votes that lift an angle above 60 make it strong (16 angles at most a
// call); then a Latin entry votes only at a strong angle, or anywhere when
// there is none. Every slot with new entries has markedCount set to
// matchCount. Entries with an angle outside 0..359 cast no vote.
LF_API void AOMarkScore(AOLangSupport* pSlots, int32_t* pScore);

}  // extern "C"

// --- Internal to the library ----------------------------------------------------

// The transform's tables, kept between queries; NULL members are
// allocated under the caller's key on first use.
struct AOTransformTables {
    double* pCos;
    double* pSin;
    ZTComplex* pWork;
};

// A contour's query features, measured as the reference tables measure
// theirs: adCentre receives the gravity centre, pDistances (nPointCount
// doubles, the caller's) each point's distance from it, and pQuery its
// distanceFn (the 128-sample profile scaled to a largest sample of 128,
// truncated) and ft (10000 |F(k)| / |F(0)| of the untruncated profile,
// truncated); nothing else of pQuery is written, and ft only on success.
// pTables NULL uses temporary tables. ZT_OK; ZT_BAD_ARGUMENT for a NULL
// array or a count below 1; ZT_ZERO_REFERENCE for a profile without a
// transform (every point on the centre); ZT_NO_MEMORY for the tables.
int32_t AOMakeQueryRecord(const int32_t* pPoints, int32_t nPointCount, double adCentre[2],
                          double* pDistances, AOCharRecord* pQuery, AOTransformTables* pTables,
                          const void* pKey);
