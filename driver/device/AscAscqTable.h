// The status of each ASC/ASCQ pair (ASC in the high byte) that the sense
// interpretation knows, in two tables: the rows both build lines share
// (AscAscqTable.cpp) and the rows of this line (AscAscqLineRows.cpp, which
// the second line replaces). 0x0000 and 0x0006, which keep the sense key's
// status, and the unknown pairs are handled by AscAscqStatus.
#pragma once

#include <cstddef>
#include <cstdint>

struct AscAscqRow {
    uint16_t wAscAscq;
    int32_t lStatus;
};

struct AscAscqRows {
    const AscAscqRow* pRows;
    size_t count;
};

extern const AscAscqRows kSharedAscAscqRows;
extern const AscAscqRows kLineAscAscqRows;
