// SCANPARAMETER_UNION: the driver's own copy of a scan request, in the
// layout of the one version the interface has (SCANPARAMETER_VER200).
#pragma once

#include "kwdriver.h"

#include <cstdint>

union SCANPARAMETER_UNION {
    SCANPARAMETER_VER200 Ver200;
    uint8_t bytes[sizeof(SCANPARAMETER_VER200)];
};
static_assert(sizeof(SCANPARAMETER_UNION) == 116, "a scan request is 116 bytes");

// The mode family of a ScanMode (its high byte): 1, 2 YCC; 3 to 6 JPEG;
// 7 JBIG; 8 to 10 infrared and ultraviolet.
constexpr uint32_t ScanModeFamily(uint32_t scanMode)
{
    return scanMode >> 24;
}

// Image kinds of ScanMode's low bits; a ScanMode of family 0 is its kind.
constexpr uint32_t kKindLineArt = 0;
constexpr uint32_t kKindHalftone = 1;
constexpr uint32_t kKindGray = 2;
constexpr uint32_t kKindLineArtAlt = 3;
constexpr uint32_t kKindColor = 4;
constexpr uint32_t kKindDiffusion = 5;
constexpr uint32_t kKindIR = 6;
constexpr uint32_t kKindUV = 7;

// The image kind of a ScanMode (its low 24 bits).
constexpr uint32_t ScanModeKind(uint32_t scanMode)
{
    return scanMode & 0x00FFFFFF;
}

// The image kinds by what they mean; each takes a kind or a whole
// ScanMode, which only family 0 matches.
constexpr bool IsLineArtKind(uint32_t kind)
{
    return kind == kKindLineArt || kind == kKindLineArtAlt;
}
// One bit per pixel: line art, halftone and error diffusion.
constexpr bool IsBiLevelKind(uint32_t kind)
{
    return IsLineArtKind(kind) || kind == kKindHalftone || kind == kKindDiffusion;
}
// The infrared and ultraviolet pages of an IR/UV scan.
constexpr bool IsIrUvKind(uint32_t kind)
{
    return kind == kKindIR || kind == kKindUV;
}

// The families with an infrared or ultraviolet plane.
constexpr uint32_t kFamilyInfrared = 8;
constexpr uint32_t kFamilyUltraviolet = 9;
constexpr uint32_t kFamilyInfraredUltraviolet = 10;

// The mode families by what they mean; the one place that knows which
// family numbers are YCC, JPEG, JBIG or carry IR/UV planes.
constexpr bool IsYccFamily(uint32_t family)
{
    return family == 1 || family == 2;
}
constexpr bool IsJpegFamily(uint32_t family)
{
    return family >= 3 && family <= 6;
}
constexpr bool IsJbigFamily(uint32_t family)
{
    return family == 7;
}
// JPEG or JBIG: the device compresses the data, pages have no fixed size.
constexpr bool IsCompressedFamily(uint32_t family)
{
    return IsJpegFamily(family) || IsJbigFamily(family);
}
// YCC, JPEG or JBIG: the data is not a plain raster of the requested lines.
constexpr bool IsEncodedFamily(uint32_t family)
{
    return IsYccFamily(family) || IsCompressedFamily(family);
}
constexpr bool IsIrUvFamily(uint32_t family)
{
    return family >= kFamilyInfrared && family <= kFamilyInfraredUltraviolet;
}
constexpr bool HasInfraredPlane(uint32_t family)
{
    return family == kFamilyInfrared || family == kFamilyInfraredUltraviolet;
}
constexpr bool HasUltravioletPlane(uint32_t family)
{
    return family == kFamilyUltraviolet || family == kFamilyInfraredUltraviolet;
}

// ScanMode values the driver rewrites or tests by name.
constexpr uint32_t kScanModeYcc422 = 0x01000004;
constexpr uint32_t kScanModeYcc420 = 0x02000004;
constexpr uint32_t kScanModeJpegColor3 = 0x03000004;
constexpr uint32_t kScanModeJpegColor4 = 0x04000004;
constexpr uint32_t kScanModeJpegColor5 = 0x05000004;
constexpr uint32_t kScanModeJpegGray = 0x06000002;
constexpr uint32_t kScanModeIrGray = 0x08000002;
constexpr uint32_t kScanModeIrColor = 0x08000004;
constexpr uint32_t kScanModeUvIr = 0x08000007;
constexpr uint32_t kScanModeIrUv = 0x09000006;
constexpr uint32_t kScanModeBothGray = 0x0A000002;
constexpr uint32_t kScanModeBothColor = 0x0A000004;

// Compression that asks for YCC 4:2:0 of a colour scan.
constexpr uint16_t kCompressionYcc420 = 0x0102;

// ScanMethod values: 0 flatbed; 1 feeder front; 4 duplex; 5 feeder rear.
constexpr uint16_t kScanMethodFlatbed = 0;
constexpr uint16_t kScanMethodFeederFront = 1;
constexpr uint16_t kScanMethodDuplex = 4;
constexpr uint16_t kScanMethodFeederRear = 5;

inline bool IsFeederMethod(uint16_t method)
{
    return method == kScanMethodFeederFront || method == kScanMethodDuplex ||
           method == kScanMethodFeederRear;
}

// CtrlMode bit 2 without bit 0: a continuous scan.
inline bool IsContinuousScan(uint16_t ctrlMode)
{
    return (ctrlMode & 0x4) != 0 && (ctrlMode & 0x1) == 0;
}
