// Histogram - the level search and the noise rule the binarisation shares
// between its exported helpers and its engine.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr int kGrayLevels = 256;

// One past the first level at which the running count from level 0 exceeds
// `limit`; 257 when it never does. Callers keep the low byte (256 -> 0).
int thrLevelAboveCount(const uint32_t (&hist)[kGrayLevels], int64_t limit);

// Noise mode of a width x height cliff-mark map from the marked (P) and
// strongly marked (S) samples of rows 2 .. height-1, columns 1 .. width-1:
// with x = S / (P - S) (S when P == S), 30 below 0.5, 40 below 1, else 1;
// 30 when height is 2 or less.
int thrNoiseModeOfMarks(const uint8_t* marks, size_t width, size_t height);
