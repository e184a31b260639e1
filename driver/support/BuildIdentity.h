// The USB identity this driver build registers in its device table.
#pragma once

#include <cstdint>

extern const uint16_t kBuildUsbVendorId;
extern const uint16_t kBuildUsbProductId;
