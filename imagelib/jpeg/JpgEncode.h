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
    // 1 <= count <= 27, no bits set above count. Each call stores eight
    // bytes at the write position and moves on by the whole ones (the rest
    // is written again by the next call), so no branch is taken per code:
    // the data needs 8 bytes of room past the position. Inline so a block's
    // coding keeps the state in registers.
    void Put(uint32_t bits, int count)
    {
        acc_ |= static_cast<uint64_t>(bits) << (64 - bits_ - count);
        bits_ += count;
        const uint64_t word = __builtin_bswap64(acc_);
        std::memcpy(data_ + pos_, &word, sizeof(word));
        const int whole = bits_ >> 3;  // at most 4
        pos_ += static_cast<size_t>(whole);
        acc_ <<= 8 * whole;
        bits_ &= 7;
    }
    int32_t BytePosition() const { return static_cast<int32_t>(pos_); }

private:
    JPGECS* segment_;
    uint8_t* data_;  // the segment's data, held apart so stores need no reload
    size_t pos_;     // bytes written whole
    uint64_t acc_;   // pending bits at the top, zeros below them
    int bits_;       // pending bits, below 8 between calls
};

// The AC terms of a block (natural order), ready for coding: for each
// coefficient, limited to +-1023, its size (bits of its magnitude, 0 for
// 0) in bits 16 and up and its value bits (v, or v - 1 when negative, in
// the low size bits) in bits 0..15; entry 0 is filled but unused. Returns
// a bit per non-zero AC coefficient, bit k for zig-zag position k (bit 0
// always clear).
uint64_t jpgAcTerms(const int32_t* coef, uint32_t* pTerms);
using JpgAcTermsFunction = uint64_t (*)(const int32_t* coef, uint32_t* pTerms);
#if defined(__x86_64__)
// Needs a processor with AVX2; identical results to the scalar one.
uint64_t jpgAcTermsAvx2(const int32_t* coef, uint32_t* pTerms);
#endif
// The fastest implementation this processor runs (JpgVectorChoice.h).
JpgAcTermsFunction jpgSelectAcTerms();

// Codes one block (natural order) with its AC terms and non-zero bits
// (jpgAcTerms): DC difference against *pPredictor (updated), then the AC
// run/size pairs in zig-zag order, end-of-block unless coefficient 63 is
// non-zero.
void jpgEncodeBlock(JpgBitWriter& w, const int32_t* coef, const uint32_t* terms, uint64_t nonZero,
                    int32_t* pPredictor, const JPGHuffTable& dc, const JPGHuffTable& ac);
