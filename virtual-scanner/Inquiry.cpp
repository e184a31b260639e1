#include "Inquiry.h"

#include <algorithm>

namespace vscan {
namespace {

// Default geometry: 8.5 inch wide, A4 long on the flatbed, 14 inch in the
// feeder; counted in 1/300 inch.
constexpr uint32_t kBaseResolution = 300;
constexpr uint32_t kMaxWidth = 2550;
constexpr uint32_t kFlatbedLength = 3508;
constexpr uint32_t kFeederLength = 4200;
constexpr uint16_t kResolution = 600;
constexpr uint16_t kMinimumResolution = 100;

// Image types: JPEG grey (bit 12) and JPEG colour (bit 16).
constexpr uint32_t kImageTypeBits = (1u << 12) | (1u << 16);
// Scan methods and device type: flatbed 0x80, feeder 0x40, duplex 0x04.
constexpr uint16_t kMethods = 0x80 | 0x40 | 0x04;
// Overscan words: mode 1 (attach and truncate), 50 base-resolution units.
constexpr uint16_t kOverscanWord = 0x4000 | 50;
// NVM whole read and write, tag read and write (bits 4 to 1), ultrasonic
// multifeed sensor (bit 0).
constexpr uint8_t kNvmAndUltrasonic = 0x1F;
constexpr uint8_t kOverscanBits = 0x03;
constexpr uint8_t kJpegBit = 0x08;
constexpr uint8_t kBackground[9] = {230, 230, 230, 226, 226, 226, 250, 250, 250};

}  // namespace

Bytes BuildInquiry(const ScannerProfile &p)
{
    using namespace inquiry;
    Bytes d(kMaxSize, 0);
    d[kVersion] = 2;
    PutBE(d, kBaseRes, kBaseResolution, 2);
    PutBE(d, kFlatbedMaxWidth, kMaxWidth, 3);
    PutBE(d, kFlatbedMaxLength, kFlatbedLength, 3);
    PutBE(d, kFeederMaxWidth, kMaxWidth, 3);
    PutBE(d, kFeederMaxLength, kFeederLength, 3);
    PutBE(d, kImageTypes, kImageTypeBits, 3);
    PutBE(d, kDeviceType, kMethods, 2);
    PutBE(d, kScanMethods, kMethods, 2);
    PutBE(d, kMaxXRes, kResolution, 2);
    PutBE(d, kMaxFeederYRes, kResolution, 2);
    PutBE(d, kMaxFlatbedYRes, kResolution, 2);
    // Line art is requested as grey, so every bound is 8: the line-art
    // bound stays a multiple of the grey one.
    for (size_t i = 0; i < 6; ++i)
        d[kPixelBoundaries + i] = 8;
    for (size_t i = 0; i < 4; ++i)
        PutBE(d, kOverscan + 2 * i, kOverscanWord, 2);
    d[kNvmOperations] = kNvmAndUltrasonic;
    d[kOverscanSupport] = kOverscanBits;
    d[kCompression] = kJpegBit;
    PutBE(d, kMinimumRes, kMinimumResolution, 2);
    std::copy(std::begin(kBackground), std::end(kBackground), d.begin() + kBackgroundColours);
    for (size_t i = 0; i < 8; ++i)
        d[kLineBoundaries + i] = 1;

    // The four texts, NUL-terminated, one after the other; the default
    // length ends after the last one (within the 255 bytes a one-byte
    // allocation length can ask for).
    size_t at = kTexts;
    const std::string *texts[4] = {&p.inquiryVendor, &p.inquiryModel, &p.inquiryFirmware, &p.serial};
    const size_t offsets[4] = {kVendorOffset, kModelOffset, kFirmwareOffset, kSerialOffset};
    for (size_t i = 0; i < 4; ++i) {
        const size_t room = at < 255 ? 255 - at : 0;
        const size_t n = std::min(texts[i]->size(), room > 0 ? room - 1 : 0);
        PutBE(d, offsets[i], at, 2);
        std::copy(texts[i]->begin(), texts[i]->begin() + static_cast<std::ptrdiff_t>(n), d.begin() + static_cast<std::ptrdiff_t>(at));
        at += n + (room > 0 ? 1 : 0);
    }
    PutBE(d, kLength, p.inquiryLength ? *p.inquiryLength : at, 2);

    for (const auto &o : p.inquiryBytes) {
        for (size_t i = 0; i < o.second.size() && o.first + i < kMaxSize; ++i)
            d[o.first + i] = o.second[i];
    }
    return d;
}

}  // namespace vscan
