// BlankPage - what the page-analysis module offers the interface (prefix
// bp): the blank-page test, despeckle and automatic resolution.
//
//   blank_page2   whether a page is blank
//   noiseRemoval  despeckle of a black-and-white page
//   ARMain        the output resolution of a 300-dpi page and the page at it
//
// Everything else in blankpage/ is the module's own:
//
//   BpCall.h          one call of the blank-page test: the page, the values
//                     derived from it, the blocks the call owns, the
//                     reduced page with its levels as the first stage
//                     hands it on, and what the verdict found
//   BpEntry.h         the entry: call counter and input dump, checks, the
//                     point and group tables, derived values, thresholds
//   BpFirstStage.h    the first stage: reduction to about 50 dpi, levels,
//                     background fill, edge margin
//   BpPeaks.h         histogram, extreme test, peak analysis, bottom trim
//   BpPaperLevels.h   paper and backing levels from the centre profile or
//                     a histogram spike
//   BpBackgroundFill.h  backing mask and the white fill of the backing
//   BpBorderBlocks.h  the edge margin from four border blocks
//   BpVerdict.h       the second stage: content points, routes, exits
//   BpContentScan.h   content points and the symmetry override
//   BpGroups.h        grouping of the points, the isolation filter
//   BpDarkRoute.h     the verdict on a stretched dark page
//   BpFullResolution.h  the groups judged again on the source page
//   BpDespeckle.cpp   noiseRemoval: the window count and the packing
//   BpResolutionOutput.cpp  ARMain: the choice and the output formats
//   BpAutoResolution.h  ARMain's analysis on the 50-dpi copy: threshold
//                     walk, opening, the 8 x 8 grid and the verdict
//   BpLegacy.h        the legacy detector: content-area crop, fax coding
//                     length, run statistics, transition analysis
//   BpArAnalysis.h    a toolbox of photo and text measurements: histogram
//                     helpers, photo tests, edge, flat-area, reduction and
//                     mask images, text-layout counts, a numbered dump
#pragma once

#include "lumenforge.h"

#include <cstdint>

// Whether the page is blank: 1 blank, 0 not blank; ERR_ILLEGALINPUTBUFFER
// for a page it cannot read (no source or record, a depth other than 1, 8
// or 24, a width or height below 1, a 1-bit line shorter than its pixels,
// a resolution below 50 dpi, a working page below 41 x 23), with nothing
// allocated; ERR_LOWMEMORY when a block cannot be allocated, with
// everything released.
//
// pSrc: grey rows of exactly width bytes, colour rows of 3 x width bytes
// (R, G, B), 1-bit rows of lBytesPerLine bytes, most significant bit first,
// a clear bit black. lXRes sets the reduction to about 50 dpi (every
// xRes / 50-th pixel of every xRes / 50-th line); thr is the caller's blank
// threshold (0 to 255; higher finds content more readily) and must be
// finite; dUnused is not read. Of the record only InImage.XRes (millimetre
// distances) and InImage.BackgroundColor (128 or more: the scanner's
// backing is light) are read. The page is not modified.
int32_t blank_page2(const void* pSrc, int32_t lBytesPerLine, int32_t lWidth, int32_t lHeight,
                    int32_t lXRes, uint8_t bits, double thr, double dUnused, const NIDATA* pNi);

// Despeckle of a 1-bit page: every pixel whose (2 ratio + 1)-square window,
// clipped at the page's borders, holds no more than dotsNumber black
// pixels becomes white. Rows are (width + 7) / 8 bytes, most significant
// bit first; isZeroBlack 1 reads a clear bit as black, 0 a set bit. The
// output always has 0 for black and clear pad bits. *ppDes equal to pSrc
// works in place; otherwise the block *ppDes holds is taken or grown
// (a NULL one is allocated) and stored back. ppDes must not be NULL.
//
// 0 done (a page without pixels writes nothing); -4 a mode other than 'b'
// (nothing allocated); -2 out of memory (*ppDes unchanged when the output
// block failed).
int32_t noiseRemoval(const void* pSrc, void** ppDes, uint32_t width, uint32_t height, uint8_t ratio,
                     uint8_t dotsNumber, char mode, uint8_t isZeroBlack);

