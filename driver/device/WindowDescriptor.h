// WindowDescriptor.h - the SET WINDOW data (KW_WindowDataSet_VER2): the
// device scan parameters in the scanner's 96-byte wire layout.
//
// Every multi-byte field is most significant byte first and is kept as a
// byte array, so the record has no alignment needs; bytes not named are 0.
// The geometry fields carry the request's Left, Top, Width and Length
// unchanged, in the unit the descriptor states (1/300 inch).
#pragma once

#include "kwdriver.h"

#include <cstddef>
#include <cstdint>

#pragma pack(push, 1)
struct KW_WindowDataSet_VER2 {
    uint8_t CtrlID[2];           //  0
    uint8_t bVersion;            //  2: 2
    uint8_t Length[2];           //  3: 96
    uint8_t Unit[2];             //  5: 300, the unit of the geometry fields
    uint8_t Left[4];             //  7
    uint8_t Top[4];              // 11
    uint8_t Width[4];            // 15
    uint8_t ScanLength[4];       // 19: Length
    uint8_t XRes[2];             // 23
    uint8_t YRes[2];             // 25
    uint8_t PixelNum[4];         // 27
    uint8_t LineNum[4];          // 31
    uint8_t BytesPerLine[4];     // 35: PixelNum x BitsPerPixel / 8
    uint8_t ImageKind[4];        // 39: one bit per mode and depth
    uint8_t ScanMethod[2];       // 43
    uint8_t bDataFormat;         // 45: YCC 1, JPEG 3, JBIG 5 (+1 with CtrlMode bit 1)
    uint8_t bFormatVariant;      // 46
    uint8_t bCompression;        // 47: low byte of Compression (JPEG modes)
    uint8_t bReserved48[2];
    uint8_t bContrast;           // 50: Contrast - 128
    uint8_t bBrightness;         // 51: Brightness - 128
    uint8_t bDitherIndex;        // 52
    uint8_t bHighlight;          // 53
    uint8_t bShadow;             // 54
    uint8_t bSpeedFilterInvert;  // 55: SpeedMode 5-7, ColorFilter 1-4, Invert 0
    uint8_t bThreshold;          // 56
    uint8_t JobPages[2];         // 57: sheets for a duplex scan
    uint8_t bBackgroundLines;    // 59
    uint8_t FeedLengthMargin[2]; // 60: DetectFeedLength - Length
    uint8_t bControlA;           // 62: skew and multifeed actions, page and continuous modes
    uint8_t bControlB;           // 63
    uint8_t bControlC;           // 64
    uint8_t bReserved65[5];
    uint8_t bModeThree;          // 70: 1 for scan mode 3
    uint8_t bReserved71[25];
};
#pragma pack(pop)

static_assert(sizeof(KW_WindowDataSet_VER2) == 96, "the window is 96 bytes");
static_assert(offsetof(KW_WindowDataSet_VER2, Left) == 7, "");
static_assert(offsetof(KW_WindowDataSet_VER2, XRes) == 23, "");
static_assert(offsetof(KW_WindowDataSet_VER2, BytesPerLine) == 35, "");
static_assert(offsetof(KW_WindowDataSet_VER2, ImageKind) == 39, "");
static_assert(offsetof(KW_WindowDataSet_VER2, bDataFormat) == 45, "");
static_assert(offsetof(KW_WindowDataSet_VER2, bContrast) == 50, "");
static_assert(offsetof(KW_WindowDataSet_VER2, JobPages) == 57, "");
static_assert(offsetof(KW_WindowDataSet_VER2, bControlA) == 62, "");
static_assert(offsetof(KW_WindowDataSet_VER2, bModeThree) == 70, "");

// One bit per kind of image (window byte 39, page information, host
// image), by the low 24 bits of ScanMode and the depth; 0 when none fits.
uint32_t ImageKindBits(uint32_t scanMode, uint8_t bitsPerPixel);

// Fills all 96 bytes from the scan parameters.
void BuildWindowDescriptor(uint16_t wCtrlID, const SCANPARAMETER_VER200& parameters, KW_WindowDataSet_VER2* pWindow);
