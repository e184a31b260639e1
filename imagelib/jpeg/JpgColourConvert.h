// Colour conversion between YCbCr and RGB (see JpgColourConvert.cpp).
#pragma once

#include <cstdint>

// Per-value terms of the YCbCr -> RGB rule for one fixed-point shift.
struct JpgYccTables {
    int32_t crToR[256];        // (cR * (v - 128)) >> shift
    int32_t cbToB[256];        // (cB * (v - 128)) >> shift
    int32_t cbToG[256];        // cbG * (v - 128), summed before the shift
    int32_t crToG[256];        // crG * (v - 128)
    int32_t cR, cbG, crG, cB;  // the fixed-point constants themselves
    int shift;
};

void jpgBuildYccTables(JpgYccTables* pTables, int shift);

// One line of separate Y, Cb and Cr samples (chroma at full width) to R, G, B.
void jpgConvertLineYCbCr(const uint8_t* pY, const uint8_t* pCb, const uint8_t* pCr, uint8_t* pRgb,
                         int width, const JpgYccTables& tables);
// The same with chroma at half width: chroma sample i serves pixels 2i and 2i+1.
void jpgConvertLineYCbCrHalfChroma(const uint8_t* pY, const uint8_t* pCb, const uint8_t* pCr,
                                   uint8_t* pRgb, int width, const JpgYccTables& tables);

using JpgYccLineFunction = void (*)(const uint8_t* pY, const uint8_t* pCb, const uint8_t* pCr,
                                    uint8_t* pRgb, int width, const JpgYccTables& tables);
#if defined(__x86_64__)
// Need a processor with AVX2; identical results to the two above for every
// input (tables of another shift than 12 take the scalar path).
void jpgConvertLineYCbCrAvx2(const uint8_t* pY, const uint8_t* pCb, const uint8_t* pCr,
                             uint8_t* pRgb, int width, const JpgYccTables& tables);
void jpgConvertLineYCbCrHalfChromaAvx2(const uint8_t* pY, const uint8_t* pCb, const uint8_t* pCr,
                                       uint8_t* pRgb, int width, const JpgYccTables& tables);
#endif
// The fastest line conversions this processor runs (JpgVectorChoice.h).
struct JpgYccLineFunctions {
    JpgYccLineFunction fullChroma;
    JpgYccLineFunction halfChroma;
};
JpgYccLineFunctions jpgSelectYccLine();

// Interleaved Y, Cb, Cr bytes to R, G, B (in place when pSrc == pDst).
// One component copies lines (when the blocks differ). Returns JPGMsg_Ok,
// JPGMsg_BadParameter without a block, JPGMsg_NotSupported for another
// component count or precision.
int32_t jpgConvertYCbCrToRGB(const uint8_t* pSrc, uint8_t* pDst, int precision, int components,
                             int srcWidth, int srcLines, int srcStride, int dstWidth, int dstLines,
                             int dstStride, int shift);

// RGB -> YCbCr terms for one fixed-point shift: a sample is
// (r[R] + g[G] + b[B]) >> shift, 0..255 (the chroma tables' B terms carry
// the +128 offset).
struct JpgRgbTables {
    int32_t yR[256], yG[256], yB[256];
    int32_t cbR[256], cbG[256], cbB[256];
    int32_t crR[256], crG[256], crB[256];
    int shift;
};

void jpgCreateRGBToYCbCr(JpgRgbTables* pTables, int shift);

// One component of a line of RGB pixels: sample x is taken from pixel
// x * step (component 0 Y, 1 Cb, 2 Cr), count samples.
void jpgRgbLineToComponent(const uint8_t* pRgb, int count, int step, const JpgRgbTables& tables,
                           int component, uint8_t* pOut);
using JpgRgbLineFunction = void (*)(const uint8_t* pRgb, int count, int step,
                                    const JpgRgbTables& tables, int component, uint8_t* pOut);
#if defined(__x86_64__)
// Needs a processor with AVX2; identical results to the one above.
void jpgRgbLineToComponentAvx2(const uint8_t* pRgb, int count, int step, const JpgRgbTables& tables,
                               int component, uint8_t* pOut);
#endif
// The fastest implementation this processor runs (JpgVectorChoice.h).
JpgRgbLineFunction jpgSelectRgbLine();

// All three components of a line of width pixels in one pass: pY gets
// width samples, pCb and pCr one from each step-th pixel (ceil(width /
// step)); the same samples as jpgRgbLineToComponent.
void jpgRgbLineToYcc(const uint8_t* pRgb, int width, int step, const JpgRgbTables& tables,
                     uint8_t* pY, uint8_t* pCb, uint8_t* pCr);
using JpgRgbYccLineFunction = void (*)(const uint8_t* pRgb, int width, int step,
                                       const JpgRgbTables& tables, uint8_t* pY, uint8_t* pCb,
                                       uint8_t* pCr);
#if defined(__x86_64__)
// Needs a processor with AVX2; identical results to the one above.
void jpgRgbLineToYccAvx2(const uint8_t* pRgb, int width, int step, const JpgRgbTables& tables,
                         uint8_t* pY, uint8_t* pCb, uint8_t* pCr);
#endif
// The fastest implementation this processor runs (JpgVectorChoice.h).
JpgRgbYccLineFunction jpgSelectRgbYccLine();
