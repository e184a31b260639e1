// One 12-byte command block as the host sends it in the control transfer,
// with the fields the scanner reads (multi-byte fields big-endian).
#pragma once

#include "Bytes.h"

#include <array>
#include <cstdint>

namespace vscan {

namespace opcode {
constexpr uint8_t kInquiry = 0xE2;
constexpr uint8_t kRequestSense = 0xE3;
constexpr uint8_t kSetWindow = 0xE4;
constexpr uint8_t kReserveUnit = 0xE6;
constexpr uint8_t kReleaseUnit = 0xE7;
constexpr uint8_t kMediaCheck = 0xE8;
constexpr uint8_t kRead = 0xA8;
constexpr uint8_t kSend = 0xAA;
constexpr uint8_t kReset = 0xFF;
}  // namespace opcode

constexpr size_t kCommandSize = 12;
constexpr size_t kStatusSize = 3;

struct CommandBlock {
    std::array<uint8_t, kCommandSize> bytes{};

    uint8_t opcode() const { return bytes[0]; }
    uint16_t controlId() const { return static_cast<uint16_t>(bytes[1] << 8 | bytes[2]); }
    // READ and SEND: data type (bytes 3-4) and size (bytes 7-10).
    uint16_t dataType() const { return static_cast<uint16_t>(bytes[3] << 8 | bytes[4]); }
    uint32_t transferSize() const { return static_cast<uint32_t>(GetBE(bytes.data(), kCommandSize, 7, 4)); }
    // SET WINDOW: the window's size (bytes 8-10).
    uint32_t windowSize() const { return static_cast<uint32_t>(GetBE(bytes.data(), kCommandSize, 8, 3)); }
    // INQUIRY, REQUEST SENSE, MEDIA CHECK: allocation length (byte 10).
    uint8_t allocationLength() const { return bytes[10]; }
    // MEDIA CHECK: mode (byte 9). RESERVE and RELEASE UNIT: kind (byte 11).
    uint8_t mediaCheckMode() const { return bytes[9]; }
    uint8_t unitKind() const { return bytes[11]; }
};

}  // namespace vscan
