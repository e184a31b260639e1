// PcrSheet - the module's drawing and reading below the fronts. Results are
// the kPcr codes of PcrCommon.h.
//
//   LFPCRPatchCodeCreator   draws a sheet                    (PcrSheetDraw.cpp)
//   LFPCRPatchCodeReader    reads a page's bar pattern        (PcrSheetScan.cpp)
//   pcrGetLineProjectData   one sample line's run profile     (PcrLineProfile.cpp)
//   pcrCheckPatchCode       the first four-bar group of it    (PcrBarGroup.cpp)
//   pcrAllocateRetry        the fronts' page allocation       (PcrRunning.cpp)
#pragma once

#include <cstdint>

// Profile length and how far before the starting edge a profile begins, in
// samples; samples per inch of page height.
constexpr int32_t kPcrProfileLength = 920;
constexpr int32_t kPcrProfileLead = 120;
constexpr int32_t kPcrSamplesPerInch = 200;
// A starting edge: a level step of at least this much; dark: below this.
constexpr int32_t kPcrEdgeStep = 24;
constexpr int32_t kPcrDarkBelow = 112;
// Bar group rules in samples: shortest run, longest narrow run, tolerance.
constexpr int32_t kPcrMinRun = 10;
constexpr int32_t kPcrMaxNarrow = 15;
constexpr int32_t kPcrRunTolerance = 6;

// Draws the sheet of the pattern into pBuffer (rows of lStride bytes).
// lBitsPerChannel 1 (lChannels 1) or 8 (lChannels 1 or 3); resolutions in
// dpi, at least 50. Returns 1, 2 for a page under 3.45 inches either way
// (not drawn), -2 for no buffer or a short stride, -4 for an unsupported
// depth or resolution, or a pattern outside the ten (page left white).
int32_t LFPCRPatchCodeCreator(int32_t lPattern, uint8_t* pBuffer, int32_t lBitsPerChannel,
                              int32_t lChannels, int32_t lWidth, int32_t lHeight, int32_t lStride,
                              int32_t lXResolution, int32_t lYResolution);

// Reads the bar pattern of a page into *plPattern (0 when none). Returns 1,
// 2 for a page under an inch either way or too narrow for a sample line,
// -2 for missing pointers or sizes, -4 for an unsupported depth or
// resolution.
int32_t LFPCRPatchCodeReader(int32_t* plPattern, const uint8_t* pSrc, int32_t lBitsPerChannel,
                             int32_t lChannels, int32_t lWidth, int32_t lHeight, int32_t lStride,
                             int32_t lXResolution, int32_t lYResolution);

// The run profile of column lColumn (a multiple of 8 for 1-bit pages):
// signed run lengths at lSamplesPerInch samples an inch of page height,
// positive dark and negative light, alternating, ended by 0 when shorter
// than lLength. 1-bit pages start at row 0; 8- and 24-bit pages lLead
// samples before the first level step of lEdgeStep or more, samples below
// lDarkBelow dark (the red byte on 24-bit pages). Returns 1, 601 when a
// grey or colour column has no step, -2 for bad arguments.
int32_t pcrGetLineProjectData(int32_t lColumn, int32_t* pProfile, int32_t lLength, int32_t lLead,
                              const uint8_t* pSrc, int32_t lBitsPerPixel, int32_t lWidth,
                              int32_t lHeight, int32_t lStride, int32_t lYResolution,
                              int32_t lSamplesPerInch, int32_t lEdgeStep, int32_t lDarkBelow);

// The pattern of the first valid four-bar group of a profile of lLength
// entries into *plPattern (0 when none). Returns 1, 2 for an empty profile,
// -2 without an output.
int32_t pcrCheckPatchCode(int32_t* plPattern, const int32_t* pProfile, int32_t lLength,
                          int32_t lMinRun, int32_t lMaxNarrow, int32_t lTolerance);

// A page block of the library's allocator, zero-filled (see PcrRunning.cpp).
void* pcrAllocateRetry(void* pBlock, uint64_t ullSize);
