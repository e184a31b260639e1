// CdcCarrierSheet - the records the carrier-sheet path shares and the
// statics through which one of its calls leaves state for the next.
//
//   CSSheetParameters   one carrier-sheet analysis request (caller's stack)
//   CSImageInfo         the sheet being processed (csImageInfo)
//   CSImage             one held side (csImageA front, csImageB rear)
//   CSPlacement         where one side lands in the merged image
//   CSOutputInfo        the merged image's layout (csImageOut)
//   LFIsCarrierSheet    the recognised sheet type, 0 for none
//   cdcsResetImage      frees a held side's block and clears the record
//
// All statics are zero at load. They carry no lock: only the engine's
// busy holder touches them.
#pragma once

#include <cstdint>

struct CSSheetParameters {
    int32_t nIsDuplex;  // 1: a sheet arrives as front then rear
    int32_t nRearRotateAngle;
    int32_t CarrierSheetType;  // 0 .. 31
    int32_t nFrontVerticalNoFlip;
    int32_t nFrontRotateAngle;
};
static_assert(sizeof(CSSheetParameters) == 20, "five int32 fields");

struct CSImageInfo {
    int32_t nIsMergeMode;
    int32_t lBytesPerPixel;  // 1 grey, 3 RGB
    int32_t lBitsPerSample;  // 8
    int32_t lXResolution;
    int32_t lYResolution;
    int32_t nFrontRotateAngle;  // 0, 90, 180 or 270
    int32_t nRearRotateAngle;
    int32_t nMergeRotateAngle;
    int32_t nFrontVerticalNoFlip;
    int32_t nFrontBgReady;
    int32_t nRearBgReady;
    int32_t nFrontBgVal;
    int32_t nRearBgVal;
    int32_t nDoSetPaddedColor;
    int32_t byFillR;  // kept unless padding mode 1 stores them
    int32_t byFillG;
    int32_t byFillB;
    int32_t nPassThrough;  // the current side goes out uncropped
    int32_t IsCarrierSheet;
    int32_t IsCSInvert;  // the rear side goes first in the merged image
    int32_t CSLeftX;     // ends of the header pattern
    int32_t CSLeftY;
    int32_t CSRightX;
    int32_t CSRightY;
    double CSPtnHeight;  // inch
};

struct CSImage {
    int32_t nIsReady;
    uint8_t* pBlock;  // owned: a block of the frame's allocator
    uint8_t* pData;   // view: first pixel inside pBlock
    int32_t lWidth;
    int32_t lHeight;
    int32_t lBytesPerLine;
};

#pragma pack(push, 1)
struct CSPlacement {
    int32_t lAreaX;  // the side's area in the merged image
    int32_t lAreaY;
    int32_t lLeft;  // covered part of the area, right and bottom exclusive
    int32_t lTop;
    int32_t lRight;
    int32_t lBottom;
    int32_t lStartX;  // source column and line of the first covered pixel
    int32_t lStartY;
    int32_t lStepX;  // source bytes per output pixel and per output line
    int32_t lStepY;
    int32_t lAreaWidth;
    int32_t lAreaHeight;
};
static_assert(sizeof(CSPlacement) == 48, "twelve int32 fields");

struct CSOutputInfo {
    int32_t nWidth;
    int32_t nHeight;
    CSPlacement first;   // the side drawn first
    CSPlacement second;  // the side drawn second
};
static_assert(sizeof(CSOutputInfo) == 104, "two int32 and two placements");
#pragma pack(pop)

extern int32_t nUseSheetType;  // the sheet type to look for, 0 .. 31
extern int32_t lCSDstWidth;    // output size left by the last analysis
extern int32_t lCSDstHeight;
extern CSImageInfo csImageInfo;
extern CSImage csImageA;
extern CSImage csImageB;
extern CSOutputInfo csImageOut;

int LFIsCarrierSheet();
void cdcsResetImage(CSImage* pImage);
