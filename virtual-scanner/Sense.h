// The 44-byte sense block the scanner keeps after a check condition, and
// the sense keys and additional codes (ASC in the high byte, ASCQ in the
// low byte) it reports.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace vscan {

namespace sense_key {
constexpr uint8_t kNoSense = 0x0;
constexpr uint8_t kNotReady = 0x2;
constexpr uint8_t kMediumError = 0x3;
constexpr uint8_t kIllegalRequest = 0x5;
constexpr uint8_t kAborted = 0xB;
}  // namespace sense_key

namespace sense_code {
constexpr uint16_t kNone = 0x0000;
constexpr uint16_t kInvalidCommand = 0x2000;
constexpr uint16_t kInvalidField = 0x2600;
constexpr uint16_t kJam = 0x8001;
constexpr uint16_t kCoverOpen = 0x8002;
constexpr uint16_t kNoPaper = 0x8003;
constexpr uint16_t kEndOfPage = 0x8004;
constexpr uint16_t kMultifeed = 0x8005;
constexpr uint16_t kEndOfPageMultifeed = 0x8016;
constexpr uint16_t kSkew = 0x801C;
constexpr uint16_t kBlankPage = 0x8021;
constexpr uint16_t kEndOfFile = 0x8022;
constexpr uint16_t kBusy = 0x9000;
}  // namespace sense_code

constexpr size_t kSenseSize = 44;
constexpr uint8_t kSenseResponseCode = 0x70;

// What the scanner says about a page when it reports its end: the values
// of sense bytes 19-40 (and of READ data type 0x43).
struct PageInfo {
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t imageSize = 0;
    uint16_t restartInterval = 0;
    uint32_t bytesPerLine = 0;
    uint32_t modeBits = 0;
};

struct SenseBlock {
    std::array<uint8_t, kSenseSize> bytes{};

    // A block with response code 0x70, the key, ASC/ASCQ, the end size
    // (bytes 9-12) and the page information (bytes 19-40).
    static SenseBlock Make(uint8_t key, uint16_t code, uint32_t endSize = 0, const PageInfo &page = {});
    static SenseBlock NoSense() { return Make(sense_key::kNoSense, sense_code::kNone); }

    uint8_t key() const { return bytes[5] & 0x0F; }
    uint16_t code() const { return static_cast<uint16_t>(bytes[7] << 8 | bytes[8]); }
};

// A named condition a scenario or a fault can raise ("multifeed", "jam",
// ...): its sense key and code. False when the name is unknown.
bool LookupCondition(const std::string &name, uint8_t &key, uint16_t &code);

}  // namespace vscan
