// CdcColourTables - luminance and chrominance of RGB pixels through
// per-call weight tables, and the chrominance-magnitude table Q.
//
//   luminance  (306 R + 601 G + 116 B) >> 10
//   Cb         (-172 R - 338 G + 510 B) >> 10   (arithmetic shift)
//   Cr         (512 R - 429 G - 82 B) >> 10
//   magnitude  Q[Cb^2 + Cr^2], Q[k] = floor(sqrt(k)), 182 from 33124 on
//
// Pixels are three bytes R, G, B.
#pragma once

#include <cstdint>

constexpr int32_t kCdcChromaTableSize = 33490;

// Luminance weights of R, G and B, in 1/1024.
constexpr int32_t kCdcLumWeightR = 306;
constexpr int32_t kCdcLumWeightG = 601;
constexpr int32_t kCdcLumWeightB = 116;
constexpr int32_t kCdcLumShift = 10;
// Cb and Cr weights of R, G and B, in 1/1024 (an arithmetic shift).
constexpr int32_t kCdcCbWeightR = -172;
constexpr int32_t kCdcCbWeightG = -338;
constexpr int32_t kCdcCbWeightB = 510;
constexpr int32_t kCdcCrWeightR = 512;
constexpr int32_t kCdcCrWeightG = -429;
constexpr int32_t kCdcCrWeightB = -82;
constexpr int32_t kCdcChromaShift = 10;

struct CdcColourTables {
    int32_t lumR[256], lumG[256], lumB[256];
    int32_t cbR[256], cbG[256], cbB[256];
    int32_t crR[256], crG[256], crB[256];

    CdcColourTables();

    int32_t Luminance(const uint8_t* rgb) const
    {
        return (lumR[rgb[0]] + lumG[rgb[1]] + lumB[rgb[2]]) >> kCdcLumShift;
    }
    int32_t Cb(const uint8_t* rgb) const
    {
        return (cbR[rgb[0]] + cbG[rgb[1]] + cbB[rgb[2]]) >> kCdcChromaShift;
    }
    int32_t Cr(const uint8_t* rgb) const
    {
        return (crR[rgb[0]] + crG[rgb[1]] + crB[rgb[2]]) >> kCdcChromaShift;
    }
};

// Fills a caller's block of kCdcChromaTableSize bytes with Q.
void cdcFillChromaMagnitudeTable(uint8_t* table);
