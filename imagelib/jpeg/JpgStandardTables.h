// The example tables of T.81 Annex K that the encoder and the re-wrapper
// write: quantisation bases (K.1, K.2) and Huffman tables (K.3 to K.6).
#pragma once

#include <cstdint>

// Natural (row-major) order.
extern const uint8_t kJpgLuminanceQuantBase[64];
extern const uint8_t kJpgChrominanceQuantBase[64];

struct JpgStandardHuffman {
    uint8_t bits[16];  // codes of length 1..16
    const uint8_t* values;
    int count;
};

extern const JpgStandardHuffman kJpgLuminanceDC;
extern const JpgStandardHuffman kJpgChrominanceDC;
extern const JpgStandardHuffman kJpgLuminanceAC;
extern const JpgStandardHuffman kJpgChrominanceAC;
