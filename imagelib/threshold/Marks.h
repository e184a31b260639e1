// Marks - the cliff-mark byte and the noise modes, as the engine writes
// them and the result stage and cliff members read them.
//
// High nibble: horizontal edges, low nibble: vertical ones. A mark lies on
// the darker side of an edge. Strong marks (a step of at least twice the
// edge threshold) are exactly those with a bit of 0x44 set.
#pragma once

#include <cstdint>

constexpr uint8_t kStrongMarkBits = 0x44;

// Mark values by edge kind; the vertical ones are the horizontal >> 4.
constexpr uint8_t kMarkStrongStep = 0xE0;  // step to the next sample >= 2B
constexpr uint8_t kMarkStrongRamp = 0xC0;  // over two samples >= 2B, next >= B
constexpr uint8_t kMarkWeakStep = 0xA0;    // next >= B, brighter side below paper
constexpr uint8_t kMarkWeakRamp = 0x80;    // next >= B/2, over two >= B

// Gray values from here up count as paper.
constexpr int kPaperLevel = 192;

inline bool thrIsStrongMark(uint8_t mark)
{
    return (mark & kStrongMarkBits) != 0;
}
inline bool thrIsWeakMark(uint8_t mark)
{
    return mark != 0 && !thrIsStrongMark(mark);
}

// Noise modes and the result stage's reading of them (up to 5: mode 1,
// up to 36: mode 30, above: mode 40).
constexpr int kNoiseMode1 = 1;
constexpr int kNoiseMode30 = 30;
constexpr int kNoiseMode40 = 40;
constexpr int kNoiseMode1Limit = 5;
constexpr int kNoiseMode30Limit = 36;
