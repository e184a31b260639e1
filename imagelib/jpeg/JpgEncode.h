// Huffman coding of blocks into a restart segment (see JpgHuffmanEncode.cpp).
#pragma once

#include <cstring>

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
    explicit JpgBitWriter(JPGECS& segment);
    // Stores the position (and the partly filled byte) back into the segment.
    void Save();
    // count <= 27. Inline so a block's coding keeps the state in registers.
    void Put(uint32_t bits, int count)
    {
        // Bits above the low bits_ ones are stale and never read.
        acc_ = (acc_ << count) | bits;
        bits_ += count;
        if (bits_ >= 32) {
            bits_ -= 32;
            const uint32_t word = __builtin_bswap32(static_cast<uint32_t>(acc_ >> bits_));
            std::memcpy(data_ + pos_, &word, sizeof(word));
            pos_ += 4;
        }
    }
    int32_t BytePosition() const { return static_cast<int32_t>(pos_); }

private:
    JPGECS* segment_;
    uint8_t* data_;  // the segment's data, held apart so stores need no reload
    size_t pos_;     // bytes written whole
    uint64_t acc_;   // pending bits in the low `bits_` bits (below 32 between calls)
    int bits_;
};

// A bit per non-zero AC coefficient of a block (natural order), bit k for
// zig-zag position k; bit 0 is always clear.
uint64_t jpgNonZeroBits(const int32_t* coef);
using JpgNonZeroFunction = uint64_t (*)(const int32_t* coef);
#if defined(__x86_64__)
// Needs a processor with AVX2; identical results to the scalar one.
uint64_t jpgNonZeroBitsAvx2(const int32_t* coef);
#endif
// The fastest implementation this processor runs (JpgVectorChoice.h).
JpgNonZeroFunction jpgSelectNonZeroBits();

// Codes one block (natural order) with its non-zero bits (jpgNonZeroBits):
// DC difference against *pPredictor (updated), then the AC run/size pairs
// in zig-zag order, end-of-block unless coefficient 63 is non-zero.
void jpgEncodeBlock(JpgBitWriter& w, const int32_t* coef, uint64_t nonZero, int32_t* pPredictor,
                    const JPGHuffTable& dc, const JPGHuffTable& ac);
