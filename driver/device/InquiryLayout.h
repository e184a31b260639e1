// Where things stand in the scanner's INQUIRY data (byte offsets from 0).
// Multi-byte values are big-endian; the "word" offsets hold 16-bit
// offsets of texts and lists further on in the same data.
#pragma once

#include <cstdint>

namespace inquiry {

constexpr uint32_t kKeptSize = 265;     // bytes a model keeps
constexpr uint8_t kSupportedVersion = 2;

constexpr uint32_t kVersion = 2;
constexpr uint32_t kLength = 3;          // 16 bits
constexpr uint32_t kVendorTextAt = 8;    // words: offsets of the texts
constexpr uint32_t kModelTextAt = 10;
constexpr uint32_t kFirmwareTextAt = 12;
constexpr uint32_t kBaseRes = 16;
constexpr uint32_t kFlatbedMaxWidth = 18; // 24-bit sizes from here to 33
constexpr uint32_t kFlatbedMaxLength = 21;
constexpr uint32_t kFeederMaxWidth = 24;
constexpr uint32_t kFeederMaxLength = 27;
constexpr uint32_t kXpaMaxWidth = 30;
constexpr uint32_t kXpaMaxLength = 33;
constexpr uint32_t kMinSizes = 36;        // six words: flatbed, feeder, XPA
constexpr uint32_t kLongPageListAt = 48;  // word: offset of a byte / of the tag 28 list
constexpr uint32_t kImageTypes = 51;      // 24 bits: compression and image kinds
constexpr uint32_t kDeviceType = 54;
constexpr uint32_t kScanMethods = 56;     // low byte (55) tells the methods
constexpr uint32_t kScanMethodBits = 55;
constexpr uint32_t kOpticalRes = 58;      // also the maximum X resolution
constexpr uint32_t kFeederMotorRes = 60;  // maximum Y resolution, feeder methods
constexpr uint32_t kFlatbedMotorRes = 62; // maximum Y resolution, method 0
constexpr uint32_t kResolutionListAt = 64; // word: offset of a byte / of the tag 19 list
constexpr uint32_t kHalftoneListAt = 66;
constexpr uint32_t kDiffusionListAt = 68;
constexpr uint32_t kPixelBoundaryLineart = 70; // modes 0 and 3
constexpr uint32_t kPixelBoundaryGray = 71;
constexpr uint32_t kPixelBoundaryColor = 72;
constexpr uint32_t kPixelBoundaryHalftone = 73;   // mode 1
constexpr uint32_t kPixelBoundaryDiffusion = 74;  // mode 5
constexpr uint32_t kPixelBoundaryGray4 = 75;
constexpr uint32_t kButtonFunctions = 76;
constexpr uint32_t kOverscanWords = 80;  // head, tail, left, right
constexpr uint32_t kCapabilities = 88;   // flag bytes 88 to 102
constexpr uint32_t kNvmOperations = 89;
constexpr uint32_t kOverscanSupport = 91;
constexpr uint32_t kEjectDirections = 92;
constexpr uint32_t kYccCapability = 93;
constexpr uint32_t kMinimumRes = 94;
constexpr uint32_t kExtraCapabilities = 96;
constexpr uint32_t kCapability97 = 97;
constexpr uint32_t kImageProcessing = 98; // 98 to 101
constexpr uint32_t kCapability102 = 102;
constexpr uint32_t kBackgroundColours = 103; // nine bytes: front, rear, flatbed RGB
constexpr uint32_t kLineBoundaryLineart = 112; // modes 0 and 3
constexpr uint32_t kLineBoundaryGray = 113;
constexpr uint32_t kLineBoundaryColor = 114;
constexpr uint32_t kLineBoundaryHalftone = 115;
constexpr uint32_t kLineBoundaryDiffusion = 116;
constexpr uint32_t kLineBoundaryGray4 = 117;
constexpr uint32_t kLineBoundaryJpegGray = 118;
constexpr uint32_t kLineBoundaryJpegColor = 119;
constexpr uint32_t kGammaDepth = 120; // high four bits 1: 16-bit gamma tables

// Byte 88 flags.
constexpr uint8_t kResolutionsMayDiffer = 0x04;
constexpr uint8_t kLampSwitchable = 0x20;
// Byte 89 flags: the NVM operations the scanner has.
constexpr uint8_t kNvmReadWhole = 0x10;
constexpr uint8_t kNvmReadTag = 0x08;
constexpr uint8_t kNvmWriteWhole = 0x04;
constexpr uint8_t kNvmWriteTag = 0x02;
constexpr uint8_t kNvmPowerOffTime = 0x40;

} // namespace inquiry
