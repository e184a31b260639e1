// The scanner's command set: opcodes of the 12-byte command blocks, the
// data types of READ and SEND (device/DataTypes.h), and the transfer limits.
#pragma once

#include "device/DataTypes.h"

#include <cstdint>

constexpr uint32_t kCommandBlockSize = 12;
constexpr uint32_t kStatusSize = 3; // control id (2 bytes), status byte

enum KwOpcode : uint8_t {
    KW_OP_REQUEST_SENSE = 0xE3,
    KW_OP_MEDIA_CHECK = 0xE8,
    KW_OP_INQUIRY = 0xE2,
    KW_OP_RESERVE_UNIT = 0xE6,
    KW_OP_RELEASE_UNIT = 0xE7,
    KW_OP_SET_WINDOW = 0xE4,
    KW_OP_READ = 0xA8,
    KW_OP_SEND = 0xAA,
    KW_OP_RESET = 0xFF,
};

// Status byte of an exchange.
enum KwDeviceStatus : uint8_t {
    KW_STATUS_GOOD = 0,
    KW_STATUS_CHECK_CONDITION = 2,
};

// Data read with these types carries no control-id echo in its first bytes.
inline bool DataTypeEchoesControlId(uint16_t dataType)
{
    return dataType != kDataTypeImage && dataType != kDataTypeRawData &&
           dataType != kDataTypeBackground;
}

// Transfer timeouts. libusb 0.1 waits without limit on 0, so every
// transfer passes a finite timeout; a timeout fails the exchange (-2023).
constexpr int kCommandTimeoutMs = 30000; // command and status phases
constexpr int kDataTimeoutMs = 120000;   // data phases (a feeder may pause between sheets)
// A transfer waits in slices, looking at the cancel between them; its
// timeout above is the total time without any byte. A read while bytes
// flow waits at most this long.
constexpr int kReadSliceMs = 1000;
// A read of at most one packet gets all or nothing, so it can wait in
// shorter slices: every wait for a device that sends nothing (a late
// status, a late answer, data that has not begun or has paused) asks for
// one packet, and a cancel ends it within a fifth of a second.
constexpr int kShortReadSliceMs = 200;

// INQUIRY: byte 10 carries only 8 bits of the allocation length.
constexpr uint32_t kInquiryMaxLength = 255;
constexpr uint32_t kInquiryHeadLength = 5;
