// What the crop engine's tests share: a clean engine, identities found by
// series or group, and owned line blocks with recognisable contents.
#pragma once

#include "crop/Crop.h"

#include <cstdint>

namespace croptest {

// Resets both sides of both record sets (releasing what they own) and
// selects the normal set.
void ResetEngineRecords();

struct Identity {
    uint16_t vid;
    uint16_t pid;
};

// The first identity of the series and group in the table; fails the test
// when there is none.
Identity FindIdentity(int series, CDCIdentityGroup group = CDCIdentityGroup::None);

// A block of the library's allocator holding `lines` lines of `step`
// bytes, every byte of line i set to first + i.
uint8_t* OwnedLines(int lines, int step, uint8_t first);

}  // namespace croptest
