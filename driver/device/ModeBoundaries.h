// ModeBoundaries.h - the pixel and line granularities the INQUIRY data
// gives each kind of image:
//   PixelBoundaryOfMode   pixels per line a multiple of (bytes 70 to 75)
//   LineBoundaryOfMode    lines a multiple of (bytes 112 to 119)
//
// Both read one table: a scan mode and depth name an image kind, the kind
// names a pixel byte and a line byte. The line bytes know grey only at 4
// and 8 bits and have JPEG kinds; the pixel bytes count every grey depth
// but 4 as 8-bit grey and have no JPEG kind. A kind without a byte, and a
// byte of 0, give 1.
#pragma once

#include <cstdint>

// Modes 6 and 7 count as grey when sixSevenAsGray, else have no boundary.
uint32_t PixelBoundaryOfMode(const uint8_t* pInquiry, uint32_t scanMode, uint8_t bitsPerPixel,
                             bool sixSevenAsGray);
uint32_t LineBoundaryOfMode(const uint8_t* pInquiry, uint32_t scanMode, uint8_t bitsPerPixel,
                            bool sixSevenAsGray);
