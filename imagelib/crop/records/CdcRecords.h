// CdcRecords - the crop engine's five state records and the record set
// that holds one of each.
//
//   CDCBackground   the scanner background of each side
//   CDCInputInfo    the current call and the lines carried between strips
//   CDCInfo         the analysis of the current strip and what survives it
//   CDCDocInfo      the deskewed document's size and origin
//   CDCOutputInfo   the page being handed out
//   CDCRecordSet    the five together (normal and carrier-sheet sets)
//   cdcSide         a side value as the index of a per-side pair
//
// Per-side fields are pairs: element 0 the front (side A in logs), 1 the
// rear (side B). Owned pointers hold blocks of cdcAllocateRetry that the
// record frees with FreeMemory when the field is cleared or replaced;
// views into a block are never freed on their own. Output images are
// never kept here: the caller owns them. Sample positions are pixels of
// the 100-dpi sample image; margins are inches.
#pragma once

#include <cstdint>

constexpr int kCdcSides = 2;

// A side's background thresholds after its reset.
constexpr int32_t kCdcResetLumDiff = 20;
constexpr int32_t kCdcResetLumVDiff = 20;
constexpr int32_t kCdcResetChrDiff = 15;

// Only 1 is the rear; every other value is the front.
inline int cdcSide(int32_t isRearSide)
{
    return isRearSide == 1 ? 1 : 0;
}

struct CDCBackground {
    int32_t nIsBgReady[kCdcSides];
    int32_t DoDetectSide[kCdcSides];        // side edges against the side strips
    int32_t DoDetectHorizontal[kCdcSides];  // top and bottom edges; 1 after reset
    int32_t IsLinePair[kCdcSides];          // measured as a line-pairs profile
    int32_t* pBgLine[kCdcSides];            // owned: two copies of the profile
    int32_t* pBgLineCopy[kCdcSides];        // view: the second copy inside pBgLine
    int32_t backgroundVal[kCdcSides];       // background grey level
    int32_t BackgroundLumDiff[kCdcSides];   // document/background luminance step; 20 after reset
    int32_t BackgroundLumVDiff[kCdcSides];  // the same for vertical edges; 20 after reset
    int32_t BackgroundChrDiff[kCdcSides];   // chrominance step; 15 after reset
    int32_t nIsSideBgEven[kCdcSides];
    int32_t backgroundValL[kCdcSides];  // level of the left strip
    int32_t backgroundValR[kCdcSides];  // level of the right strip
    int32_t nBgLineSize[kCdcSides];     // entries in each copy of the profile; 0 without one
    int32_t nBgStripWidth[kCdcSides];   // strip width the side learnt its background at
    int32_t DoPadColor;                 // 0 the side's background (when ready), 1 and 2 the colour
    int32_t DoUseBackgroundLum;
    int32_t DoUseBackgroundChr;
    uint8_t PaddedColorR;  // stored only by padding mode 1
    uint8_t PaddedColorG;
    uint8_t PaddedColorB;
};

// The side's line-pairs profile, when it has one of `width` entries.
inline bool cdcProfileFits(const CDCBackground& bg, int side, int32_t width)
{
    return bg.IsLinePair[side] != 0 && bg.pBgLine[side] != nullptr &&
           bg.pBgLineCopy[side] != nullptr && bg.nBgLineSize[side] == width;
}

struct CDCInputInfo {
    double SzEOPGap;  // inch: 0 in page mode, else at least 0.08
    int32_t IsPageMode;
    int32_t IsRearSide;  // side of the current call
    int32_t nIsNewPage;
    int32_t nNewPagePending[kCdcSides];
    uint8_t* pTopImageNext[kCdcSides];    // owned: lines after the finished document
    uint8_t* pTopExImage[kCdcSides];      // owned: carried lines above the current strip
    uint8_t* pTopExImageNext[kCdcSides];  // owned: tail of the last strip
    int32_t nTopImageLines;               // lines at the end of pTopExImage on the new page
    int32_t nTopImageNextLines[kCdcSides];
    int32_t nTopExImageLines[kCdcSides];
    int32_t nTopExImageNextLines[kCdcSides];
    // Bytes a line of each carried block: lines are read only at this step.
    int32_t nTopImageNextStep[kCdcSides];
    int32_t nTopExImageStep[kCdcSides];
    int32_t nTopExImageNextStep[kCdcSides];
    int32_t nExtraTopLines;
    int32_t XResolution;
    int32_t YResolution;
    uint8_t* pBadPixelBlock;  // owned: bad-pixel working block
    uint8_t* pBadPixelMap;    // view into pBadPixelBlock
    uint16_t* pBadPixelPos;   // view into pBadPixelBlock
    int32_t nBadPixels;
};

// The lines of a side's carried block that can be read as lines of `step`
// bytes: none when the strips they came from had another width.
//   cdcCarriedLines  the lines carried above the strip (pTopExImage)
//   cdcKeptLines     the lines kept after the last document (pTopImageNext)
inline int32_t cdcCarriedLines(const CDCInputInfo& in, int side, int32_t step)
{
    return in.pTopExImage[side] != nullptr && in.nTopExImageStep[side] == step
               ? (in.nTopExImageLines[side] > 0 ? in.nTopExImageLines[side] : 0)
               : 0;
}
inline int32_t cdcKeptLines(const CDCInputInfo& in, int side, int32_t step)
{
    return in.pTopImageNext[side] != nullptr && in.nTopImageNextStep[side] == step
               ? (in.nTopImageNextLines[side] > 0 ? in.nTopImageNextLines[side] : 0)
               : 0;
}

