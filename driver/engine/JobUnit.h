// JobUnit.h - the unit a job reserves at its start and releases at its end.
#pragma once

#include <cstdint>

constexpr uint8_t kUnitJob = 2;  // RESERVE / RELEASE UNIT parameter of a job
