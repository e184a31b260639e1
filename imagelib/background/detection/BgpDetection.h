// BgpDetection - the dominant colours among the candidate samples of a
// reduced page, found one after another.
//
//   bgpColorDetect   finds, marks and describes the colours
//   bgpColorMerge    whether two colour records overlap, and how far apart
//
// The method, for colour k = 1, 2, ...:
//   - Smoothed histograms of the unassigned candidates (label 255) in R, G,
//     B, L, C1 and C2; the peak analysis of each picks the channel whose
//     peaks are clearest, and its dominant peak marks the candidates in its
//     range provisionally.
//   - The LCC histograms of those samples give the colour's centre and
//     extents; a clear second peak of a channel is kept as an alternative.
//   - The pair histograms (L, C1) and (C1, C2) of all candidates confirm
//     each channel's range around the colour (a failing channel may take an
//     alternative, and the confirmation starts again).
//   - The candidates inside all three ranges take label k and the colour
//     gets record k; a colour that is only a shade of an earlier one, by
//     the peaks of their joined histograms or by how much they touch,
//     joins that colour's group.
// It ends when a channel has no dominant peak left, too few samples fall
// into a range, the colour or group limit is passed, or little is left
// unassigned.
#pragma once

#include "background/common/BgpRecords.h"

#include <cstdint>

// The fixed settings of the method, which both pipelines pass alike: the
// shallowness steps, the caps of a colour's RGB and LCC extents, the
// tolerance of the hue ratio and the chroma limits of a colour's type
// (bgpColourType).
constexpr int32_t kBgpShallowStart = 8;
constexpr int32_t kBgpShallowLimit = 4;
constexpr int32_t kBgpRgbCap = 16;
constexpr int32_t kBgpLccCaps[3] = {32, 16, 16};
constexpr int32_t kBgpLccCap = 20;
constexpr int32_t kBgpRatioTolerance = 4;
constexpr int32_t kBgpChromaHigh = 6;
constexpr int32_t kBgpChromaLow = 2;

// Finds the dominant colours of a page reduced to `resolution` dpi: three
// RGB planes and three LCC planes (planeStride apart; on a grey page,
// channels 1, RGB plane 0 and L carry the page) and its label mask
// (maskStride apart; 255 candidate, 0 not), each addressed at the image's
// first sample, width x height samples. Found colour k labels its samples
// k in the mask and fills pRecords[k]; pRecords must hold
// kBgpRecordArraySize records, as colour colourLimit + 1 is written before
// it is undone or kept as part of an earlier colour's group.
//
// Heights and areas: peak height trunc(heightRatio x D^2 + 0.5), least
// height trunc(minHeightRatio x D^2 + 0.5) and least area minArea, D the
// resolution. widthScalePercent scales the ranges; groupLimit and
// colourLimit (1..16) bound the groups and colours; shallowStart,
// shallowLimit, rgbCap, lccCaps, lccCap, ratioTolerance, chromaHigh and
// chromaLow are the fixed settings of the method.
//
// *pCandidates holds the number of candidates on entry and receives the
// number still unassigned; *pCount receives the number of records. Groups
// whose areas sum below stopAreaPercent are dropped from the records at
// the end (their labels stay in the mask).
//
// 1, also when few or no colours are found; with minArea below 1 at once
// ("No detected color!!") with count 0. -2, nothing written, for a NULL
// pointer, channels not 1 or 3, a size or resolution below 1, a stride
// below the width, a colour limit outside 1..16 or a negative candidate
// count; -3 when memory cannot be had, or a supporting operation's
// failure: then the counts are not written and the mask holds the labels
// given so far.
int32_t bgpColorDetect(const uint8_t* const pRgbPlanes[3], const uint8_t* const pLccPlanes[3],
                       uint8_t* pLabelMask, int32_t channels, int32_t width, int32_t height,
                       int32_t planeStride, int32_t maskStride, int32_t resolution,
                       int32_t stopAreaPercent, double heightRatio, double minHeightRatio,
                       int32_t minArea, int32_t widthScalePercent, int32_t groupLimit,
                       int32_t colourLimit, int32_t shallowStart, int32_t shallowLimit,
                       int32_t rgbCap, const int32_t lccCaps[3], int32_t lccCap,
                       int32_t ratioTolerance, int32_t chromaHigh, int32_t chromaLow,
                       int32_t* pCount, BGPCOIRecord* pRecords, int64_t* pCandidates);

// Two records can merge when in each of L, C1 and C2 the second's centre
// or one of its bounds lies within the first's bounds (min <= v <= max).
// The sum of the squared centre differences when they can, -1 when they
// cannot, -2 for a NULL record.
int32_t bgpColorMerge(const BGPCOIRecord* pFirst, const BGPCOIRecord* pSecond);
