// Reading the scanner's INQUIRY page 0 into a buffer the size a model
// keeps.
#pragma once

#include "device/InquiryLayout.h"
#include "device/IoObject.h"

#include <cstdint>

// INQUIRY into a zeroed buffer large enough for every byte the model keeps;
// returns the bytes the transport read, 0 on failure (the reason stays in
// the object's last status).
uint32_t ReadInquiry(IoObject& io, uint8_t (&buffer)[inquiry::kKeptSize]);
