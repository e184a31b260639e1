// Quantisation tables the job start sends to the scanner for JPEG scans:
// the standard tables scaled by page size and quality.
#pragma once

#include <cstdint>

// Kinds of image the tables are computed for.
enum : int32_t {
    kJfifKindGrey = 1,
    kJfifKindColour = 3,
};

// Computes the luminance and chrominance tables (64 values each, natural
// row-major order) for a page of width x height pixels.
//   quality      1 (coarse) .. 8 (fine); values outside are limited to it
//   kind         kJfifKindGrey or kJfifKindColour
//   subsampling  colour only: 0 = 1x1, 1 = 2x1, 2 = 1x2, 3 = 2x2
// Returns 1, or -1 when an output is null, the kind is unknown or a colour
// subsampling is outside 0..3 (the outputs are then left untouched).
int KWJFIFGetQuantTb(int32_t quality, int32_t kind, int32_t subsampling, int32_t width,
                     int32_t height, uint8_t* lumaOut, uint8_t* chromaOut);
