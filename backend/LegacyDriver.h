// The older driver interface, bound when a driver library lacks
// KWInitializeDriver. No library of this stack provides it; its records
// and calls are what the backend's call sites need. Records are packed
// with the historic offsets; sizes are in 1/300 inch.
#pragma once

#include <cstddef>
#include <cstdint>

#pragma pack(push, 1)

// Forty-four bytes, matched by the static_assert below; the backend only passes it to
// GetScannerAbility to be filled.
struct SCANNERABILITY {
    uint8_t Reserved[44]; // filled by GetScannerAbility, read by nothing
};

// Fields follow each other with no padding: the six text and index arrays take 12+20+8+12+8+8 = 68
// bytes, so ScannerCapability starts at 68, as asserted below.
struct SCANNERABILITYEX {
    char VendorName[12];
    char ModelName[20];
    char FirmwareVersion[8];
    char PortType[12];
    char PortAddress[8];
    uint8_t HalftoneIndex[8];
    uint32_t ScannerCapability;
    uint32_t DriverFunctionSupport;
    uint32_t ReserveA;
    uint16_t FlatbedMaxWidth;
    uint16_t FlatbedMaxLength;
    uint16_t ADFMaxWidth;
    uint16_t ADFMaxLength;
    uint16_t OpticalRes;
    uint16_t MaxGrayXRes;
    uint16_t MaxGrayYRes;
    uint16_t MaxColorXRes;
    uint16_t MaxColorYRes;
    uint16_t ImageType;
    uint16_t ScanMethod;
    uint16_t ReserveB;
    uint8_t ChannelsPerPixel;
    uint8_t BitsPerChannel;
    uint8_t HalftoneNum;
    uint8_t ErrorDiffusionNum;
    uint8_t LineartPixelBound;
    uint8_t GrayPixelBound;
    uint8_t ColorPixelBound;
    uint8_t HalftonePixelBound;
    uint8_t ErrorDiffusionPixelBound;
    uint8_t Gray4bitsPixelBound;
    uint32_t ScannerCapability2;
    uint32_t DriverFunctionSupport2;
    uint16_t TransparencyMaxWidth;
    uint16_t TransparencyMaxLength;
    uint16_t MaxShadingTarget;
    uint8_t ButtonNumber;
    // ButtonNumber is one byte at 128, so this uint16_t sits at the odd offset 129; only the
    // pack(1) above allows that.
    uint16_t ExtIndex;
    uint8_t YCbCrCapability;
    uint8_t UltraSonicSensorCount;
    uint32_t ScannerCapability3;
    uint8_t bLightSource;
    uint8_t bBackgroundColor;
    // bBackgroundColor ends at 139, and these three bytes bring the record to the asserted 142.
    uint8_t Reserved[3];
};

// Six uint16_t fields take 12 bytes, so ScanMode lands at 12; the twelve one-byte fields that
// follow put ExtScanParam at 24.
struct SCANPARAMETER {
    uint16_t Left;
    uint16_t Top;
    uint16_t Width;
    uint16_t Length;
    uint16_t PixelNum;
    uint16_t LineNum;
    uint8_t ScanMode;
    uint8_t ScanMethod;
    uint8_t BitsPerPixel;
    uint8_t ScanSpeed;
    int8_t Contrast;
    int8_t Brightness;
    uint8_t HTPatternNo;
    uint8_t Highlight;
    uint8_t Shadow;
    uint8_t ColorFilter;
    uint8_t Invert;
    uint8_t IntelligentMultiFeedStyle;
    uint16_t ExtScanParam;
    uint16_t RExposure;
    uint16_t GExposure;
    uint16_t BExposure;
    uint16_t XRes;
    uint16_t YRes;
    uint16_t RGain;
    uint16_t GGain;
    uint16_t BGain;
    int16_t lensPosition;
    uint8_t byBackgroundLines;
    uint8_t byTotalpages;
    uint8_t CompressionArgument;
    // CompressionArgument is one byte at 46, which leaves this field at the odd offset 47.
    uint16_t HiWordLength;
    uint16_t HiWordLineNum;
    int8_t UltraSonicIntension;
    uint32_t ExtScanParam2;
    // Bytes 56 to 61, after the four-byte ExtScanParam2 at 52, which puts EnableBatchScan at 62.
    uint8_t Reserved[6];
    uint8_t EnableBatchScan;
    uint16_t wPaperLength;
    uint16_t ExtIndex;
    // wPaperLength at 63 and ExtIndex at 65 leave ExtSize at 67, and with its two bytes the record
    // is 69 bytes long.
    uint16_t ExtSize;
};

struct NVMDATA {
    uint8_t Reserved[128]; // never filled
};

#pragma pack(pop)

