// CdcBackgroundLuminance - how the background measurements weigh a pixel.
//
//   cdcBackgroundLuminance        (77 c0 + 150 c1 + 29 c2) >> 8, truncated
//   cdcBackgroundLuminanceRounded the same with 128 added before the shift
//   cdcStripeWeight               c0 + 2 c1 + c2 (the line-pairs test)
//
// The three bytes are taken in memory order; a grey pixel is its byte.
// These weights are the background measurements' own and differ from the
// (306, 601, 116) >> 10 of the working images.
#pragma once

#include <cstdint>

constexpr int32_t kCdcBgWeight0 = 77;
constexpr int32_t kCdcBgWeight1 = 150;
constexpr int32_t kCdcBgWeight2 = 29;
constexpr int32_t kCdcBgWeightShift = 8;
constexpr int32_t kCdcBgWeightHalf = 128;

inline int32_t cdcBackgroundLuminance(const uint8_t* p, int32_t bytesPerPixel)
{
    if (bytesPerPixel == 1)
        return *p;
    return (kCdcBgWeight0 * p[0] + kCdcBgWeight1 * p[1] + kCdcBgWeight2 * p[2]) >>
           kCdcBgWeightShift;
}

inline int32_t cdcBackgroundLuminanceRounded(const uint8_t* p, int32_t bytesPerPixel)
{
    if (bytesPerPixel == 1)
        return *p;
    return (kCdcBgWeight0 * p[0] + kCdcBgWeight1 * p[1] + kCdcBgWeight2 * p[2] +
            kCdcBgWeightHalf) >>
           kCdcBgWeightShift;
}

inline int32_t cdcStripeWeight(const uint8_t* p)
{
    return p[0] + 2 * p[1] + p[2];
}
