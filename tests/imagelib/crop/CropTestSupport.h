// What the crop engine's tests share: a clean engine and owned line
// blocks with recognisable contents.
#pragma once

#include "crop/Crop.h"

#include <cstdint>

namespace croptest {

// Resets both sides of both record sets (releasing what they own) and
// selects the normal set.
void ResetEngineRecords();

// A block of the library's allocator holding `lines` lines of `step`
// bytes, every byte of line i set to first + i.
uint8_t* OwnedLines(int lines, int step, uint8_t first);

}  // namespace croptest
