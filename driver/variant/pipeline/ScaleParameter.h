// ScaleParameter.h - the parameter record of the three scaler stages
// (BiLinearScale, NearestScale, HighQualityScaleUp), the pixel depths the
// scalers derive from it, and its lines in the stage-variable dump.
//
// This line's record states the pixel depth with two flags: bi-level (one
// bit per pixel) and colour (three bytes per pixel); a pixel that is
// neither is one byte. The model's stage lists set them from the image
// kind of the device ScanMode.
#pragma once

#include <cstdint>

struct CImageProcess_Parameter_Scale {
    uint32_t dwSrcWidth;          // W, pixels per source line
    uint32_t dwSrcLength;         // SL, source lines of the page
    uint32_t dwDestWidth;         // DW
    uint32_t dwDestLength;        // DL
    uint32_t dwYRateFraction[2];  // N (numerator), D (denominator)
    uint8_t blBiLevel;            // 1: one bit per pixel
    uint8_t blColor;              // 1: three bytes per pixel
    uint8_t blYByRate;            // 1: each block of n lines yields n * N / D lines
};
static_assert(sizeof(CImageProcess_Parameter_Scale) == 28, "the scaler record is 28 bytes");

// States the pixel depth of the scaled data in the record: bi-level,
// colour, or else one byte; this record keeps the two flags alone.
inline void SetScaleDepth(CImageProcess_Parameter_Scale& p, bool biLevel, bool colour, uint8_t)
{
    p.blBiLevel = biLevel ? 1 : 0;
    p.blColor = colour ? 1 : 0;
}

// False for a record that states two depths at once; no scaler takes it.
inline bool ScaleDepthIsStated(const CImageProcess_Parameter_Scale& p)
{
    return !(p.blBiLevel && p.blColor);
}

// Bits per pixel for the line sizes.
inline uint32_t ScaleBitsPerPixel(const CImageProcess_Parameter_Scale& p)
{
    return p.blColor ? 24 : p.blBiLevel ? 1 : 8;
}

// True when samples are single bits, copied bit by bit.
inline bool ScaleIsBiLevel(const CImageProcess_Parameter_Scale& p)
{
    return p.blBiLevel != 0;
}

// Entries per output pixel in the nearest-neighbour sample table.
inline uint32_t ScaleTableEntriesPerPixel(const CImageProcess_Parameter_Scale& p)
{
    return p.blColor ? 3 : 1;
}

// Samples (bytes) per pixel of the bilinear scaler.
inline uint32_t ScaleSamplesPerPixel(const CImageProcess_Parameter_Scale& p)
{
    return p.blColor ? 3 : 1;
}

// Whole bytes per pixel of the plain enlargement: a bi-level pixel counts
// as one byte.
inline uint32_t ScaleBytesPerPixel(const CImageProcess_Parameter_Scale& p)
{
    return p.blColor ? 3 : 1;
}

// The record's lines in the stage-variable dump, in print order.
struct StageField;
extern const StageField kScaleParameterFields[];
