// ScaleParameter.h - the parameter record of the three scaler stages
// (BiLinearScale, NearestScale, HighQualityScaleUp), the pixel depths the
// scalers derive from it, and its lines in the stage-variable dump.
//
// This is the one place that knows how the record states the pixel depth
// (the stages read it and the model's stage lists write it through the
// functions here); a build whose scaler record states it differently
// replaces this header and ScaleParameter.cpp and nothing else, as the
// second line does (variant/pipeline/: two depth flags in place of the bit
// count).
#pragma once

#include <cstdint>

struct CImageProcess_Parameter_Scale {
    uint32_t dwSrcWidth;          // W, pixels per source line
    uint32_t dwSrcLength;         // SL, source lines of the page
    uint32_t dwDestWidth;         // DW
    uint32_t dwDestLength;        // DL
    uint32_t dwYRateFraction[2];  // N (numerator), D (denominator)
    uint32_t dwBitsPerPixel;      // 1, 8 or 24
    uint8_t blYByRate;            // 1: each block of n lines yields n * N / D lines
};
static_assert(sizeof(CImageProcess_Parameter_Scale) == 32, "the scaler record is 32 bytes");

// States the pixel depth of the scaled data in the record: bi-level or
// colour by the device ScanMode's image kind, and its bits per pixel; this
// record keeps the bits alone.
inline void SetScaleDepth(CImageProcess_Parameter_Scale& p, bool, bool, uint8_t bitsPerPixel)
{
    p.dwBitsPerPixel = bitsPerPixel;
}

// False for a record that states two depths at once; a bit count states one.
inline bool ScaleDepthIsStated(const CImageProcess_Parameter_Scale&)
{
    return true;
}

// Bits per pixel for the line sizes.
inline uint32_t ScaleBitsPerPixel(const CImageProcess_Parameter_Scale& p)
{
    return p.dwBitsPerPixel;
}

// True when samples are single bits, copied bit by bit.
inline bool ScaleIsBiLevel(const CImageProcess_Parameter_Scale& p)
{
    return p.dwBitsPerPixel == 1;
}

// Entries per output pixel in the nearest-neighbour sample table.
inline uint32_t ScaleTableEntriesPerPixel(const CImageProcess_Parameter_Scale& p)
{
    return p.dwBitsPerPixel == 24 ? 3 : 1;
}

// Samples (bytes) per pixel of the bilinear scaler.
inline uint32_t ScaleSamplesPerPixel(const CImageProcess_Parameter_Scale& p)
{
    return (p.dwBitsPerPixel >= 24 && p.dwBitsPerPixel <= 31) ? 3 : 1;
}

// Whole bytes per pixel of the plain enlargement (0 for 1-bit pixels).
inline uint32_t ScaleBytesPerPixel(const CImageProcess_Parameter_Scale& p)
{
    return p.dwBitsPerPixel / 8;
}

// The record's lines in the stage-variable dump, in print order.
struct StageField;
extern const StageField kScaleParameterFields[];
