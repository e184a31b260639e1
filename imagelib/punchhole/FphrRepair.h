// FphrRepair - painting a found hole over on the page.
//
//   FPHRHoleRepair           fills a box with the dominant colour of its frame plus noise
//   FPHRPlotHole             draws a box outline into a 24-bit buffer (debugging aid)
//   FphrSetNoiseSeed         fixes the noise seed (tests), or returns to fresh seeds
//
// Page coordinates, boxes inclusive; pages are 8 or 24 bits a pixel (red,
// green, blue), rows of exactly width or 3 x width bytes. The noise comes
// from a generator of each repair's own, so the process's C random state is
// never touched and two repairs in a row paint different noise.
#pragma once

#include <cstdint>

// Colours closer than this in every channel join one frame cluster.
inline constexpr int32_t kFphrClusterReach = 9;
inline constexpr int32_t kFphrMaxClusters = 100;
inline constexpr int32_t kFphrFrameWidth = 5;
// Noise added to the painted level: -kFphrNoise .. +kFphrNoise.
inline constexpr int32_t kFphrNoise = 5;

// Paints rows top..bottom, columns left..right of the page (clipped to
// it) with the mean of the frame's largest cluster plus noise. boxWidth
// and boxHeight are not read. Returns 0 (also with nothing to paint when
// bottom lies above top), -1 for a depth other than 8 or 24, -1 after an
// error line when the frame holds no page pixel.
int32_t FPHRHoleRepair(int32_t left, int32_t top, int32_t right, int32_t bottom, int32_t boxWidth,
                       int32_t boxHeight, uint8_t* page, int32_t imageWidth, int32_t imageHeight,
                       int32_t bitsPerPixel);

// Top and bottom edges from left over width pixels, left and right edges
// from top over height pixels; pixels left of column 0, above row 0 or past
// the row length are skipped. rowLength is in pixels.
void FPHRPlotHole(int32_t left, int32_t top, int32_t right, int32_t bottom, int32_t width,
                  int32_t height, uint8_t r, uint8_t g, uint8_t b, uint8_t* buffer,
                  int32_t rowLength);

// With a seed, every later repair seeds its generator with it; without
// (the default) each repair takes a fresh seed from the clock and a call
// counter.
void FphrSetNoiseSeed(bool fixed, uint32_t seed = 0);