struct CDCInfo {
    // Settings of the call.
    int32_t DoCrop;
    int32_t DoDeskew;
    int32_t DoSwitchBackground;
    int32_t DoKeepShadow;
    int32_t IsNoOutput;
    int32_t DoCropReferFront;
    int32_t DoDeskewReferFront;
    int32_t DisableDetectBadPixels;
    int32_t DoFillBadPixels;
    int32_t DoErodeDarkBorder;
    // The strip's sample image and edge map.
    float fScaleX;  // source pixels per sample pixel; 1.0 after a clear
    float fScaleY;
    int32_t* pnSmpLineBg;     // owned: background per sample column
    int32_t* pnSmpLineComBg;  // owned: compensated background per sample column
    uint8_t* pSmpImage;       // owned: the sample image
    uint8_t* pEdgeBlock;      // owned: the edge map with a 16-pixel margin
    uint8_t* pEdgeOrigin;     // view: pEdgeBlock + nEdgeOriginOffset
    int32_t SampleWidth;
    int32_t SampleHeight;
    int32_t SmpHeightExtra;
    int32_t nScaleOriginPos;
    int32_t SampleResolution;
    int32_t nSmpWidthStep;
    int32_t nEdgeWidthStep;
    int32_t nEdgeOriginOffset;
    int32_t nEdgeBlockSize;
    int32_t nIsContinued;
    int32_t nSmpOriginLine;
    // Kept across strips until a reset.
    int32_t nFrontRequestHeight;
    int32_t nCSFrontRequestLines;
    int32_t nLastSideRear;      // 1 after a reset of the front
    int32_t nCSTerminateState;  // 1 after a reset of the front
    int32_t nHasFrontAngle;     // 0 after a reset of the front
    double dAngleLast[kCdcSides];
    int32_t nLastImageBottomLeftPos[kCdcSides];
    int32_t nLastImageBottomPos[kCdcSides];
    // Border points of the strip, sample pixels.
    int32_t nBorderPos_T_X;
    int32_t nBorderPos_L_X;
    int32_t nBorderPos_R_X;
    int32_t nBorderPos_B_X;
    int32_t nBorderPos_T_Y;
    int32_t nBorderPos_L_Y;
    int32_t nBorderPos_R_Y;
    int32_t nBorderPos_B_Y;
    int32_t nFrontBorderPos[8];  // T_X, L_X, R_X, B_X, T_Y, L_Y, R_Y, B_Y
    int32_t nCSFront_T_X;        // the carrier-sheet front's corners, same order
    int32_t nCSFront_L_X;
    int32_t nCSFront_R_X;
    int32_t nCSFront_B_X;
    int32_t nCSFront_T_Y;
    int32_t nCSFront_L_Y;
    int32_t nCSFront_R_Y;
    int32_t nCSFront_B_Y;
    // Side positions found by the top and bottom croppings.
    int32_t nSidePosTop_L;
    int32_t nSidePosTop_R;
    int32_t nSidePosMid_L_X;
    int32_t nSidePosMid_R_X;
    int32_t nSidePosMid_L_Y;
    int32_t nSidePosMid_R_Y;
    int32_t nSidePosBottom_L_X;
    int32_t nSidePosBottom_R_X;
    int32_t nSidePosBottom_L_Y;
    int32_t nSidePosBottom_R_Y;
    // Document extent of the preprocessing; -1 after a clear.
    int32_t nDocPos_Top;
    int32_t nDocPos_Left;
    int32_t nDocPos_Right;
    int32_t nDocPos_Bottom;
    double dBottomGap;  // inch from the document's bottom to the strip's end
    double dFrontBottomGap;
    double dCSFrontBottomGap;
    double dCSFrontOffset;
    // Margins, inch.
    double ExtraCropT;
    double ExtraCropL;
    double ExtraCropR;
    double ExtraCropB;
    double ShadowT;
    double ShadowL;
    double ShadowR;
    double ShadowB;
    int32_t nNeedReset[kCdcSides];  // the next analysis of the side starts over
};

struct CDCDocInfo {
    int32_t nDocWidth;  // source pixels
    int32_t nDocHeight;
    double dDocAngle;  // degrees
    int32_t nDocOriginX;
    int32_t nDocOriginY;
};

struct CDCOutputInfo {
    int32_t nOutRotation;  // 0, 90, 180 or 270
    int32_t nFrontUpright;
    int32_t nCSFrontUpright;
    int32_t OutWidth;
    int32_t nFrontOutWidth;
    int32_t nCSFrontOutWidth;
    int32_t OutHeight;
    int32_t nFrontOutHeight;
    int32_t nCSFrontOutHeight;
    double dOutAngle[kCdcSides];  // degrees
    int32_t CropPosY_Beg;         // crop window in the rotated frame
    int32_t CropPosY_End;
    int32_t CropPosX_Beg;
    int32_t CropPosX_End;
};

struct CDCRecordSet {
    CDCBackground bg;
    CDCInputInfo in;
    CDCInfo info;
    CDCDocInfo doc;
    CDCOutputInfo out;
};
