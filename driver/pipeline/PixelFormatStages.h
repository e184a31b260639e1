// PixelFormatStages.h - line-pipeline stages that recode pixels without
// changing the geometry, and their parameter records.
//
//   SampleStages.cpp   C24ToC48, G8ToG16 (8 to 16 bits), C24ToG8, C24ToG16
//                      (colour to grey), SWGamma (table per sample position)
//   OneBitStages.cpp   G8ToLineart, G8ToHalftone, G8ToErrorDiffusion
//   YccStages.cpp      C24ToR2YCC, R2YCCToC24 and the shared YCC arithmetic
//
// The 1-bit stages write one continuous bit stream over the whole block,
// most significant bit first, 1 = dark; a line whose pixel count is not a
// multiple of 8 does not start a new byte. Their output is input / 8 bytes.
//
// The R2 YCC layout codes a 2x2 square of two consecutive lines A (upper)
// and B (lower) in 6 bytes: Y of A-left, Y of B-left, Y of A-right,
// Y of B-right, Cr, Cb. Two RGB lines of Pixel pixels become Pixel / 2 such
// blocks.
#pragma once

#include <cstdint>

struct CImageProcess_StageInformation;

// C24ToC48, G8ToG16, G8ToErrorDiffusion, NoProcessing and the plane packs.
struct CImageProcess_Parameter_Pixel {
    uint32_t Pixel;  // pixels per line
};

enum : uint8_t {
    kColorFilterNone = 0,  // weighted sum of the three channels
    kColorFilterRed = 1,
    kColorFilterGreen = 2,
    kColorFilterBlue = 3,
};

// C24ToG16, C24ToG8.
struct CImageProcess_Parameter_ColorToGray {
    uint32_t Pixel;
    double CofficientR;
    double CofficientG;
    double CofficientB;
    uint8_t ColorFilter;  // kColorFilter*
};

struct CImageProcess_Parameter_G8ToLineart {
    uint32_t Pixel;
    uint8_t bThreshold;  // a pixel above it is light
};

struct CImageProcess_Parameter_G8ToHalftone {
    uint32_t Pixel;
    uint8_t blCustomHalftoneTable;
    uint8_t bTableIndex;         // built-in matrix; above 15 selects matrix 0
    uint8_t bHalftoneTable[64];  // custom 8x8 threshold matrix, row order
};

// R2YCCToC24 and TovinYCC422ToC24. The colour stages map red, green and
// blue through tables 1, 2 and 3.
struct CImageProcess_Parameter_R2YCCToC24 {
    uint32_t Pixel;
    double fYCCRPart;  // luma weights Kr, Kg, Kb
    double fYCCGPart;
    double fYCCBPart;
    uint8_t blApplyGamma;
    uint8_t bGammaTable[4][256];
};

struct CImageProcess_Parameter_C24ToR2YCC {
    uint32_t Pixel;
    double fYCCRPart;
    double fYCCGPart;
    double fYCCBPart;
};

struct CImageProcess_Parameter_SWGamma {
    uint32_t dwSamplePerPixel;  // 1 grey, 3 colour
    uint32_t dwPixelPerLine;
    uint8_t bGammaTable[3][256];  // one per sample position
};

// The 16 built-in 8x8 halftone threshold matrices, row order.
extern const uint8_t* const CImageProcess_HalftoneTable[16];

// Integer YCC-to-RGB coefficients, each scaled by kYccScale and truncated
// toward zero from extended precision.
struct YccToRgbCoefficients {
    int32_t cR;
    int32_t cGr;
    int32_t cGb;
    int32_t cB;
};
constexpr int32_t kYccScale = 2000;
YccToRgbCoefficients ComputeYccToRgbCoefficients(double kr, double kg, double kb);

// One pixel from Y and the centred chroma (Cr - 128, Cb - 128), before
// clamping: (2000 Y + c x chroma) / 2000, truncated toward zero.
struct YccPixel {
    int64_t r;
    int64_t g;
    int64_t b;
};
YccPixel YccToRgb(const YccToRgbCoefficients& c, int32_t y, int32_t cr, int32_t cb);

// Converts one pixel in place: R receives Y (clamped), G receives Cr and
// B receives Cb (both offset by -128, only their low byte is meaningful).
void RGBtoYCrCb(const CImageProcess_Parameter_C24ToR2YCC* pParameter, int32_t* pR, int32_t* pG,
                int32_t* pB);

void DoC24ToC48(CImageProcess_StageInformation* pStage);
void DoG8ToG16(CImageProcess_StageInformation* pStage);
void InitColorToGray(CImageProcess_StageInformation* pStage);
void DoC24ToG8(CImageProcess_StageInformation* pStage);
void DoC24ToG16(CImageProcess_StageInformation* pStage);
void InitSWGamma(CImageProcess_StageInformation* pStage);
void DoSWGamma(CImageProcess_StageInformation* pStage);

void DoG8ToLineart(CImageProcess_StageInformation* pStage);
void InitG8ToHalftone(CImageProcess_StageInformation* pStage);
void ResetG8ToHalftone(CImageProcess_StageInformation* pStage);
void DoG8ToHalftone(CImageProcess_StageInformation* pStage);
void InitG8ToErrorDiffusion(CImageProcess_StageInformation* pStage);
void ResetG8ToErrorDiffusion(CImageProcess_StageInformation* pStage);
void DoG8ToErrorDiffusion(CImageProcess_StageInformation* pStage);
void TerminateG8ToErrorDiffusion(CImageProcess_StageInformation* pStage);

void InitC24ToR2YCC(CImageProcess_StageInformation* pStage);
void DoC24ToR2YCC(CImageProcess_StageInformation* pStage);
void InitR2YCCToC24(CImageProcess_StageInformation* pStage);
void DoR2YCCToC24(CImageProcess_StageInformation* pStage);
