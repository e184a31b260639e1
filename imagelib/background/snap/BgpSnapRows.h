// BgpSnapRows - the per-pixel work of bgpColorSnap on a row that repeats
// the row above (same 150-dpi row): a pixel whose page mask is 0 loses
// its snapped mark and keeps the source bytes already in the output; a
// marked pixel takes the previous output row's bytes. The scalar
// reference and an AVX2 path (32 pixels a step) give the same bytes; the
// choice is made once, and tests may switch the vector path off.
#pragma once

#include <cstdint>

// marks: one byte a pixel, 0 or 1. mask: the page mask's value for each
// pixel of the row. out and previous: width pixels of channels (1 or 3)
// bytes.
void bgpSnapRepeatRow(const uint8_t* mask, uint8_t* marks, uint8_t* out, const uint8_t* previous,
                      int32_t width, int32_t channels);
void bgpSnapRepeatRowScalar(const uint8_t* mask, uint8_t* marks, uint8_t* out,
                            const uint8_t* previous, int32_t width, int32_t channels);
// The AVX2 path alone: whole steps of 32 pixels, the number of pixels done
// returned (0 where the processor's instructions are not built in).
int32_t bgpSnapRepeatRowAvx2(const uint8_t* mask, uint8_t* marks, uint8_t* out,
                             const uint8_t* previous, int32_t width, int32_t channels);

// True when the processor has AVX2 and the vector path is not switched off.
bool bgpVectorPathsOn();
// Tests: false runs the scalar reference, true goes back to the choice.
void bgpAllowVectorPaths(bool allow);
