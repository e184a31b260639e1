// The scanner's INQUIRY data: identity texts, sizes, resolutions, pixel
// and line boundaries, capability bytes. Built from the profile's texts
// with the defaults below, then the profile's byte overrides.
#pragma once

#include "Bytes.h"
#include "Profile.h"

namespace vscan {

// Offsets of the INQUIRY fields the scanner fills (and the hosts read).
namespace inquiry {
constexpr size_t kVersion = 2;
constexpr size_t kLength = 3;            // 16 bits
constexpr size_t kVendorOffset = 8;      // 16-bit offsets of the texts
constexpr size_t kModelOffset = 10;
constexpr size_t kFirmwareOffset = 12;
constexpr size_t kSerialOffset = 14;
constexpr size_t kBaseRes = 16;
constexpr size_t kFlatbedMaxWidth = 18;  // 24-bit sizes in base-resolution units
constexpr size_t kFlatbedMaxLength = 21;
constexpr size_t kFeederMaxWidth = 24;
constexpr size_t kFeederMaxLength = 27;
constexpr size_t kImageTypes = 51;       // 24 bits
constexpr size_t kDeviceType = 54;
constexpr size_t kScanMethods = 56;
constexpr size_t kMaxXRes = 58;
constexpr size_t kMaxFeederYRes = 60;
constexpr size_t kMaxFlatbedYRes = 62;
constexpr size_t kPixelBoundaries = 70;  // six bytes
constexpr size_t kOverscan = 80;         // four 16-bit words
constexpr size_t kCapabilities = 88;     // 88 to 102
constexpr size_t kNvmOperations = 89;
constexpr size_t kOverscanSupport = 91;
constexpr size_t kCompression = 93;
constexpr size_t kMinimumRes = 94;
constexpr size_t kBackgroundColours = 103;  // nine bytes
constexpr size_t kLineBoundaries = 112;     // eight bytes
constexpr size_t kGammaDepth = 120;
constexpr size_t kTexts = 128;           // where the default texts start
constexpr size_t kMaxSize = 512;         // bytes a profile can set
}  // namespace inquiry

// The whole INQUIRY data (kMaxSize bytes; the length in bytes 3-4 says how
// many of them the scanner sends).
Bytes BuildInquiry(const ScannerProfile &profile);

// Length the INQUIRY data states (bytes 3-4).
inline size_t InquiryLength(const Bytes &data)
{
    return static_cast<size_t>(GetBE(data, inquiry::kLength, 2));
}

}  // namespace vscan
