// CdcEdges - the edge points of a 100-dpi sample image.
//
//   cdcGetDocEdges             brightness steps (vertical, and horizontal on
//                              request) and differences from the background
//   cdcGetDocEdgesV            vertical steps and bright pixels only
//   cdcGetDocEdgesChrominance  chrominance that stands out from the background
//   cdcGetEdges                the background measurement's step operator
//   cdcGetEdgesChrominance     its chrominance twin, inner pixels only
//
// The edge map holds one byte a sample pixel, x to the right and y down; a
// byte of kCdcEdgePoint or more is an edge point. The operators only set
// bits. They read only inside the sample: at its first and last rows and
// columns a missing neighbour is replaced by the pixel's own row or left
// out, as each operator says. Thresholds are rounded as x + 0.5 truncated.
//
// Results: CDC_SUCCESS; CDC_BAD_PARAMETER (map unchanged) for a missing
// image, a size or step below 1, a line step shorter than the width or a
// map smaller than the sample; CDC_NO_MEMORY (cdcGetDocEdges) when its
// difference lines cannot be allocated.
#pragma once

#include <cstdint>

constexpr uint8_t kCdcEdgeChroma = 0x10;      // chrominance stands out
constexpr uint8_t kCdcEdgeBackground = 0x20;  // differs from the background level
constexpr uint8_t kCdcEdgeStrong = 0x40;      // strong brightness step
constexpr uint8_t kCdcEdgeMedium = 0x80;      // medium brightness step
constexpr uint8_t kCdcEdgePoint = 16;         // bytes from here on are edge points
// The cleared margin around the sample inside the engine's edge block.
constexpr int32_t kCdcEdgeMargin = 16;

// sideRange: the width of the side bands in sample pixels (2 when the
// sides are even). With IsLinePair the background test compares pairs of
// lines with the two profiles, which must then be given (W entries each).
int cdcGetDocEdges(int DoUseBackgroundLum, int DoDetectHorizontal, int nIsSideBgEven, int sideRange,
                   const uint8_t* pSample, int width, int height, int sampleStep, uint8_t* pEdge,
                   int edgeWidth, int edgeHeight, int edgeStep, int nIsBgReady, int backgroundVal,
                   int BackgroundLumDiff, int BackgroundLumVDiff, int backgroundValL,
                   int backgroundValR, int IsLinePair, const int32_t* pnSmpLineBg,
                   const int32_t* pnSmpLineComBg);

int cdcGetDocEdgesV(const uint8_t* pSample, int width, int height, int sampleStep, uint8_t* pEdge,
                    int edgeWidth, int edgeHeight, int edgeStep, int nIsBgReady, int backgroundVal,
                    int BackgroundLumDiff, int IsLinePair);

int cdcGetDocEdgesChrominance(const uint8_t* pChroma, int width, int height, int chromaStep,
                              uint8_t* pEdge, int edgeWidth, int edgeHeight, int edgeStep,
                              int threshold);

// threshold T; sideL and sideR are the levels of the outermost columns.
int cdcGetEdges(int DoUseBackgroundLum, int DoDetectHorizontal, const uint8_t* pSample,
                uint8_t* pEdge, int width, int height, int sampleStep, int edgeStep, int threshold,
                int sideL, int sideR);

int cdcGetEdgesChrominance(const uint8_t* pChroma, uint8_t* pEdge, int width, int height,
                           int chromaStep, int edgeStep, int threshold);