// The output resolution of a 300-dpi page and the page at it. Chooses by
// length (200 dpi from 157 mm on, else 300) or, with OutImage.Option bit
// 15, by looking for text-like blocks on a 50-dpi copy (200 for grey and
// colour output, 400 for black and white, when the page holds content and
// none of it passes as a document; else 300 or 600). outMode 1 packs
// black and white at level 128 and sets BW.BytesPerLine, 2 gives grey
// (a colour page through Color2Gray by Gray.ColorFilter), 4 colour; a grey
// page asked for colour comes back copied at 300 dpi with ERR_NOTSUPPORT.
//
// pSrc: rows of width bytes (bits 8) or 3 x width bytes (bits 24); pNi's
// InImage describes the same page. *ppDes NULL asks for a new block;
// otherwise it is the caller's block, large enough. The output size and
// the dpi are written through pOutWidth, pOutHeight and pDpi once chosen.
//
// 0 done; -2 the analysis could not reduce or convert the page;
// ERR_LOWMEMORY; ERR_NOTSUPPORT for bits other than 8 and 24 or an outMode
// other than 1, 2 and 4 (nothing allocated, nothing written) and for the
// grey page asked for colour; SS_ILLEGALDATA for a width or height below 1;
// a non-zero code of LFScaling unchanged. *ppDes keeps its value unless the
// output was written.
int32_t ARMain(const void* pSrc, int32_t width, int32_t height, int32_t res, int32_t bits,
               int32_t pageNumber, void** ppDes, int32_t* pOutWidth, int32_t* pOutHeight,
               uint16_t outMode, NIDATA* pNi, int32_t* pDpi);
// The legacy blank-page detector (exported, called by nothing in the
// library): its working area, the background level it finds, the fax
// code-length tables, the detector and its settings. Internal calls:
// BpLegacy.h.
extern "C" {

// Working area of the page being judged: first and last row, first and
// last column. Inclusive bounds for the crop finders and the transition
// analysis; the coding measure reads iend and jend as exclusive.
LF_API extern int32_t istr;
LF_API extern int32_t iend;
LF_API extern int32_t jstr;
LF_API extern int32_t jend;
// The page's background grey level, -1 when none was found.
LF_API extern int32_t docground;

// Code lengths in bits of the one-dimensional fax run codes: terminating
// codes for runs 0..63, make-up codes for 64, 128, ..., 2560.
LF_API extern const uint8_t TCW[64];
LF_API extern const uint8_t TCB[64];
LF_API extern const uint8_t MUW[40];
LF_API extern const uint8_t MUB[40];
// Vertical-mode code lengths for an offset of 0..3, and the pass code.
LF_API extern const uint8_t V[4];
LF_API extern const uint8_t PassLength;

// The legacy blank-page detector. blank_page answers 0 not blank, 1 blank,
// 2 out of memory, 3 unsupported mode (mode 1, 8 or 24; bytesPerLine is
// read for mode 1 only: 0 means packed rows, a stride below the row or
// past INT32_MAX answers 3 too) or a NULL page of a non-empty size. Its
// settings, kept for every later call:
// RefBlankSize (non-zero: judge by the fax coding length against it),
// background (255: no black border around the page), DefThreshold (the
// density threshold of the transition analysis).
LF_API extern uint32_t RefBlankSize;
LF_API extern int32_t background;
LF_API extern double DefThreshold;

LF_API uint8_t blank_page(const unsigned char* vec, uint32_t bytesPerLine, uint32_t width,
                          uint32_t high, uint16_t resolution, uint8_t mode, double user,
                          double gamma);
LF_API void DoG4Processing(uint32_t G4Size);
LF_API void BackgroundColor(int32_t background_value);
LF_API void ChangeThreshold(double value);
// 1 when *a < *b; *b - *a limited to the int32 range; 1.
LF_API int32_t compare(const int32_t* a, const int32_t* b);
LF_API int32_t compareVale(const int32_t* a, const int32_t* b);
LF_API int32_t bw(void);

}  // extern "C"
