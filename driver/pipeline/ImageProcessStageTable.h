// ImageProcessStageTable.h - the stage ids and the table of stage kinds.
//
//   CImageProcess_StageId        every stage id the driver names
//   CImageProcess_StageOperation one stage operation (Init, Reset, Do, Terminate)
//   CImageProcess_FunctionTable  one row: id, parameter record size, operations
//   FindImageProcessStage        the row of a stage id, or none
//
// The table is constant and ends with a row of id 0xFFFF. Some ids have a
// display name (StageVariableDump) but no row; a chain refuses them. The
// scaler rows take their record size from the scaler unit, which is the one
// place a build with another scaler record replaces.
#pragma once

#include <cstdint>

struct CImageProcess_StageInformation;

enum CImageProcess_StageId : uint32_t {
    kStageC48ToC24 = 0x01,
    kStageC48ToG16 = 0x02,
    kStageC48ToG8 = 0x03,
    kStageC24ToC48 = 0x04,
    kStageC24ToG16 = 0x05,
    kStageC24ToG8 = 0x06,
    kStageG16ToC48 = 0x07,
    kStageG16ToC24 = 0x08,
    kStageG16ToG8 = 0x09,
    kStageG8ToC48 = 0x0A,
    kStageG8ToC24 = 0x0B,
    kStageG8ToG16 = 0x0C,
    kStageG8ToLineart = 0x0D,
    kStageG8ToHalftone = 0x0E,
    kStageG8ToErrorDiffusion = 0x0F,
    kStageR2YCCToC24 = 0x10,
    kStageC24ToR2YCC = 0x11,
    kStageMirrelColorPack = 0x12,
    kStageBiLinearScale = 0x13,
    kStageNearestScale = 0x14,
    kStageHighQualityScaleUp = 0x15,
    kStageCutImage = 0x16,
    kStageLineDifference = 0x17,
    kStageQuelderDuplexToFaceDown = 0x18,
    kStageQuelderDuplexToFaceUp = 0x19,
    kStageBackgroundColorUnpack = 0x1A,
    kStageR2ShiftBug = 0x1B,
    kStageSWGamma = 0x1C,
    kStageTovinYCC422ToC24 = 0x1D,
    kStageTovinYCC422ToTrueGray = 0x1E,
    kStageTovinCisPack = 0x1F,
    kStageCorletRgbCisPack = 0x20,
    kStageHorizontalMirror = 0x21,
    kStageLeftRightPadding = 0x22,
    kStageModifyWidth = 0x23,
    kStageNoProcessing = 0xFFFE,
    kStageEndOfStageTable = 0xFFFF,
};

using CImageProcess_StageOperation = void (*)(CImageProcess_StageInformation* pStage);

struct CImageProcess_FunctionTable {
    uint32_t dwStageId;
    uint32_t dwParameterSize;
    CImageProcess_StageOperation Init;  // each may be null (nothing to do)
    CImageProcess_StageOperation Reset;
    CImageProcess_StageOperation Do;
    CImageProcess_StageOperation Terminate;
};

extern const CImageProcess_FunctionTable kImageProcessFunctionTable[];

// Looks the id up row by row until the end row; null when no row carries it.
const CImageProcess_FunctionTable* FindImageProcessStage(uint32_t dwStageId);
