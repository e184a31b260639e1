// AOdatabase - the reference-character database of four scripts and its
// lifecycle.
//
//   g_ao_s_LangSupport            the four language slots: 0 Chinese,
//                                 1 Japanese, 2 Korean, 3 Latin
//   AOInitResultStruct            clears the four result lists (a page's start)
//   AOFreeDatabase                releases the tables, clears the results and
//                                 marks the database unbuilt (AOdatabase.cpp)
//   AOFourier                     a block's character step: builds the
//                                 database on first use, matches, votes
//                                 (AOMain.cpp)
//   AOInitChineseCharsDatabase, AOInitJapaneseCharsDatabase,
//   AOInitKoreanCharsDatabase, AOInitEnglishCharsDatabase
//                                 the four table initialisers (tables/)
//   bIsDatabaseCreated            1 from the build until the release
//
// The database is built on the first AOFourier of the process and again on
// the first one after a release; the library's termination releases it.
// Table blocks come from the C heap (g_aoTableAllocate) and go back with
// FreeMemoryInternal. Nothing here takes a lock: one detection runs at a
// time, and the termination never overlaps one.
#pragma once

#include "orientation/records/AORecords.h"

#include "lumenforge.h"

#include <cstdint>

extern "C" {

// The four slots, all zero at load.
LF_API extern AOLangSupport g_ao_s_LangSupport[AO_LANG_SLOTS];

// Clears the result list of each slot of g_ao_s_LangSupport; tables and
// counts stay as they are. Returns 0.
LF_API int32_t AOInitResultStruct(void);

// For each of the four slots at pSlots: clears its result list, then frees
// every non-NULL group table with FreeMemoryInternal and sets its pointer
// to NULL and its count to 0 (a count beside a NULL table is kept). Then
// marks the database unbuilt, so the next AOFourier builds it again.
// A NULL pSlots does nothing.
LF_API void AOFreeDatabase(AOLangSupport* pSlots);

// The character step of one block. When the database is unbuilt, runs the
// four initialisers on slots 0..3 in order, whatever they answer, and marks
// it built. Then matches the shapes against g_ao_s_LangSupport (at most 10
// holes, at least 32 outer points; the matcher's answer is not looked at)
// and, with the threshold 60, turns the new matches into votes in pScore.
// nBlockStartX and nBlockStartY go to the matcher; the other integers are
// accepted and ignored. dLineDegree is the block's text-line degree, -1
// for none; nThreshold 60 records and votes, 10,000,000 votes directly.
// Returns 0.
LF_API int32_t AOFourier(int32_t nReserved, int32_t nImageWidth, int32_t nImageHeight,
                         int32_t nResolution, int32_t nSamplingStep, int32_t nBlockStartX,
                         int32_t nBlockEndX, int32_t nBlockStartY, int32_t nBlockEndY,
                         int32_t nReserved2, const AOPCharShape* pShapes, int32_t nShapeCount,
                         double dLineDegree, int32_t* pScore, int32_t nThreshold);

// Each fills the slot it is given: for each non-empty hole group one
// zero-filled C-heap block of its records, table and count stored together,
// empty groups NULL and 0; the result list is never touched. 0 when
// complete; -2 as soon as a block cannot be had, the failed group and the
// later ones left NULL and 0.
LF_API int32_t AOInitChineseCharsDatabase(AOLangSupport* pSlot);
LF_API int32_t AOInitJapaneseCharsDatabase(AOLangSupport* pSlot);
LF_API int32_t AOInitKoreanCharsDatabase(AOLangSupport* pSlot);
LF_API int32_t AOInitEnglishCharsDatabase(AOLangSupport* pSlot);

}  // extern "C"

// --- Internal to the library ----------------------------------------------------

// 1 from the moment AOFourier has run the initialisers until AOFreeDatabase.
extern int32_t bIsDatabaseCreated;
