// PhrTools - image tools on the working images of punch-hole removal (one
// byte a gray pixel, three bytes R, G, B a colour pixel, rows without
// padding).
//
//   PHRFixThreshold             0/255 mask of the levels outside a range
//   PHRScaleDown                nearest-neighbour resampling to another dpi
//   PHRScaleDownInterpolation   bilinear resampling to another dpi
//   PHRColorToGray              (10 R + 19 G + 3 B) >> 5
//   PHRGradient                 0/255 edge map of the Sobel magnitude
//   PHRIsNoiseContour           outlines that wind on the spot
//
// An output argument is the address of an image pointer: a null pointer
// asks for a new block of the library's allocator (the caller's to release
// with FreeMemory), any other pointer is written into. The functions
// return 0, or ERR_LOWMEMORY (logged) when a block cannot be had; a block
// they took is released again on failure.
#pragma once

#include "lumenforge.h"

#include <cstdint>

// Sets to 255 every mask pixel whose gray level lies below low or above
// high (the others keep their value), then sets the first and last rows
// and columns to 0. A null *mask is replaced by a new zero-filled
// width x height block, the caller's to release with FreeMemory. 0, or
// ERR_LOWMEMORY (logged) when that block cannot be had. Sizes below 1
// write nothing.
int PHRFixThreshold(const uint8_t* gray, int32_t width, int32_t height, int32_t low, int32_t high,
                    uint8_t** mask);

// Output size width x targetDpi / sourceDpi by height x targetDpi /
// sourceDpi (integer division; both dpi above 0). Equal dpi copy the page.
// Otherwise, with step = sourceDpi x 1024 / targetDpi, output column i
// takes source column (i x step) >> 10 and row j source row
// (j x step) >> 10, all bytes of the pixel. A new output is not zero-filled.
int PHRScaleDown(const uint8_t* src, int32_t width, int32_t height, int32_t sourceDpi,
                 int32_t bytesPerPixel, int32_t targetDpi, uint8_t** out, int32_t* outWidth,
                 int32_t* outHeight);
// The same sizes and step; each byte is the 10-bit bilinear mean of the
// two source columns and rows around (i x step) / 1024, the upper one
// weighing (i x step) mod 1024; past the last column or row the lower one
// weighs 1024 alone.
int PHRScaleDownInterpolation(const uint8_t* src, int32_t width, int32_t height, int32_t sourceDpi,
                              int32_t bytesPerPixel, int32_t targetDpi, uint8_t** out,
                              int32_t* outWidth, int32_t* outHeight);

int PHRColorToGray(const uint8_t* colour, int32_t width, int32_t height, uint8_t** gray);

// 255 where gx^2 + gy^2 exceeds 2500 (3 x 3 Sobel), other pixels keep
// their value (0 in a new, zero-filled map); the outermost rows and
// columns are not written.
int PHRGradient(const uint8_t* gray, int32_t width, int32_t height, uint8_t** edges);

// 1 when the outline is noise: with n points and c the points i = 4..n-1
// lying within 3 pixels in x and in y of point i - 4, n < (23 c - 1) / 10.
// Outlines of 4 points or fewer are never noise.
int PHRIsNoiseContour(const CONTOURINFO& contour);
