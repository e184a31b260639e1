// CdcsFrontRequest - how the carrier-sheet front turns its arguments into
// the analysis's flag word and sheet request (the rest of the request is
// built by crop/records/CdcRequest.h, as for the single-document front),
// and the engine's results into LF_MSG and LF_STATUS.
//
//   m2sFlagWord             the flag word of one carrier-sheet analysis
//   m2sTwoSideFlagWord      the flag word of a two-side merge
//   m2sSheetRequest         the sheet's part of the request
//   m2sMapAnalysisResult    the table both carrier analysis calls share
//   m2sMapSideReadResult    the table of the output call for one side
//   m2sCheckStrip           depth, size, resolution and line-step checks
//   m2sTakeOutputBlock      *pDst, or a new block of the output's size
//   m2sWriteOut             one int32 output, written and logged when given
#pragma once

#include "crop/records/CdcCarrierSheet.h"
#include "crop/records/CdcRequest.h"

#include "lumenforge.h"

#include <cstdint>

// The switches of one request that reach the flag word: the single ones
// and the merge options; non-zero is on.
struct CdcsFlagRequest : CdcSwitches {
    int merge = 0, verticalMerge = 0, disableSideRecognize = 0, sideInvert = 0;
};

// Always the carrier-sheet bit; the merge bits only when merging, side
// invert only with side recognition off.
uint32_t m2sFlagWord(const CdcsFlagRequest& request);
// Always merging (request.merge is not read), whether or not a sheet is
// recognised; the carrier-sheet bit only when one is looked for.
uint32_t m2sTwoSideFlagWord(const CdcsFlagRequest& request, int checkCarrierSheet);

// The sheet's part of one analysis request; duplex and the front's
// no-flip count as 1 for any non-zero value.
CSSheetParameters m2sSheetRequest(int duplex, int rearRotateAngle, int sheetType,
                                  int frontVerticalNoFlip, int frontRotateAngle);

struct CdcsFrontResult {
    LF_MSG msg;
    LF_STATUS status;
    bool clearSize;  // the kept output size is spent or void
};

CdcsFrontResult m2sMapAnalysisResult(int32_t result);
// A rendered side (CDC_NO_EDGE) keeps the size for another call; a side
// with no image behind it (CDC_NO_OUTPUT_IMAGE) fails and clears it.
CdcsFrontResult m2sMapSideReadResult(int32_t result);

// 0, or CDC_NOT_SUPPORTED for a depth other than 8 and 24, or
// CDC_BAD_PARAMETER for a size or resolution below 1 or a line step that
// does not hold (bits x width + 7) / 8 bytes; the failure is logged.
int32_t m2sCheckStrip(int bits, int width, int height, int bytesPerLine, int xDpi, int yDpi);

// Keeps a caller's *pDst or allocates lineBytes x height bytes into it
// (*allocated then true). False, logged, when the block cannot be had; the
// size is computed in 64 bits and one beyond the allocator's reach fails
// as an exhausted heap.
bool m2sTakeOutputBlock(uint8_t** pDst, int64_t lineBytes, int32_t height, bool* allocated);

void m2sWriteOut(int32_t* p, int32_t value, const char* name);
