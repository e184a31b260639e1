// Huffman coding of quantised blocks (T.81 F.1.2) with the tables'
// canonical codes, into a segment's unstuffed data.
#include "jpeg/JpgEncode.h"

#include <algorithm>
#include <cstring>

namespace {

// Baseline codes carry at most 11 DC and 10 AC value bits; 8-bit samples
// never need more, and limiting keeps every symbol defined.
constexpr int32_t kMaxDcValue = 2047;
constexpr int32_t kMaxAcValue = 1023;

// Bits needed for |v| (0 for 0).
inline int SizeOf(int32_t v)
{
    const uint32_t a = static_cast<uint32_t>(v < 0 ? -static_cast<int64_t>(v) : v);
    return a == 0 ? 0 : 32 - __builtin_clz(a);
}

inline void PutSymbol(JpgBitWriter& w, const JPGHuffTable& t, int symbol)
{
    const uint32_t code = t.symbolCode[symbol];
    w.Put(code >> 8, static_cast<int>(code & 0xFF));
}

// A symbol's code followed by the s low bits of v (of v - 1 for a negative
// v): at most 16 + 11 bits in one write.
inline void PutSymbolAndValue(JpgBitWriter& w, const JPGHuffTable& t, int symbol, int32_t v, int s)
{
    const uint32_t code = t.symbolCode[symbol];
    const uint32_t value = static_cast<uint32_t>(v < 0 ? v - 1 : v) & ((1u << s) - 1);
    w.Put(((code >> 8) << s) | value, static_cast<int>(code & 0xFF) + s);
}

}  // namespace

JpgBitWriter::JpgBitWriter(JPGECS& segment)
    : segment_(&segment), data_(segment.data), pos_(static_cast<size_t>(segment.bytePos)), acc_(0),
      bits_(segment.bitPos)
{
    if (bits_ > 0)
        acc_ = static_cast<uint64_t>(data_[pos_] & (0xFF00 >> bits_)) << 56;
}

void JpgBitWriter::Save()
{
    segment_->bytePos = static_cast<int32_t>(pos_);
    segment_->bitPos = bits_;
    if (bits_ > 0)
        data_[pos_] = static_cast<uint8_t>(acc_ >> 56);
}

uint64_t jpgAcTerms(const int32_t* coef, uint32_t* pTerms)
{
    for (int k = 0; k < 64; ++k) {
        const int32_t v = std::min(std::max(coef[k], -kMaxAcValue), kMaxAcValue);
        const int s = SizeOf(v);
        const uint32_t bits = static_cast<uint32_t>(v < 0 ? v - 1 : v) & ((1u << s) - 1);
        pTerms[k] = bits | static_cast<uint32_t>(s) << 16;
    }
    uint64_t nonZero = 0;
    for (int k = 1; k < 64; ++k)
        nonZero |= static_cast<uint64_t>(coef[kJpgZigZagToNatural[k]] != 0) << k;
    return nonZero;
}

void jpgEncodeBlock(JpgBitWriter& writer, const int32_t* coef, const uint32_t* terms,
                    uint64_t nonZero, int32_t* pPredictor, const JPGHuffTable& dc,
                    const JPGHuffTable& ac)
{
    // A local copy: its state stays in registers while the block is coded.
    JpgBitWriter w = writer;
    const int32_t value = std::min(std::max(coef[0], -kMaxDcValue), kMaxDcValue);
    const int32_t diff = std::min(std::max(value - *pPredictor, -kMaxDcValue), kMaxDcValue);
    *pPredictor += diff;
    PutSymbolAndValue(w, dc, SizeOf(diff), diff, SizeOf(diff));

    // The coding loop visits only the non-zero AC terms and takes each run
    // from the gap between their bits.
    const uint32_t* acCode = ac.symbolCode;
    int last = 0;
    while (nonZero != 0) {
        const int k = __builtin_ctzll(nonZero);
        nonZero &= nonZero - 1;
        int run = k - last - 1;
        if (__builtin_expect(run >= 16, 0)) {
            for (; run >= 16; run -= 16)
                PutSymbol(w, ac, 0xF0);
        }
        const uint32_t term = terms[kJpgZigZagToNatural[k]];
        const int s = static_cast<int>(term >> 16);
        const uint32_t code = acCode[run * 16 + s];
        w.Put(((code >> 8) << s) | (term & 0xFFFF), static_cast<int>(code & 0xFF) + s);
        last = k;
    }
    if (last != 63)
        PutSymbol(w, ac, 0x00);
    writer = w;
}
