// The SET WINDOW data (up to 96 bytes): the page geometry and image format
// the host asks for. Fields the scanner uses, all big-endian.
#pragma once

#include "Bytes.h"

#include <cstdint>

namespace vscan {

// Image kind bits (window bytes 39-42) the scanner produces pages for.
namespace image_kind {
constexpr uint32_t kLineArt = 0x001;
constexpr uint32_t kHalftone = 0x002;
constexpr uint32_t kGrey8 = 0x010;
constexpr uint32_t kColour24 = 0x080;
}  // namespace image_kind

// Scan methods (window bytes 43-44).
namespace scan_method {
constexpr uint16_t kFlatbed = 0;
constexpr uint16_t kFeederFront = 1;
constexpr uint16_t kDuplex = 4;
constexpr uint16_t kFeederRear = 5;
}  // namespace scan_method

struct Window {
    bool set = false;
    uint16_t xRes = 0;
    uint16_t yRes = 0;
    uint32_t pixels = 0;        // per line
    uint32_t lines = 0;         // 0xFFFFFFFF: the length is not known
    uint32_t bytesPerLine = 0;
    uint32_t kind = 0;          // image kind bits
    uint16_t method = 0;
    uint8_t format = 0;         // byte 45: 3 or 4 JPEG
    uint8_t variant = 0;        // byte 46
    uint8_t compression = 0;    // byte 47
    uint8_t backgroundLines = 0;
    uint8_t controlA = 0;       // byte 62

    static constexpr uint32_t kUnknownLength = 0xFFFFFFFF;

    bool jpeg() const { return format == 3 || format == 4; }
    // Byte 62 bit 4: the ultrasonic sensor looks for multifeeds.
    bool ultrasonic() const { return (controlA & 0x10) != 0; }
    bool colour() const { return (kind & 0x380) != 0; }
    bool feeder() const { return method == scan_method::kFeederFront || method == scan_method::kDuplex || method == scan_method::kFeederRear; }
};

Window ParseWindow(const Bytes &data);

}  // namespace vscan
