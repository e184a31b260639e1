// The JPEG quality code shared by the encoder and the JPEG crop: bits 0-3
// level L (quality L * 5 + 25), bits 4-6 a sampling index; index 0..3
// picks luminance 2x1, 1x1, 1x2 or 2x2 (encoder sampling codes 32, 0, 16,
// 48), index 4 and above (bit 6 set) leaves the sampling undefined.
#pragma once

#include <cstdint>

struct JpgQualityCode {
    int32_t quality;   // 25 .. 100
    int32_t sampling;  // encoder sampling code; meaningful only when defined
    bool samplingDefined;
};

JpgQualityCode jpgDecodeQualityCode(int32_t code);

// The code the JPEG crop re-encodes raw strips and pages with: level 12
// (quality 85), luminance 1x2.
constexpr int32_t kJpgCropQualityCode = 44;
