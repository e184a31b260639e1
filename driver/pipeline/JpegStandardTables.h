// The standard baseline JPEG tables the driver sends, scales and writes:
// the luminance and chrominance quantisation tables (natural, row-major
// order) and the four typical Huffman tables, each as 16 code counts
// (`_L`) and a 256-byte symbol array (`_V`, the used symbols first, zero
// after them). Also the zigzag order in which tables go into a stream.
#pragma once

#include <cstddef>
#include <cstdint>

extern const uint8_t bDQT_Y[64];
extern const uint8_t bDQT_C[64];

extern const uint8_t bDHT_Y_DC_L[16];
extern const uint8_t bDHT_Y_DC_V[256];
extern const uint8_t bDHT_Y_AC_L[16];
extern const uint8_t bDHT_Y_AC_V[256];
extern const uint8_t bDHT_C_DC_L[16];
extern const uint8_t bDHT_C_DC_V[256];
extern const uint8_t bDHT_C_AC_L[16];
extern const uint8_t bDHT_C_AC_V[256];

// kJpegZigzagToNatural[k] is the natural-order index of the k-th value of
// a table in stream (zigzag) order.
extern const uint8_t kJpegZigzagToNatural[64];

// Number of symbols a table of 16 code counts defines.
size_t JpegHuffmanSymbolCount(const uint8_t counts[16]);
