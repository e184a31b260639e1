// CdcFixedPoint - the engine's rounding, angle conversion and 12-bit
// fixed-point line stepping.
//
//   cdcRound          x + 0.5 truncated toward zero (the engine's rounding)
//   cdcRadians        degrees to radians with the engine's factor
//   cdcFixedSlope     a slope as 1/4096 per step
//   cdcFixedOffset    the whole offset after n steps of such a slope
//
// The border searches take the number of fraction bits as an argument;
// the overloads with `bits` serve them (1 .. kCdcFixedMaxBits).
#pragma once

#include <cmath>
#include <cstdint>

constexpr double kCdcRadiansPerDegree = 0.01745329;
constexpr int kCdcFixedShift = 12;
constexpr int32_t kCdcFixedOne = 1 << kCdcFixedShift;
constexpr int32_t kCdcFixedHalf = kCdcFixedOne / 2;
constexpr int kCdcFixedMaxBits = 30;

inline int32_t cdcRound(double x)
{
    return static_cast<int32_t>(x + 0.5);
}

inline double cdcRadians(double degrees)
{
    return degrees * kCdcRadiansPerDegree;
}

inline int32_t cdcFixedSlope(double slope, int bits)
{
    return cdcRound(std::ldexp(slope, bits));
}

inline int32_t cdcFixedSlope(double slope)
{
    return cdcFixedSlope(slope, kCdcFixedShift);
}

// The accumulator starts at one half; the shift is arithmetic.
inline int32_t cdcFixedOffset(int64_t steps, int32_t fixedSlope, int bits)
{
    return static_cast<int32_t>((steps * fixedSlope + (int64_t{1} << (bits - 1))) >> bits);
}

inline int32_t cdcFixedOffset(int64_t steps, int32_t fixedSlope)
{
    return cdcFixedOffset(steps, fixedSlope, kCdcFixedShift);
}
