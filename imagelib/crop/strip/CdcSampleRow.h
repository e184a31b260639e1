// CdcSampleRow - one row of the luminance or chrominance sample from two
// source lines.
//
//   cdcSampleRow         the row, on the AVX2 path when it is on
//   cdcSampleRowScalar   the scalar reference
//   cdcSampleRowAvx2     the AVX2 path over a leading run of the row
//
// Sample j reads the pixels at byte offsets near[j] (and, with four
// neighbours, far[j]) of the upper and lower lines: grey bytes, or R, G, B
// whose luminance is that of CdcColourTables. A four-neighbour sample is
// the mean of four luminances, a line-pair sample the mean of upper and
// lower at near[j]; means are truncated. A chrominance sample is
// Q[cb^2 + cr^2] of the mean Cb and Cr of upper and lower at near[j]
// (CdcColourTables), the means shifted arithmetically. The two colour
// kinds with chrominance write the luminance row to out and the
// chrominance row to chroma in one pass over the pixels, as the two kinds
// alone would.
#pragma once

#include <cstdint>

enum class CdcSampleKind {
    Grey,
    GreyLinePair,
    Colour,
    ColourLinePair,
    Chrominance,
    ColourWithChrominance,
    ColourLinePairWithChrominance
};

struct CdcSampleRowJob {
    const uint8_t* upper;
    const uint8_t* lower;
    const int32_t* near;  // byte offsets of each sample's first column
    const int32_t* far;   // and of its right neighbour (unread for line pairs)
    int32_t lineBytes;    // bytes of a line that may be read: width x depth
    int32_t count;        // samples of the row
    uint8_t* out;
    const uint8_t* magnitude;  // Chrominance: Q, kCdcChromaTableSize bytes
    uint8_t* chroma;           // the kinds with chrominance: its row
};

void cdcSampleRow(CdcSampleKind kind, const CdcSampleRowJob& job);
void cdcSampleRowScalar(CdcSampleKind kind, const CdcSampleRowJob& job, int32_t first);
// Writes samples from 0 on while every read stays within lineBytes and
// returns how many it wrote (0 without AVX2); the rest is the scalar
// reference's.
int32_t cdcSampleRowAvx2(CdcSampleKind kind, const CdcSampleRowJob& job);