// These checks stop the build if a field is inserted, removed or resized, or if packing stops
// applying; the offsets checked are spread over each record, so a shift anywhere is caught near
// where it happens.
static_assert(sizeof(SCANNERABILITY) == 44, "SCANNERABILITY layout");
static_assert(sizeof(SCANNERABILITYEX) == 142, "SCANNERABILITYEX layout");
static_assert(offsetof(SCANNERABILITYEX, ScannerCapability) == 68, "");
static_assert(offsetof(SCANNERABILITYEX, FlatbedMaxWidth) == 80, "");
static_assert(offsetof(SCANNERABILITYEX, OpticalRes) == 88, "");
static_assert(offsetof(SCANNERABILITYEX, ScanMethod) == 100, "");
static_assert(offsetof(SCANNERABILITYEX, LineartPixelBound) == 108, "");
static_assert(offsetof(SCANNERABILITYEX, ScannerCapability2) == 114, "");
static_assert(offsetof(SCANNERABILITYEX, ButtonNumber) == 128, "");
static_assert(offsetof(SCANNERABILITYEX, ExtIndex) == 129, "");
static_assert(offsetof(SCANNERABILITYEX, ScannerCapability3) == 133, "");
static_assert(offsetof(SCANNERABILITYEX, bBackgroundColor) == 138, "");
// The 69 follows from the offsets above: ExtSize at 67 plus its two bytes.
static_assert(sizeof(SCANPARAMETER) == 69, "SCANPARAMETER layout");
static_assert(offsetof(SCANPARAMETER, ScanMode) == 12, "");
static_assert(offsetof(SCANPARAMETER, ExtScanParam) == 24, "");
static_assert(offsetof(SCANPARAMETER, XRes) == 32, "");
static_assert(offsetof(SCANPARAMETER, lensPosition) == 42, "");
static_assert(offsetof(SCANPARAMETER, HiWordLength) == 47, "");
static_assert(offsetof(SCANPARAMETER, UltraSonicIntension) == 51, "");
static_assert(offsetof(SCANPARAMETER, ExtScanParam2) == 52, "");
static_assert(offsetof(SCANPARAMETER, EnableBatchScan) == 62, "");
static_assert(offsetof(SCANPARAMETER, ExtSize) == 67, "");
static_assert(sizeof(NVMDATA) == 128, "NVMDATA layout");

// The calls the backend makes; each returns non-zero on success unless a
// type says otherwise. Failures are read back with GetLastStatusCode.
extern "C" {
// One type serves every call that takes no arguments and answers a success flag; these pointer
// types sit inside extern "C" so their function types have C language linkage.
typedef int (*PFN_LegacyVoidCall)(void);
typedef int (*PFN_GetScannerAbility)(SCANNERABILITY *ability);
typedef int (*PFN_GetScannerAbilityEx)(SCANNERABILITYEX *ability);
// The status is written through the int32_t pointer; the return value only says whether the query
// itself succeeded.
typedef int (*PFN_GetLastStatusCode)(void *reserved, int32_t *status);
typedef int (*PFN_GetADFStatus)(uint8_t *status);
typedef int (*PFN_SetScanParameter)(SCANPARAMETER *parameter);
typedef int (*PFN_SetGammaTable)(uint8_t *table, int32_t channel, int32_t entries);
// Answers a uint32_t rather than the int success flag the other calls use.
typedef uint32_t (*PFN_TuneScanLength)(uint16_t enable, uint16_t length, uint8_t side);
typedef int (*PFN_ReadScan)(void *reserved, uint8_t *destination, uint32_t bytes);
// Answers nothing, so a caller has no success flag to check.
typedef void (*PFN_DoCancel)(void);
typedef int (*PFN_GeneralOperation)(uint8_t operation, uint16_t tag, uint32_t dataType, uint16_t count,
                                    void *data);
}

// Bound legacy calls (NULL while unbound). Names the backend only looks up
// are kept as untyped addresses.
extern PFN_LegacyVoidCall pfnInitializeDriver;
extern PFN_LegacyVoidCall pfnInitializeScanner;
extern PFN_LegacyVoidCall pfnTerminateDriver;
extern PFN_GetScannerAbility pfnGetScannerAbility;
extern PFN_GetScannerAbilityEx pfnGetScannerAbilityEx;
extern PFN_LegacyVoidCall pfnResetScanner;
extern PFN_GetLastStatusCode pfnGetLastStatusCode;
extern PFN_LegacyVoidCall pfnStartScanJob;
extern PFN_LegacyVoidCall pfnEndScanJob;
extern PFN_GetADFStatus pfnGetADFStatus;
extern PFN_SetScanParameter pfnSetScanParameter;
extern PFN_SetGammaTable pfnSetGammaTable;
// Only its presence is looked up; with no function type it cannot be called without a cast.
extern void *pfnSwitchStrip;
extern PFN_TuneScanLength pfnTuneScanLength;
extern PFN_LegacyVoidCall pfnStartScan;
extern PFN_LegacyVoidCall pfnStopScan;
extern void *pfnGetBackgroundRaster;
extern PFN_ReadScan pfnReadScan;
extern void *pfnReadScanEx;
extern void *pfnReadScanEx2;
extern PFN_DoCancel pfnDoCancel;
extern void *pfnGetEOPStatus;
extern void *pfnSetBatchScanParameter;
extern void *pfnSendPowerOffTime;
extern void *pfnSetPowerSavingTime;
extern void *pfnGetDeviceList;
extern void *pfnDestroyDeviceList;
extern void *pfnSelectDevice;
extern void *pfnReadNVMData;
extern void *pfnWriteNVMData;
// Bound like the others: BindAll writes the address dlsym found, or NULL when the library lacks
// the name.
extern PFN_GeneralOperation pfnGeneralOperation;
