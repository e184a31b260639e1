// ReductionTables - resolution changes by a small rational ratio (the
// exported ARNarrowMask, ARBilinearTable and ARGrayScalingToBW are
// declared in lumenforge.h).
//
// ARNarrowMask turns source and destination resolutions into a q x q
// pattern of source positions: q destination pixels spread over p source
// pixels, each position a whole pixel and a fraction in sixtieths.
// ARBilinearTable multiplies those fractions by every pixel value.
// ARGrayScalingToBW copies, binarises or resamples an 8-bit image; its
// resampling works in 10-bit fixed point.
#pragma once

#include <cstdint>

// Fractions of ARNarrowMask's positions are in these units.
constexpr int64_t kNarrowMaskFractionUnits = 60;
// Resolutions ARNarrowMask accepts are multiples of this.
constexpr int32_t kNarrowMaskResolutionStep = 100;
// ARGrayScalingToBW's resampling: source positions in 10-bit fixed point.
constexpr uint32_t kGrayScalingPositionBits = 10;
// Threshold and background of ARGrayScalingToBW's binarisation.
constexpr uint8_t kGrayScalingThreshold = 128;
constexpr uint8_t kGrayScalingBackground = 255;
// ARGrayScalingToBW's mode that copies or resamples instead of binarising.
constexpr int32_t kGrayScalingKeepGray = 1;
