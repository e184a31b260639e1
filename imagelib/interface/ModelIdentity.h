// ModelIdentity - what the crop and merge calls read from NIDATA.Model:
// the device identity in its first eight characters, the model as a text
// for the product lookups, the carrier-sheet type registered for it, and
// the adjustments in the engine's length unit.
#pragma once

#include "lumenforge.h"

#include <cstdint>

// The engine's length unit (extra crops, shadows): 1/300 inch.
constexpr int32_t kLFEngineLengthUnit = 300;

// Model as a text for the product lookups, which read at most eight
// characters; the copy is terminated even when Model is not.
struct LFModelText {
    explicit LFModelText(const char (&model)[sizeof(NIDATA::Model)]);
    char text[sizeof(NIDATA::Model) + 1];
};

struct LFDeviceIdentity {
    uint16_t wVID;
    uint16_t wPID;
};

// Model's first eight characters: the product id, then the vendor id, each
// four hexadecimal digits, most significant first; characters that are no
// hexadecimal digit, and those after the text's end, count as 0.
LFDeviceIdentity LFIdentityFromModel(const char (&model)[sizeof(NIDATA::Model)]);

// The carrier-sheet type registered for the model ("M2SSHEETTYPE"); a
// failed lookup counts as type 0.
uint32_t LFRegisteredCarrierSheetType(const LFModelText& model);

// An adjustment of `pixels` at `dpi` in the engine's length unit, rounded
// half away from zero; 0 without a resolution.
int32_t LFExtraCrop(int16_t pixels, uint16_t dpi);
