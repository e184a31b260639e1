// SensorPackingStages.h - line-pipeline stages that turn raw sensor lines
// into pixel lines, and their parameter records.
//
// Tovin CIS raw line: three segments of 860 pixels (300 dpi) or 1720 pixels
// (600 dpi), interleaved pixel by pixel (segment 0 pixel 0, segment 1 pixel
// 0, segment 2 pixel 0, segment 0 pixel 1, ...).
// Tovin YCC 4:2:2 group: two lines A and B of Pixel pixels as 4 x Pixel
// bytes: the Y values of A, the Y values of B, a Cb and a Cr plane whose
// sample x serves pixel x of both lines.
// Corlet CIS raw line: four sections of S pixels as B byte planes of 4 x S
// bytes; in a plane, byte 4 x + s belongs to pixel x of section s.
#pragma once

#include <cstdint>

struct CImageProcess_StageInformation;

struct CImageProcess_Parameter_TovinCisPack {
    uint32_t dwResolution;  // 600, or anything else for 300 dpi
    uint32_t dwPixelSize;   // bytes per pixel
    uint32_t dwLeft;        // first pixel kept
    uint32_t dwPixels;      // pixels kept
    uint8_t blReverse;
};

struct CImageProcess_Parameter_TovinYCC422ToTrueGray {
    uint32_t Pixel;
    uint8_t blApplyGamma;
    uint8_t bGammaTable[256];
};

struct CImageProcess_Parameter_CorletRgbCisPack {
    uint32_t dwPixelsPerSection;  // S
    uint32_t dwBytesPerPixel;     // B
    uint32_t dwLeft;
    uint32_t dwPixels;
    uint8_t blReverse;
    uint8_t blNotReorderSection;
    uint8_t blNotCutUnUsedPixels;
    uint8_t bCutSection0Left;
    uint8_t bCutSection0Right;
    uint8_t bCutSection1Left;
    uint8_t bCutSection1Right;
    uint8_t bCutSection2Left;
    uint8_t bCutSection2Right;
    uint8_t bCutSection3Left;
    uint8_t bCutSection3Right;
    uint8_t bSectionOrder[4];
};

void InitTovinCisPack(CImageProcess_StageInformation* pStage);
void DoTovinCisPack(CImageProcess_StageInformation* pStage);
void InitCorletRgbCisPack(CImageProcess_StageInformation* pStage);
void DoCorletRgbCisPack(CImageProcess_StageInformation* pStage);
void InitTovinYCC422ToC24(CImageProcess_StageInformation* pStage);
void DoTovinYCC422ToC24(CImageProcess_StageInformation* pStage);
void InitTovinYCC422ToTrueGray(CImageProcess_StageInformation* pStage);
void DoTovinYCC422ToTrueGray(CImageProcess_StageInformation* pStage);
void InitPlanePack(
    CImageProcess_StageInformation* pStage);  // MirrelColorPack, BackgroundColorUnpack
void DoMirrelColorPack(CImageProcess_StageInformation* pStage);
void DoBackgroundColorUnpack(CImageProcess_StageInformation* pStage);
