/*
 * Builds fixed-layout sense blocks and maps condition names to a sense key and code. Make writes
 * kSenseSize bytes holding the key, code, an end size and a page description at fixed offsets, and
 * LookupCondition turns a name into the key and code that Make takes.
 */
#include "Sense.h"

#include "Bytes.h"

namespace vscan {

// Bytes 0 to 3 stay zero; REQUEST SENSE overwrites bytes 0 and 1 with the control id. Only the low
// four bits of the key are kept, and the code is split into its high byte at 7 and low byte at 8,
// so 0x1234 gives 0x12 and 0x34.
SenseBlock SenseBlock::Make(uint8_t key, uint16_t code, uint32_t endSize, const PageInfo &page)
{
    SenseBlock s;
    Bytes b(kSenseSize, 0);
    b[4] = kSenseResponseCode;
    b[5] = key & 0x0F;
    b[7] = static_cast<uint8_t>(code >> 8);
    b[8] = static_cast<uint8_t>(code);
    PutBE(b, 9, endSize, 4);
    PutBE(b, 19, page.width, 4);
    PutBE(b, 23, page.height, 4);
    PutBE(b, 27, page.imageSize, 4);
    PutBE(b, 31, page.restartInterval, 2);
    PutBE(b, 33, page.bytesPerLine, 4);
    PutBE(b, 37, page.modeBits, 4);
    for (size_t i = 0; i < kSenseSize; ++i)
        s.bytes[i] = b[i];
    return s;
}

// Finds an exact, case-sensitive match by linear search; an unknown name returns false and leaves
// key and code as they were. warming-up and cancel-button carry only a key, with kNone as the
// code.
bool LookupCondition(const std::string &name, uint8_t &key, uint16_t &code)
{
    struct Condition {
        const char *name;
        uint8_t key;
        uint16_t code;
    };
    static const Condition kConditions[] = {
        {"end-of-page", sense_key::kNoSense, sense_code::kEndOfPage},
        {"end-of-file", sense_key::kNoSense, sense_code::kEndOfFile},
        {"end-of-page-multifeed", sense_key::kNoSense, sense_code::kEndOfPageMultifeed},
        {"blank-page", sense_key::kNoSense, sense_code::kBlankPage},
        {"multifeed", sense_key::kMediumError, sense_code::kMultifeed},
        {"skew", sense_key::kMediumError, sense_code::kSkew},
        {"jam", sense_key::kMediumError, sense_code::kJam},
        {"cover-open", sense_key::kNotReady, sense_code::kCoverOpen},
        {"no-paper", sense_key::kNotReady, sense_code::kNoPaper},
        {"busy", sense_key::kNotReady, sense_code::kBusy},
        {"warming-up", sense_key::kNotReady, sense_code::kNone},
        {"cancel-button", sense_key::kAborted, sense_code::kNone},
        {"invalid-field", sense_key::kIllegalRequest, sense_code::kInvalidField},
    };
    for (const Condition &c : kConditions) {
        if (name == c.name) {
            key = c.key;
            code = c.code;
            return true;
        }
    }
    return false;
}

}  // namespace vscan
