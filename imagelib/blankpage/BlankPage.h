// BlankPage - what the page-analysis module offers the interface (prefix
// bp; bpl for the legacy detector): the blank-page test, despeckle and
// automatic resolution.
//
//   blank_page2   whether a page is blank (BlankPage.cpp)
//   noiseRemoval  despeckle of a black-and-white page
//                 (resolution/BpDespeckle.cpp)
//   ARMain        the output resolution of a 300-dpi page and the page at
//                 it (resolution/BpResolutionOutput.cpp)
//
// Everything else in blankpage/ is the module's own. Rooms (a room uses
// those above it in this list, never one below it):
//
//   entry/        what the blank test's phases share and its entry:
//                 BpCall.h (one call: the page, the values derived from
//                 it, the blocks the call owns, the reduced page with its
//                 levels as the first stage hands it on, and what the
//                 verdict found), BpLog.h (the stage log lines), BpEntry.h
//                 (call counter and input dump, checks, the point and
//                 group tables, derived values, thresholds)
//   firststage/   the first stage, BpFirstStage.h: reduction to about
//                 50 dpi, levels, background fill, edge margin; its steps
//                 BpPeaks.h (histogram, extreme test, peak analysis, bottom
//                 trim), BpPaperLevels.h (paper and backing levels from the
//                 centre profile or a histogram spike), BpBackgroundFill.h
//                 (backing mask and the white fill of the backing),
//                 BpBorderBlocks.h (the edge margin from four border blocks)
//   verdict/      the second stage, BpVerdict.h: content points, routes,
//                 exits; its steps BpContentScan.h (content points and the
//                 symmetry override), BpGroups.h (grouping of the points,
//                 the isolation filter), BpDarkRoute.h (the verdict on a
//                 stretched dark page), BpFullResolution.h (the groups
//                 judged again on the source page)
//   (top)         BlankPage.cpp: blank_page2 runs the entry, the first
//                 stage and the verdict
//
// The rooms below stand alone: each uses only the frame.
//
//   resolution/   the calls that write a page: ARMain's choice and output
//                 formats (BpResolutionOutput.cpp) with its analysis on the
//                 50-dpi copy, BpAutoResolution.h (threshold walk, opening,
//                 the 8 x 8 grid and the verdict); noiseRemoval's window
//                 count and packing (BpDespeckle.cpp)
//   legacy/       the legacy detector: BplBlankPage.h (what the library
//                 exports of it for callers outside; nothing inside calls
//                 it) and BplMeasures.h (content-area crop, fax coding
//                 length, run statistics, transition analysis)
//   analysis/     BpArAnalysis.h, a toolbox of photo and text
//                 measurements: histogram helpers, photo tests, edge,
//                 flat-area, reduction and mask images, text-layout counts,
//                 a numbered dump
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
