// BackgroundSettings - how the exported BackgroundProcess turns a page
// record's OutImage.BackgroundSmooth and OutImage.Mask into the settings
// of background processing.
#pragma once

#include <cstdint>

struct LFBackgroundSettings {
    int32_t mode;                 // 0 smooth, 1 remove
    int32_t removeAll;            // replace every background colour
    int32_t padWithBackground;    // ... with the dominant colour
    int32_t disableHatchRemoval;  // no averaging in the 150-dpi reduction
    int32_t performanceMode;      // 0 binarisation, 2 detected threshold
    uint8_t foregroundSensitivity;
    uint8_t backgroundSensitivity;  // at most 20
};

// BackgroundSmooth's bits 0xC2 choose removal (0x40 the dominant colours,
// 0xC0 every colour, 0xC2 every colour padded with the dominant one);
// otherwise a sensitivity of 2 or more smooths (bit 0 clear: without
// hatch removal) and a lower one removes every colour, padded. Bits 0x30
// pick the kind of smoothing, which sets the sensitivities and the
// performance mode together with the sensitivity.
LFBackgroundSettings LFBackgroundSettingsOf(uint8_t backgroundSmooth, uint8_t sensitivity);
