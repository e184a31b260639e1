// Huffman coding of blocks into a restart segment (see JpgHuffmanEncode.cpp).
#pragma once

#include "jpeg/JpgCodec.h"

// Bytes one MCU can take at most (six blocks of a DC code, 63 AC codes and
// their value bits), plus room to spare.
constexpr int32_t kJpgWorstMcuBytes = 6 * 256 + 64;

// Writes bits most significant first into a segment's data, without
// stuffing (the stream writer stuffs). The segment's byte and bit
// positions hold the write position between calls; a partly filled last
// byte is padded with 0 bits.
class JpgBitWriter {
public:
    explicit JpgBitWriter(JPGECS &segment);
    // Stores the position (and the partly filled byte) back into the segment.
    void Save();
    // count <= 27.
    void Put(uint32_t bits, int count);
    int32_t BytePosition() const { return static_cast<int32_t>(pos_); }

private:
    JPGECS *segment_;
    size_t pos_;       // bytes written whole
    uint64_t acc_;     // pending bits in the low `bits_` bits (below 32 between calls)
    int bits_;
};

// Codes one block: DC difference against *pPredictor (updated), then the
// AC run/size pairs in zig-zag order, end-of-block unless coefficient 63
// is non-zero. coef: natural order.
void jpgEncodeBlock(JpgBitWriter &w, const int32_t *coef, int32_t *pPredictor, const JPGHuffTable &dc,
                    const JPGHuffTable &ac);
