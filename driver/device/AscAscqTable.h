// The status of each ASC/ASCQ pair (ASC in the high byte) that the sense
// interpretation knows; 0x0000 and 0x0006, which keep the sense key's
// status, and the unknown pairs are handled by AscAscqStatus.
#pragma once

#include <cstddef>
#include <cstdint>

struct AscAscqRow {
    uint16_t wAscAscq;
    int32_t lStatus;
};

extern const AscAscqRow kAscAscqTable[];
extern const size_t kAscAscqTableSize;
