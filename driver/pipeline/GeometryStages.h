// GeometryStages.h - line-pipeline stages that change the geometry without
// scaling, and their parameter records: CutImage (margins and leading
// lines), LineDifference (re-aligns colour channels read a few lines apart),
// HorizontalMirror, LeftRightPadding and ModifyWidth. The scalers are in
// ScaleStages.h.
#pragma once

#include <cstdint>

struct CImageProcess_StageInformation;

struct CImageProcess_Parameter_CutImage {
    uint8_t blColor;        // three bytes per pixel, else one
    uint8_t blDelayCutTop;  // pass every line through a ring of dwCutTop lines
    uint32_t Pixel;
    uint32_t dwCutLeft;  // pixels cut at each side
    uint32_t dwCutRight;
    uint32_t dwCutTop;  // lines
};

struct CImageProcess_Parameter_LineDifference {
    uint32_t Pixel;
    uint32_t dwSkipLines[3];  // line offsets of the red, green and blue channel
};

struct CImageProcess_Parameter_HorizontalMirror {
    uint32_t dwPixelPerLine;
    uint32_t dwBytePerPixel;
};

struct CImageProcess_Parameter_LeftRightPadding {
    uint32_t dwSourceBytesPerLine;
    uint32_t dwLeftPaddingBytes;
    uint32_t dwRightPaddingBytes;
    uint8_t bPaddingValue;
};

struct CImageProcess_Parameter_ModifyWidth {
    uint32_t dwSrcBytesPerLine;
    uint32_t dwDstBytesPerLine;
    uint8_t bPaddingValue;
};

void InitCutImage(CImageProcess_StageInformation* pStage);
void ResetCutImage(CImageProcess_StageInformation* pStage);
void DoCutImage(CImageProcess_StageInformation* pStage);
void TerminateCutImage(CImageProcess_StageInformation* pStage);

void InitLineDifference(CImageProcess_StageInformation* pStage);
void ResetLineDifference(CImageProcess_StageInformation* pStage);
void DoLineDifference(CImageProcess_StageInformation* pStage);
void TerminateLineDifference(CImageProcess_StageInformation* pStage);

void InitHorizontalMirror(CImageProcess_StageInformation* pStage);
void DoHorizontalMirror(CImageProcess_StageInformation* pStage);
void InitLeftRightPadding(CImageProcess_StageInformation* pStage);
void DoLeftRightPadding(CImageProcess_StageInformation* pStage);
void InitModifyWidth(CImageProcess_StageInformation* pStage);
void DoModifyWidth(CImageProcess_StageInformation* pStage);
